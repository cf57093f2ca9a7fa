// page_host.js — the page's own host: the body of every host method the game calls (the
// class it extends, EnazoHostBase, is written from the game's host table into host_table.js).
// Links open in a new tab; sharing goes through the Web Share API or the clipboard; dialogs,
// ads and the reward video are drawn in the page (ads and video as marked stand-ins); analytics
// go to the console. URL parameters: lang=jp|en (else the browser's language), region=eea
// (else no consent needed), video=none (no reward video ready).
'use strict';

// Where the game's 640 x 1136 design sits in the tab: the game letterboxes it the same way.
const DESIGN = { width: 640, height: 1136 };
function gameBox() {
  const scale = Math.min(window.innerWidth / DESIGN.width, window.innerHeight / DESIGN.height);
  const width = DESIGN.width * scale, height = DESIGN.height * scale;
  return { left: (window.innerWidth - width) / 2, top: (window.innerHeight - height) / 2, width, height, scale };
}

// Places an element over a box given in design space (y grows upwards, as in the game).
function placeInDesign(element, x, y, width, height) {
  const box = gameBox();
  Object.assign(element.style, {
    left: box.left + x * box.scale + 'px',
    top: box.top + (DESIGN.height - y - height) * box.scale + 'px',
    width: width * box.scale + 'px',
    height: height * box.scale + 'px',
    fontSize: 24 * box.scale + 'px',
  });
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

class PageHost extends EnazoHostBase {
  constructor(params) {
    super();
    this.params = params;
    this.callbacks = null;  // the game's native callbacks, once the module runs
    this.preparedRectangles = 0;
    this.banner = this.standIn('Footer banner (web stand-in)', 'banner');
    this.rectangle = this.standIn('Rectangle ad (web stand-in)', 'rectangle');
    this.bannerShown = true;  // a phone shows its footer banner from launch
    this.rectangleShown = false;
    this.video = null;
    this.dialog = null;
    this.screens = [];  // the analytics screen names reported, oldest first
    this.screenTimes = [];  // when each was reported (ms since the page's navigation began)
    this.clipboard = '';
    window.addEventListener('resize', () => this.layout());
    this.layout();
  }

  // The module has started: the native callbacks can reach it from now on.
  attach(module) {
    this.callbacks = enazoNativeCallbacks(module);
  }

  // A host answers later, never inside the call (as a phone's host does).
  later(callback) {
    setTimeout(() => this.callbacks && this.callbacks[callback](), 0);
  }

  standIn(text, className) {
    const box = element('div', 'stand-in ' + className, text);
    box.hidden = true;
    document.body.appendChild(box);
    return box;
  }

  layout() {
    placeInDesign(this.banner, 0, 0, 640, 100);
    placeInDesign(this.rectangle, 146, 228, 348, 290);
    this.banner.hidden = !this.bannerShown || !!this.video;
    this.rectangle.hidden = !this.rectangleShown || !!this.video;
    if (this.video) placeInDesign(this.video, 0, 0, DESIGN.width, DESIGN.height);
  }

  toast(text, link) {
    const note = element('div', 'toast', text);
    if (link) {
      const anchor = element('a', '', link);
      anchor.href = link;
      anchor.target = '_blank';
      anchor.rel = 'noopener noreferrer';
      note.appendChild(document.createElement('br'));
      note.appendChild(anchor);
    }
    document.body.appendChild(note);
    setTimeout(() => note.remove(), link ? 8000 : 2500);
  }

  checkGDPR() {
    this.later(this.params.get('region') === 'eea' ? 'isLocationInEEA' : 'statusNone');
  }

  setupRectangle(count) {
    this.preparedRectangles = count;
    console.info('[host] setupRectangle(' + count + '), other rectangle id:',
                 this.callbacks && this.callbacks.useOtherRectangleId() ? 'yes' : 'no');
  }

  setupAdgRectangle(count) { console.info('[host] setupAdgRectangle(' + count + ')'); }

  hideFooterBanner() {
    // Once rectangles are set up, the banner makes way for the rectangle slot of the screen
    // showing; but the launch screen (the splash, which reports no screen) hides it while it
    // sets up, which makes way for nothing.
    this.bannerShown = false;
    this.rectangleShown = this.preparedRectangles > 0 && this.screens.length > 0;
    this.layout();
  }

  showFooterBanner() {
    this.bannerShown = true;
    this.rectangleShown = false;
    this.layout();
  }

  hideRectangle() {
    this.rectangleShown = false;
    this.layout();
  }

  shareTwitter(text, imagePath) {
    console.info('[host] sharing (the picture ' + imagePath + ' stays in the game)');
    if (navigator.share) {
      navigator.share({ text }).catch((error) => console.info('[host] sharing not finished:', error.name));
      return;
    }
    this.copyToClipBoard(text);
    this.toast('Copied to the clipboard, to share');
  }

  openURL(url) {
    if (!/^(https?:|mailto:)/i.test(url)) {
      console.warn('[host] not opened (only http, https and mailto are):', url);
      return;
    }
    const opened = window.open(url, '_blank', 'noopener,noreferrer');
    // A pop-up blocker gives nothing back: the address is shown for the player to follow.
    if (!opened && !/^mailto:/i.test(url)) this.toast('Open the link:', url);
  }

  isReadyVideo() { return this.params.get('video') !== 'none'; }

  showVideoReward() {
    if (!this.isReadyVideo() || this.video) {
      console.info('[host] no reward video to show; answering adstirFailed');
      this.later('adstirFailed');
      return;
    }
    const video = element('div', 'stand-in video');
    const title = element('div', 'title', 'Reward video (web stand-in)');
    const count = element('div', 'count');
    const close = element('button', 'close', '×');
    close.setAttribute('aria-label', 'Close');
    video.append(title, count, close);
    document.body.appendChild(video);
    this.video = video;
    this.layout();
    let left = 5;
    const finish = (watched) => {
      clearInterval(timer);
      video.remove();
      this.video = null;
      this.layout();
      this.later(watched ? 'adstirSuccess' : 'adstirFailed');
    };
    const tick = () => {
      count.textContent = left + ' s';
      if (left-- <= 0) finish(true);
    };
    const timer = setInterval(tick, 1000);
    tick();
    close.addEventListener('click', () => finish(false));
  }

  confirmMessage(message, positive, negative) {
    if (this.dialog) this.dialog.answer(false);
    const shade = element('div', 'dialog-shade');
    const dialog = element('div', 'dialog');
    dialog.setAttribute('role', 'alertdialog');
    dialog.setAttribute('aria-modal', 'true');
    const text = element('p', '', message);
    const buttons = element('div', 'buttons');
    const no = element('button', 'negative', negative);
    const yes = element('button', 'positive', positive);
    buttons.append(no, yes);
    dialog.append(text, buttons);
    shade.appendChild(dialog);
    document.body.appendChild(shade);
    // Escape answers the dialog, not the game behind it.
    const keys = (event) => {
      if (event.key === 'Escape') answer(false);
      event.stopPropagation();
    };
    const answer = (positiveChosen) => {
      window.removeEventListener('keydown', keys, true);
      shade.remove();
      this.dialog = null;
      this.later(positiveChosen ? 'confirmPositive' : 'confirmNegative');
    };
    window.addEventListener('keydown', keys, true);
    yes.addEventListener('click', () => answer(true));
    no.addEventListener('click', () => answer(false));
    this.dialog = { answer };
    yes.focus();
  }

  sendScreen(name) {
    this.screens.push(name);
    this.screenTimes.push(performance.now());
    // A rectangle slot belongs to the screen that made way for it.
    this.rectangleShown = false;
    this.layout();
    console.info('[analytics] screen', name);
  }

  sendRetention(name) { console.info('[analytics] retention', name); }

  showAdSilicon() { console.info('[host] showAdSilicon: no interstitial in the page'); }

  getLanguageCode() {
    const asked = (this.params.get('lang') || '').toLowerCase();
    if (asked === 'jp' || asked === 'ja') return 'jp';
    if (asked === 'en') return 'en';
    const browser = (navigator.languages && navigator.languages[0]) || navigator.language || '';
    return /^ja\b/i.test(browser) ? 'jp' : 'en';
  }

  copyToClipBoard(text) {
    this.clipboard = text;
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).catch(() => this.copyBySelection(text));
    } else {
      this.copyBySelection(text);
    }
  }

  // The clipboard of pages the browser does not let write it directly.
  copyBySelection(text) {
    const area = element('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }

  checkNetwork() { console.info('[host] checkNetwork: the page is taken to be online'); }
}
