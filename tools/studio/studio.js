// studio.js — the writers' studio: both editions' documents side by side, the answer areas drawn
// on the illustration, every change linted by the server, drafts kept in the browser until saved.
// Talks only to the content server that served it (/studio/api/...), carrying its secret on
// every write.
"use strict";

const secret = document.querySelector('meta[name="studio-secret"]').content;
const $ = (id) => document.getElementById(id);

// Section fields whose text differs by edition, in the order the documents write them.
const SECTION_TEXTS = [
  ["sectionName", "Name", "line"],
  ["question", "Question", "text"],
  ["answer", "Answer (shown after a right tap; empty: the game skips the section)", "text"],
  ["answer_image", "Answer picture", "picture"],
  ["hint", "Hint (a text, or an https:// address of a hint picture)", "text"],
];
const AREA_KEYS = ["answer_x", "answer_y", "answer_w", "answer_h"];
const AREA_LABELS = {answer_x: "x (centre, from the left)", answer_y: "y (centre, from the top)",
  answer_w: "width", answer_h: "height"};

const state = {
  editions: [],        // {language, document, imageFolder, revision, diskText, doc, text, findings, index}
  pictureSizes: {},
  catalogue: "data",
  stage: 0,            // index in the catalogue array
  section: 0,          // index in the stage's "section"
  pictureEdition: 0,   // whose illustration and areas are drawn
  lintSerial: 0,
  saving: false,
};

// ---- JSON that keeps the document's own spelling ----------------------------------------------

// A number whose text JavaScript would write differently (3.0, 1e5): written back as it was read.
class RawNumber {
  constructor(text) { this.text = text; }
  valueOf() { return Number(this.text); }
}

function parseDocument(text) {
  let at = 0;
  const fail = (what) => { throw new SyntaxError(what + " at character " + at); };
  const space = () => { while (at < text.length && " \t\n\r".includes(text[at])) at++; };
  function value() {
    space();
    const c = text[at];
    if (c === "{") {
      at++;
      const object = {};
      space();
      if (text[at] === "}") { at++; return object; }
      for (;;) {
        space();
        if (text[at] !== '"') fail("a key was expected");
        const key = string();
        space();
        if (text[at++] !== ":") fail("':' was expected");
        object[key] = value();
        space();
        const next = text[at++];
        if (next === "}") return object;
        if (next !== ",") fail("',' or '}' was expected");
      }
    }
    if (c === "[") {
      at++;
      const array = [];
      space();
      if (text[at] === "]") { at++; return array; }
      for (;;) {
        array.push(value());
        space();
        const next = text[at++];
        if (next === "]") return array;
        if (next !== ",") fail("',' or ']' was expected");
      }
    }
    if (c === '"') return string();
    const literal = /^(true|false|null|-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?)/.exec(text.slice(at, at + 64));
    if (!literal) fail("a value was expected");
    at += literal[1].length;
    if (literal[1] === "true") return true;
    if (literal[1] === "false") return false;
    if (literal[1] === "null") return null;
    const number = Number(literal[1]);
    return String(number) === literal[1] ? number : new RawNumber(literal[1]);
  }
  function string() {
    const end = /"(?:[^"\\\u0000-\u001f]|\\["\\/bfnrtu])*"/y;
    end.lastIndex = at;
    const match = end.exec(text);
    if (!match) fail("a string was not closed");
    at = end.lastIndex;
    return JSON.parse(match[0]);
  }
  const root = value();
  space();
  if (at !== text.length) fail("the document goes on after its end");
  return root;
}

// The document as the sample tools write it (one-space indent, UTF-8 kept, a final line break),
// with where each member starts, so a finding's place can be traced back to its field. Places
// are kept flat (offset, parent place, key), as a large document has some 100,000 of them.
function writeDocument(root) {
  const parts = [];
  const places = {offsets: [], parents: [], keys: []};
  let length = 0;
  const put = (s) => { parts.push(s); length += s.length; };
  const named = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t", "\b": "\\b", "\f": "\\f"};
  const quote = (s) => '"' + s.replace(/[\\"\u0000-\u001f]/g,
    (c) => named[c] || "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0")) + '"';
  const indents = [""];
  const indent = (depth) => indents[depth] || (indents[depth] = " ".repeat(depth));
  function write(value, depth, place) {
    if (value instanceof RawNumber) return put(value.text);
    if (value === null || typeof value !== "object") {
      return put(typeof value === "string" ? quote(value) : String(value));
    }
    const array = Array.isArray(value);
    const keys = array ? null : Object.keys(value);
    const count = array ? value.length : keys.length;
    if (count === 0) return put(array ? "[]" : "{}");
    put(array ? "[" : "{");
    for (let n = 0; n < count; n++) {
      const key = array ? n : keys[n];
      put((n ? ",\n" : "\n") + indent(depth + 1));
      const inner = places.offsets.length;
      places.offsets.push(length);
      places.parents.push(place);
      places.keys.push(key);
      if (!array) put(quote(key) + ": ");
      write(value[key], depth + 1, inner);
    }
    put("\n" + indent(depth) + (array ? "]" : "}"));
  }
  write(root, 0, -1);
  put("\n");
  return {text: parts.join(""), places};
}

// The path of the member a finding at UTF-16 offset `at` is about.
function pathAt(places, at) {
  const offsets = places.offsets;
  let low = 0, high = offsets.length - 1, found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (offsets[mid] <= at) { found = mid; low = mid + 1; } else { high = mid - 1; }
  }
  const path = [];
  for (let place = found; place >= 0; place = places.parents[place]) path.unshift(places.keys[place]);
  return path;
}

// ---- talking to the server --------------------------------------------------------------------

async function call(method, path, body, type) {
  const headers = {"X-Studio-Secret": secret};
  if (type) headers["Content-Type"] = type;
  const response = await fetch(path, {method, headers, body});
  let answer = {};
  try { answer = await response.json(); } catch (e) { answer = {message: "the server's answer was not readable"}; }
  return {status: response.status, answer};
}

// ---- drafts -------------------------------------------------------------------------------------

const draftKey = () => "enazo-studio-draft:" + state.editions.map((e) => e.document).join("|");

function keepDraft() {
  const changed = state.editions.some((e) => e.text !== e.diskText);
  if (!changed) { localStorage.removeItem(draftKey()); return; }
  localStorage.setItem(draftKey(), JSON.stringify({
    savedAt: new Date().toISOString(),
    editions: state.editions.map((e) => ({language: e.language, base: e.revision, text: e.text})),
  }));
}

function restoreDraft() {
  let draft;
  try { draft = JSON.parse(localStorage.getItem(draftKey()) || "null"); } catch (e) { draft = null; }
  if (!draft) return;
  const stale = [];
  for (const kept of draft.editions) {
    const edition = state.editions.find((e) => e.language === kept.language);
    if (!edition || kept.text === edition.diskText) continue;
    try { edition.doc = parseDocument(kept.text); } catch (e) { continue; }
    edition.text = kept.text;
    if (kept.base !== edition.revision) stale.push(edition.document);
  }
  const when = new Date(draft.savedAt).toLocaleString();
  if (stale.length) {
    showBanner("Your unsaved work of " + when + " is back, but " + stale.join(", ") +
      " changed on disk since. Saving will ask before writing over it.", "warning",
      [["Use the files on disk instead", reloadFromDisk]]);
  } else if (state.editions.some((e) => e.text !== e.diskText)) {
    showBanner("Your unsaved work of " + when + " is back.", "info");
  }
}

// ---- the model ----------------------------------------------------------------------------------

// Looking never changes the document: a missing list reads as empty and is made only to add to.
const stagesOf = (edition, create = false) => {
  const doc = edition.doc;
  if (Array.isArray(doc[state.catalogue])) return doc[state.catalogue];
  if (create) return (doc[state.catalogue] = []);
  return [];
};
const baseStages = () => stagesOf(state.editions[0]);
const stageOf = (edition, index = state.stage) => stagesOf(edition)[index];
const sectionsOf = (stage, create = false) => {
  if (stage && Array.isArray(stage.section)) return stage.section;
  if (stage && create) return (stage.section = []);
  return [];
};
const sectionOf = (edition) => sectionsOf(stageOf(edition))[state.section];
const numberOf = (v) => (v === undefined || v === null ? 0 : Number(v));

// The game numbers stages 1, 2, 3, ... in file order (after a tutorial stage 0 at the top) and
// sections 1, 2, 3, ... in play order.
function renumber() {
  for (const edition of state.editions) {
    const stages = stagesOf(edition);
    const first = stages.length && numberOf(stages[0].stageId) === 0 ? 0 : 1;
    stages.forEach((stage, i) => {
      stage.stageId = first + i;
      sectionsOf(stage).forEach((section, j) => { section.sectionId = j + 1; });
    });
  }
}

// Every edition's text written anew from its model, with where each member now starts.
function rewrite(editions = state.editions) {
  for (const edition of editions) {
    const written = writeDocument(edition.doc);
    edition.text = written.text;
    edition.places = written.places;
  }
}

function changed() {
  rewrite();
  keepDraft();
  lintSoon();
  render();
}

function newSection(like) {
  const section = {sectionId: 1, sectionName: "", question: "", answer: "", answer_image: "", hint: "",
    answer_x: 300, answer_y: 400, answer_w: 120, answer_h: 120};
  if (like) for (const key of AREA_KEYS) section[key] = numberOf(like[key]);
  return section;
}

// A new stage goes at the end: one put before others would renumber them, and the players'
// progress follows the numbers.
function addStage() {
  const at = baseStages().length;
  for (const edition of state.editions) {
    const stages = stagesOf(edition, true);
    const before = stages[at - 1];
    stages.splice(at, 0, {stageId: 0, stageName: "", illust: "",
      group: before && before.group !== undefined ? before.group : 1, section: [newSection()]});
  }
  state.stage = at;
  state.section = 0;
  renumber();
  changed();
}

function isTutorial(index) {
  const stage = baseStages()[index];
  return index === 0 && stage && numberOf(stage.stageId) === 0;
}

function moveStage(step) {
  const to = state.stage + step;
  const from = state.stage;
  if (to < 0 || to >= baseStages().length || isTutorial(state.stage) || isTutorial(to)) return;
  for (const edition of state.editions) {
    const stages = stagesOf(edition);
    if (to < stages.length) [stages[state.stage], stages[to]] = [stages[to], stages[state.stage]];
  }
  state.stage = to;
  renumber();
  changed();
  const ids = [from, to].map((i) => numberOf(baseStages()[i].stageId)).sort((a, b) => a - b);
  setState("Stages " + ids[0] + " and " + ids[1] + " swapped numbers; a player's progress stays with the numbers.");
}

function removeStage() {
  const stage = baseStages()[state.stage];
  if (!stage || !confirm('Remove stage ' + stage.stageId + ' "' + (stage.stageName || "") + '" from every edition? ' +
    "The stages after it move up a number, and a player's progress stays with the numbers.")) return;
  for (const edition of state.editions) stagesOf(edition).splice(state.stage, 1);
  state.stage = Math.max(0, Math.min(state.stage, baseStages().length - 1));
  state.section = 0;
  renumber();
  changed();
}

function addSection() {
  const at = Math.min(state.section + 1, sectionsOf(stageOf(state.editions[0])).length);
  for (const edition of state.editions) {
    const stage = stageOf(edition);
    if (stage) sectionsOf(stage, true).splice(at, 0, newSection());
  }
  state.section = at;
  renumber();
  changed();
}

function moveSection(step) {
  const to = state.section + step;
  if (to < 0 || to >= sectionsOf(stageOf(state.editions[0])).length) return;
  for (const edition of state.editions) {
    const sections = sectionsOf(stageOf(edition));
    if (to < sections.length) [sections[state.section], sections[to]] = [sections[to], sections[state.section]];
  }
  state.section = to;
  renumber();
  changed();
}

function removeSection() {
  const section = sectionOf(state.editions[0]);
  if (!section || !confirm("Remove section " + section.sectionId + ' "' + (section.sectionName || "") + '" from every edition?')) return;
  for (const edition of state.editions) {
    const stage = stageOf(edition);
    if (stage) sectionsOf(stage).splice(state.section, 1);
  }
  state.section = Math.max(0, state.section - 1);
  renumber();
  changed();
}

// Sets the area of the selected section in the shown edition, and in every edition whose area
// was the same as that one's.
function setArea(index, area) {
  const shown = sectionsOf(stageOf(state.editions[state.pictureEdition]))[index];
  if (!shown) return;
  const before = AREA_KEYS.map((k) => numberOf(shown[k])).join();
  for (const edition of state.editions) {
    const section = sectionsOf(stageOf(edition))[index];
    if (!section) continue;
    if (section !== shown && AREA_KEYS.map((k) => numberOf(section[k])).join() !== before) continue;
    for (const key of AREA_KEYS) section[key] = Math.round(area[key]);
  }
  changed();
}

// ---- lint -----------------------------------------------------------------------------------------

let lintTimer = 0;
function lintSoon() {
  clearTimeout(lintTimer);
  lintTimer = setTimeout(lintNow, 120);
}

async function lintNow() {
  const serial = ++state.lintSerial;
  const reports = await Promise.all(state.editions.map((edition) =>
    call("POST", "/studio/api/lint?language=" + encodeURIComponent(edition.language), edition.text,
      "application/json").then((r) => ({edition, text: edition.text, r}))));
  if (serial !== state.lintSerial) return;  // a later change is being linted
  for (const {edition, text, r} of reports) {
    if (text !== edition.text) continue;
    takeFindings(edition, r.status === 200 ? r.answer.findings : [{severity: "error", line: 1, column: 1, at: 0,
      message: r.answer.message || "the lint did not answer"}]);
    edition.report = r.answer;
  }
  renderFindings();
  document.body.dataset.linted = String(serial);
}

// Findings on the edition's current text, each with the path of the member it is about.
function takeFindings(edition, findings) {
  for (const f of findings) f.path = pathAt(edition.places, f.at);
  edition.findings = findings;
}

// The findings about the member at `prefix` or inside it.
function findingsAt(edition, prefix) {
  return (edition.findings || []).filter((f) => {
    return f.path.length >= prefix.length && prefix.every((p, i) => String(f.path[i]) === String(p));
  });
}

// ---- saving ---------------------------------------------------------------------------------------

async function save(overwrite) {
  if (state.saving) return false;
  const editions = state.editions.filter((e) => e.text !== e.diskText);
  if (!editions.length) { setState("Nothing to save."); return true; }
  state.saving = true;
  setState("Saving…");
  try {
    if (overwrite) {
      const status = await call("GET", "/studio/api/status");
      for (const e of editions) e.revision = status.answer.revisions[e.language];
    }
    const body = JSON.stringify({editions: editions.map((e) => ({language: e.language, base: e.revision, text: e.text}))});
    const r = await call("POST", "/studio/api/save", body, "application/json");
    if (r.status === 200) {
      for (const e of editions) {
        e.revision = r.answer.revisions[e.language];
        e.diskText = e.text;
        takeFindings(e, r.answer.reports[e.language].findings);
      }
      keepDraft();
      hideBanner();
      const warnings = editions.reduce((n, e) => n + e.findings.filter((f) => f.severity === "warning").length, 0);
      setState("Saved" + (warnings ? " with " + warnings + " warning" + (warnings > 1 ? "s" : "") : "") + ".");
      renderFindings();
      return true;
    }
    if (r.status === 409) {
      showBanner(r.answer.message, "error", [["Save over it anyway", () => save(true)],
        ["Use the files on disk (drop my changes)", reloadFromDisk]]);
    } else if (r.status === 422) {
      for (const e of editions) if (r.answer.reports[e.language]) takeFindings(e, r.answer.reports[e.language].findings);
      renderFindings();
      showBanner(r.answer.message + ": see the findings below.", "error");
    } else {
      showBanner("Not saved: " + (r.answer.message || "the server answered " + r.status), "error");
    }
    setState("Not saved.");
    return false;
  } catch (e) {
    showBanner("Not saved: the content server cannot be reached (your draft is kept in this browser).", "error");
    setState("Not saved.");
    return false;
  } finally {
    state.saving = false;
    render();
  }
}

async function playSection() {
  const stage = stageOf(state.editions[0]);
  const section = sectionOf(state.editions[0]);
  if (!stage || !section) return;
  if (!(await save(false))) return;
  const r = await call("POST", "/studio/api/play", JSON.stringify({stage: numberOf(stage.stageId),
    section: numberOf(section.sectionId)}), "application/json");
  if (r.status !== 200) { showBanner("The game was not asked: " + r.answer.message, "error"); return; }
  const seen = r.answer.gameSeenMsAgo;
  setState(seen >= 0 && seen < 3000 ? "Opening stage " + numberOf(stage.stageId) + ", section " +
    numberOf(section.sectionId) + " in the game." : "Saved; no game is listening (start it with --author).");
}

// ---- pictures -------------------------------------------------------------------------------------

let pictureStamp = Date.now();
const picturePath = (edition, kind, name) =>
  "/studio/pictures/" + edition.imageFolder + "/" + kind + "/" + encodeURIComponent(name) + "?" + pictureStamp;

// What is wrong with a picture the writer chose, checked before it is sent (the server checks again).
async function pictureProblem(file, kind) {
  const [width, height] = state.pictureSizes[kind];
  const bytes = new Uint8Array(await file.slice(0, 24).arrayBuffer());
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((b, i) => bytes[i] === b);
  if (!png) return file.name + " is not a PNG picture; save it as PNG.";
  const view = new DataView(bytes.buffer);
  const w = view.getUint32(16), h = view.getUint32(20);
  if (w !== width || h !== height) return file.name + " is " + w + " x " + h + " pixels; it must be " + width + " x " + height + ".";
  return "";
}

// The file's own name in lower case, spaces made "_", other characters dropped; a name with
// nothing left (say, all in Japanese) is named after the stage (and section) it is for.
function pictureName(file, kind) {
  const name = file.name.toLowerCase().replace(/\s+/g, "_").replace(/[^a-z0-9_.-]/g, "");
  if (/^[a-z0-9_-][a-z0-9_.-]*\.png$/.test(name) && !/^[._-]*\.png$/.test(name)) return name;
  const stage = stageOf(state.editions[0]), section = sectionOf(state.editions[0]);
  return "stage_" + numberOf(stage && stage.stageId) +
    (kind === "answer" ? "_" + numberOf(section && section.sectionId) : "") + ".png";
}

async function choosePicture(file, kind, editions, apply) {
  const problem = await pictureProblem(file, kind);
  if (problem) { showBanner(problem, "error"); return; }
  const name = pictureName(file, kind);
  for (const edition of editions) {
    const r = await call("PUT", "/studio/api/picture?language=" + encodeURIComponent(edition.language) + "&kind=" + kind +
      "&name=" + encodeURIComponent(name), file, "image/png");
    if (r.status !== 200) { showBanner("The picture was not set: " + r.answer.message, "error"); return; }
    apply(edition, name);
  }
  pictureStamp = Date.now();
  hideBanner();
  setState(name + " is in " + editions.map((e) => e.imageFolder + "/" + kind).join(" and ") + ".");
  changed();
}

// ---- drawing ----------------------------------------------------------------------------------------

function setState(text) { $("state").textContent = text; }

function showBanner(text, kind, actions = []) {
  const banner = $("banner");
  banner.hidden = false;
  banner.className = kind;
  banner.textContent = text;
  for (const [label, action] of actions) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.onclick = () => { hideBanner(); action(); };
    banner.append(" ", button);
  }
}
function hideBanner() { $("banner").hidden = true; }

function element(tag, props = {}, children = []) {
  const node = document.createElement(tag);
  Object.assign(node, props);
  for (const child of children) node.append(child);
  return node;
}

function findingList(findings) {
  return element("ul", {className: "field-findings"}, findings.map((f) =>
    element("li", {className: f.severity, textContent: f.severity + " (line " + f.line + ":" + f.column + "): " + f.message})));
}

// A text field of one edition's object; `path` is where the object sits in the document.
function textField(edition, object, key, label, kind, path) {
  const findings = findingsAt(edition, path.concat([key]));
  const input = kind === "text" ? element("textarea", {rows: 3}) : element("input", {type: "text"});
  input.value = object[key] === undefined ? "" : String(object[key]);
  input.dataset.field = key;
  input.dataset.language = edition.language;
  input.className = findings.length ? "has-" + findings[0].severity : "";
  input.addEventListener("input", () => {
    object[key] = input.value;
    changedQuietly(edition);
  });
  const parts = [element("span", {className: "label", textContent: label}), input];
  if (kind === "picture") {
    const chooser = element("input", {type: "file", accept: "image/png"});
    chooser.onchange = () => chooser.files[0] && choosePicture(chooser.files[0], "answer", [edition],
      (e, name) => { sectionsOf(stageOf(e))[state.section].answer_image = name; });
    parts.push(element("label", {className: "file small", textContent: "PNG…"}, [chooser]));
  }
  parts.push(findingList(findings));
  return element("label", {className: "field"}, parts);
}

// Typing keeps the focus: the document is rewritten and linted, the fields are not rebuilt.
let quietTimer = 0;
function changedQuietly(edition) {
  rewrite([edition]);
  clearTimeout(quietTimer);
  quietTimer = setTimeout(keepDraft, 200);
  lintSoon();
  renderLists();
  renderAreas();
  renderState();
}

// `apply`, when given, takes the typed number in place of writing it into `object` alone.
function numberField(edition, object, key, label, path, apply) {
  const findings = findingsAt(edition, path.concat([key]));
  const input = element("input", {type: "number", step: 1});
  input.value = object[key] === undefined ? "" : String(numberOf(object[key]));
  input.dataset.field = key;
  input.dataset.language = edition.language;
  input.className = findings.length ? "has-" + findings[0].severity : "";
  input.addEventListener("change", () => {
    if (apply && input.value !== "") { apply(Math.round(Number(input.value))); return; }
    if (input.value === "") delete object[key]; else object[key] = Math.round(Number(input.value));
    changed();
  });
  return element("label", {className: "field"}, [element("span", {className: "label", textContent: label}), input,
    findingList(findings)]);
}

function editionHeader(edition) {
  return element("h3", {textContent: edition.language + " — " + edition.document});
}

function renderLists() {
  const list = $("stage-list");
  list.replaceChildren(...baseStages().map((stage, i) => {
    const errors = state.editions.reduce((n, e) => n + findingsAt(e, [state.catalogue, i])
      .filter((f) => f.severity === "error").length, 0);
    const names = state.editions.map((e) => (stageOf(e, i) || {}).stageName || "(no name)").join(" / ");
    const item = element("li", {className: (i === state.stage ? "selected " : "") + (errors ? "has-error" : ""),
      textContent: numberOf(stage.stageId) + ". " + names + " (" + sectionsOf(stage).length + ")" + (errors ? " ⚠ " + errors : "")});
    item.dataset.stage = String(i);
    item.onclick = () => { state.stage = i; state.section = 0; render(); };
    return item;
  }));
  const sections = sectionsOf(stageOf(state.editions[0]));
  $("section-list").replaceChildren(...sections.map((section, j) => {
    const errors = state.editions.reduce((n, e) => n + findingsAt(e, [state.catalogue, state.stage, "section", j])
      .filter((f) => f.severity === "error").length, 0);
    const item = element("li", {className: (j === state.section ? "selected " : "") + (errors ? "has-error" : ""),
      textContent: numberOf(section.sectionId) + ". " + (section.sectionName || "(no name)") + (errors ? " ⚠ " + errors : "")});
    item.dataset.section = String(j);
    item.onclick = () => { state.section = j; render(); };
    return item;
  }));
}

function renderStageFields() {
  const columns = state.editions.map((edition) => {
    const stage = stageOf(edition);
    if (!stage) return element("div", {className: "column"}, [editionHeader(edition), element("p", {textContent: "This edition has no such stage."})]);
    const path = [state.catalogue, state.stage];
    return element("div", {className: "column"}, [editionHeader(edition),
      textField(edition, stage, "stageName", "Stage name", "line", path),
      textField(edition, stage, "illust", "Illustration file (in " + edition.imageFolder + "/illust)", "line", path),
      numberField(edition, stage, "group", "Group (a run of equal numbers is one chapter)", path),
      findingList(findingsAt(edition, path).filter((f) => f.path.length === 2))]);
  });
  const stage = stageOf(state.editions[0]);
  $("stage-fields").replaceChildren(element("h2", {textContent: stage ? "Stage " + numberOf(stage.stageId) : "No stage"}),
    element("div", {className: "columns"}, columns));
}

function renderSectionFields() {
  const section = sectionOf(state.editions[0]);
  if (!section) { $("section-fields").replaceChildren(element("p", {textContent: "This stage has no sections."})); return; }
  const path = [state.catalogue, state.stage, "section", state.section];
  const columns = state.editions.map((edition) => {
    const own = sectionOf(edition);
    if (!own) return element("div", {className: "column"}, [editionHeader(edition), element("p", {textContent: "This edition has no such section."})]);
    return element("div", {className: "column"}, [editionHeader(edition),
      ...SECTION_TEXTS.map(([key, label, kind]) => textField(edition, own, key, label, kind, path)),
      findingList(findingsAt(edition, path).filter((f) => !SECTION_TEXTS.some(([key]) => f.path[4] === key) &&
        !AREA_KEYS.includes(f.path[4])))]);
  });
  $("section-fields").replaceChildren(element("h2", {textContent: "Section " + numberOf(section.sectionId)}),
    element("div", {className: "columns"}, columns));
}

function renderPictureTabs() {
  $("picture-editions").replaceChildren(...state.editions.map((edition, i) => {
    const button = element("button", {type: "button", className: i === state.pictureEdition ? "selected" : "",
      textContent: edition.language + " picture"});
    button.onclick = () => { state.pictureEdition = i; render(); };
    return button;
  }));
}

function renderPicture() {
  const edition = state.editions[state.pictureEdition];
  const stage = stageOf(edition);
  const [width, height] = state.pictureSizes.illust;
  const frame = $("picture-frame");
  frame.style.width = width + "px";
  frame.style.height = height + "px";
  const img = $("picture");
  const src = stage && stage.illust ? picturePath(edition, "illust", stage.illust) : "";
  if (img.getAttribute("src") !== src) {
    if (src) img.src = src; else img.removeAttribute("src");
  }
  img.alt = stage && stage.illust ? edition.imageFolder + "/illust/" + stage.illust + " cannot be shown" : "no illustration set";
}

function renderAreas() {
  const edition = state.editions[state.pictureEdition];
  const sections = sectionsOf(stageOf(edition));
  const areas = $("areas");
  const focused = document.activeElement && document.activeElement.dataset.area;
  areas.replaceChildren(...sections.map((section, j) => {
    const w = numberOf(section.answer_w), h = numberOf(section.answer_h);
    const box = element("div", {className: "area" + (j === state.section ? " selected" : ""), tabIndex: 0});
    box.style.left = (numberOf(section.answer_x) - w / 2) + "px";
    box.style.top = (numberOf(section.answer_y) - h / 2) + "px";
    box.style.width = w + "px";
    box.style.height = h + "px";
    box.dataset.area = String(j);
    box.title = "section " + numberOf(section.sectionId);
    box.append(element("span", {className: "tag", textContent: numberOf(section.sectionId) + " " + (section.sectionName || "")}));
    for (const corner of ["nw", "ne", "sw", "se"]) {
      const handle = element("span", {className: "corner " + corner});
      handle.dataset.corner = corner;
      box.append(handle);
    }
    return box;
  }));
  if (focused !== undefined) {
    const again = areas.querySelector('[data-area="' + focused + '"]');
    if (again) again.focus();
  }
  renderAreaNumbers();
}

function renderAreaNumbers() {
  const edition = state.editions[state.pictureEdition];
  const section = sectionsOf(stageOf(edition))[state.section];
  $("area-numbers").replaceChildren(...(section ? [element("strong", {className: "area-title",
    textContent: "Answer area of section " + numberOf(section.sectionId) + " in " + edition.document}),
  ...AREA_KEYS.map((key) => numberField(edition, section, key, key + ": " + AREA_LABELS[key],
    [state.catalogue, state.stage, "section", state.section], (value) => {
      // A typed number moves the area as a drag does: in every edition that had the same area.
      const area = Object.fromEntries(AREA_KEYS.map((k) => [k, numberOf(section[k])]));
      area[key] = value;
      setArea(state.section, area);
    }))] : []));
}

// Rebuilding the fields keeps the writer's place: the focused field and its selection come back.
function keepingFocus(rebuild) {
  const active = document.activeElement;
  const key = active && active.dataset && active.dataset.field ?
    '[data-language="' + active.dataset.language + '"][data-field="' + active.dataset.field + '"]' : "";
  const selection = key && "selectionStart" in active ? [active.selectionStart, active.selectionEnd] : null;
  rebuild();
  const again = key && document.querySelector(key);
  if (again && again !== active) {
    again.focus();
    if (selection && again.setSelectionRange) {
      try { again.setSelectionRange(selection[0], selection[1]); } catch (e) { /* number fields have none */ }
    }
  }
}

function renderFindings() {
  keepingFocus(renderFindingsNow);
}

function renderFindingsNow() {
  const all = [];
  for (const edition of state.editions) for (const f of edition.findings || []) all.push([edition, f]);
  const errors = all.filter(([, f]) => f.severity === "error").length;
  const warnings = all.filter(([, f]) => f.severity === "warning").length;
  $("findings-summary").textContent = errors + " errors, " + warnings + " warnings" + (errors ? " — save is refused until the errors are put right" : "");
  $("findings").replaceChildren(...all.map(([edition, f]) => {
    const item = element("li", {className: f.severity,
      textContent: edition.document + ":" + f.line + ":" + f.column + ": " + f.severity + ": " + f.message});
    item.onclick = () => goTo(edition, f);
    return item;
  }));
  $("save").disabled = errors > 0;
  renderLists();
  renderStageFields();
  renderSectionFields();
  renderAreas();
  renderState();
}

function goTo(edition, finding) {
  const path = finding.path;
  if (path[0] === "data" || path[0] === "data_review") {
    state.catalogue = path[0];
    $("catalogue").value = path[0];
    if (typeof path[1] === "number") state.stage = path[1];
    state.section = typeof path[3] === "number" ? path[3] : 0;
  }
  render();
  const field = document.querySelector('[data-language="' + edition.language + '"][data-field="' + path[path.length - 1] + '"]');
  if (field) field.focus();
}

function renderState() {
  const unsaved = state.editions.filter((e) => e.text !== e.diskText).map((e) => e.language);
  document.title = (unsaved.length ? "• " : "") + "Enazo studio";
  $("save").textContent = unsaved.length ? "Save (" + unsaved.join(", ") + ")" : "Saved";
}

function render() {
  const count = baseStages().length;
  state.stage = Math.max(0, Math.min(state.stage, count - 1));
  state.section = Math.max(0, Math.min(state.section, sectionsOf(stageOf(state.editions[0])).length - 1));
  renderPictureTabs();
  renderPicture();
  renderFindings();
}

// ---- dragging and keys ------------------------------------------------------------------------------

function startDrag(event) {
  const box = event.target.closest(".area");
  if (!box) return;
  const index = Number(box.dataset.area);
  const section = sectionsOf(stageOf(state.editions[state.pictureEdition]))[index];
  if (!section) return;
  event.preventDefault();
  if (state.section !== index) {
    // The box under the pointer stays (it is being dragged): only the marks of selection move.
    state.section = index;
    for (const other of $("areas").children) other.classList.toggle("selected", other === box);
    renderLists();
    renderSectionFields();
    renderAreaNumbers();
  }
  const corner = event.target.dataset.corner;
  const start = {x: event.clientX, y: event.clientY};
  const from = Object.fromEntries(AREA_KEYS.map((k) => [k, numberOf(section[k])]));
  let area = from;
  const move = (e) => {
    const dx = Math.round(e.clientX - start.x), dy = Math.round(e.clientY - start.y);
    area = Object.assign({}, from);
    if (!corner) {
      area.answer_x += dx;
      area.answer_y += dy;
    } else {
      // The opposite corner stays where it is.
      let left = from.answer_x - from.answer_w / 2, right = from.answer_x + from.answer_w / 2;
      let top = from.answer_y - from.answer_h / 2, bottom = from.answer_y + from.answer_h / 2;
      if (corner.includes("w")) left = Math.min(left + dx, right - 2); else right = Math.max(right + dx, left + 2);
      if (corner.includes("n")) top = Math.min(top + dy, bottom - 2); else bottom = Math.max(bottom + dy, top + 2);
      area = {answer_x: (left + right) / 2, answer_y: (top + bottom) / 2, answer_w: right - left, answer_h: bottom - top};
    }
    box.style.left = (area.answer_x - area.answer_w / 2) + "px";
    box.style.top = (area.answer_y - area.answer_h / 2) + "px";
    box.style.width = area.answer_w + "px";
    box.style.height = area.answer_h + "px";
  };
  const end = () => {
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", end);
    if (AREA_KEYS.some((k) => Math.round(area[k]) !== from[k])) setArea(index, area); else renderAreas();
    const again = $("areas").querySelector('[data-area="' + index + '"]');
    if (again) again.focus();
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", end);
}

function nudge(event) {
  const box = event.target.closest(".area");
  const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]}[event.key];
  if (!box || !steps) return;
  event.preventDefault();
  const index = Number(box.dataset.area);
  const section = sectionsOf(stageOf(state.editions[state.pictureEdition]))[index];
  const by = event.shiftKey ? 10 : 1;
  const area = Object.fromEntries(AREA_KEYS.map((k) => [k, numberOf(section[k])]));
  if (event.altKey) {
    area.answer_w = Math.max(1, area.answer_w + steps[0] * by);
    area.answer_h = Math.max(1, area.answer_h - steps[1] * by);
  } else {
    area.answer_x += steps[0] * by;
    area.answer_y += steps[1] * by;
  }
  state.section = index;
  setArea(index, area);
}

// ---- start ------------------------------------------------------------------------------------------

async function reloadFromDisk() {
  localStorage.removeItem(draftKey());
  await openDocuments(false);
}

async function openDocuments(withDraft) {
  const r = await call("GET", "/studio/api/open");
  if (r.status !== 200) { showBanner("The studio cannot open the documents: " + r.answer.message, "error"); return; }
  state.pictureSizes = r.answer.pictures;
  state.editions = [];
  for (const e of r.answer.editions) {
    if (!e.present) continue;
    let doc;
    try { doc = parseDocument(e.text); } catch (error) {
      await showUnreadable(e);
      return;
    }
    state.editions.push({language: e.language, document: e.document, imageFolder: e.imageFolder,
      revision: e.revision, diskText: e.text, text: e.text, doc, findings: []});
  }
  if (!state.editions.length) { showBanner("The served folder holds no edition's document.", "error"); return; }
  if (withDraft) restoreDraft();
  // A document written in another style is shown as unsaved: saving rewrites it in the studio's.
  rewrite();
  render();
  lintNow();
  document.body.dataset.ready = "true";
}

// A document that is not JSON cannot be edited here: the lint says where it goes wrong.
async function showUnreadable(edition) {
  const r = await call("POST", "/studio/api/lint?language=" + encodeURIComponent(edition.language), edition.text,
    "application/json");
  const first = r.status === 200 && r.answer.findings.find((f) => f.severity === "error");
  showBanner(edition.document + " cannot be opened until it is put right in a text editor" +
    (first ? ": line " + first.line + ", column " + first.column + ": " + first.message.replace(/[.\s]+$/, "") : "") +
    ". Then reload this page.", "error");
  document.body.dataset.ready = "unreadable";
}

async function watchServer() {
  try {
    const r = await call("GET", "/studio/api/status");
    const seen = r.answer.gameSeenMsAgo;
    $("game").textContent = seen >= 0 && seen < 3000 ? "● game connected" : "○ no game (start it with --author)";
    $("game").className = seen >= 0 && seen < 3000 ? "on" : "off";
    const moved = state.editions.filter((e) => r.answer.revisions[e.language] !== e.revision);
    if (moved.length && !state.saving && $("banner").hidden) {
      const clean = state.editions.every((e) => e.text === e.diskText);
      if (clean) await openDocuments(false);
      else showBanner(moved.map((e) => e.document).join(", ") + " changed on disk. Your unsaved work is kept; saving will ask first.",
        "warning", [["Use the files on disk (drop my changes)", reloadFromDisk]]);
    }
  } catch (e) {
    $("game").textContent = "✕ the content server is down; your work is kept in this browser";
    $("game").className = "down";
  }
}

$("catalogue").onchange = () => { state.catalogue = $("catalogue").value; state.stage = 0; state.section = 0; render(); };
$("save").onclick = () => save(false);
$("play").onclick = playSection;
$("stage-add").onclick = addStage;
$("stage-up").onclick = () => moveStage(-1);
$("stage-down").onclick = () => moveStage(1);
$("stage-remove").onclick = removeStage;
$("section-add").onclick = addSection;
$("section-up").onclick = () => moveSection(-1);
$("section-down").onclick = () => moveSection(1);
$("section-remove").onclick = removeSection;
$("areas").addEventListener("pointerdown", startDrag);
$("areas").addEventListener("keydown", nudge);
$("illust-file").onchange = () => {
  const file = $("illust-file").files[0];
  if (!file) return;
  const editions = $("illust-every").checked ? state.editions : [state.editions[state.pictureEdition]];
  choosePicture(file, "illust", editions, (edition, name) => { const s = stageOf(edition); if (s) s.illust = name; });
  $("illust-file").value = "";
};
window.addEventListener("keydown", (e) => {
  if ((e.ctrlKey || e.metaKey) && e.key === "s") { e.preventDefault(); save(false); }
});
window.addEventListener("beforeunload", keepDraft);
openDocuments(true);
setInterval(watchServer, 1000);
watchServer();
