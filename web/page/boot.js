// boot.js — starts the game in the page: mounts the tab's storage at /enazo (the game's
// writable folder) and loads it before the game reads it, copies every change the game makes
// there back to the tab's storage as soon as it is made, makes the browser's back button the
// game's back key, and hands the page's host to the game. URL parameters: config= and
// consent= (the hosts the documents come from; default this page's origin), and those of
// page_host.js.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const host = new PageHost(params);
  const WRITABLE = '/enazo';
  const loading = document.getElementById('loading');

  // The tab's storage (IndexedDB) follows the writable folder: a sync starts as soon as a
  // change lands and another follows if more came meanwhile, so a write the game has made
  // reaches the storage within milliseconds and survives the tab closing after that.
  function keepStorage(module) {
    const fs = module.FS;
    let syncing = false, pending = false;
    const sync = () => {
      if (syncing) { pending = true; return; }
      syncing = true;
      pending = false;
      fs.syncfs(false, (error) => {
        syncing = false;
        if (error) console.error('[storage] progress not saved to the tab:', error);
        if (pending) sync();
        else window.dispatchEvent(new Event('enazo-saved'));
      });
    };
    const soon = () => { if (!pending) { pending = true; setTimeout(sync, 0); } };
    const inWritable = (path) => typeof path === 'string' && path.startsWith(WRITABLE + '/');
    const watch = (name, pathOf) => {
      const original = fs[name];
      fs[name] = function () {
        const result = original.apply(this, arguments);
        if (inWritable(pathOf(arguments))) soon();
        return result;
      };
    };
    watch('write', (args) => args[0] && args[0].path);
    watch('rename', (args) => args[1]);
    watch('unlink', (args) => args[0]);
    watch('truncate', (args) => args[0]);
    watch('ftruncate', (args) => { const stream = fs.getStream(args[0]); return stream && stream.path; });
    // The last chance before the tab goes: whatever is still pending.
    document.addEventListener('visibilitychange', () => { if (document.hidden) sync(); });
    window.addEventListener('pagehide', sync);
  }

  // The browser's back button is the phone's back key: the page keeps one entry of its own
  // above the one it was opened at, and puts it back after each press.
  function keepBackButton(module) {
    history.pushState({ enazo: true }, '');
    window.addEventListener('popstate', () => {
      module._enazo_back();
      history.pushState({ enazo: true }, '');
    });
  }

  window.enazoGame = createEnazo({
    canvas: document.getElementById('canvas'),
    enazoHost: host,
    enazoSettings: {
      configHost: params.get('config') || location.origin,
      consentHost: params.get('consent') || params.get('config') || location.origin,
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [function (module) {
      module.FS.mkdir(WRITABLE);
      module.FS.mount(module.FS.filesystems.IDBFS, {}, WRITABLE);
      module.addRunDependency('storage');
      module.FS.syncfs(true, (error) => {
        if (error) console.error('[storage] the tab\'s saved progress could not be read:', error);
        keepStorage(module);
        module.removeRunDependency('storage');
      });
    }],
    onRuntimeInitialized: function () {
      host.attach(this);
      keepBackButton(this);
      loading.remove();
    },
  }).then((module) => {
    window.enazo = { module, host, callbacks: host.callbacks };
    return module;
  }, (error) => {
    loading.textContent = 'The game could not start: ' + error;
    throw error;
  });
})();
