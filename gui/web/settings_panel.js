// The game's settings: mode, side, how the engine thinks, its levels, the analysis lines and the
// script of the characters. A field always shows what the engine was told: a value it refuses is
// named in a message and the field goes back.

import { act } from "./actions.js?token=__ZEM_TOKEN__";
import { showMessage } from "./messages.js?token=__ZEM_TOKEN__";
import { setScript, store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const $ = (id) => document.getElementById(id);
const LIMIT_FIELDS = {
  "limit-seconds": { read: (l) => l.ms / 1000, words: "the seconds a move" },
  "limit-depth": { read: (l) => l.depth, words: "the depth" },
  "limit-base": { read: (l) => l.base / 60000, words: "the clock's minutes" },
  "limit-inc": { read: (l) => l.inc / 1000, words: "the increment's seconds" },
};

function limitSetting() {
  const kind = $("limit-kind").value;
  if (kind === "depth") return { kind, depth: Math.round(Number($("limit-depth").value)) };
  if (kind === "clock") {
    return { kind, base: Math.round(Number($("limit-base").value) * 60000), inc: Math.round(Number($("limit-inc").value) * 1000) };
  }
  return { kind: "movetime", ms: Math.round(Number($("limit-seconds").value) * 1000) };
}

function showLimits(force) {
  const limit = store.state.settings.limit;
  for (const [id, field] of Object.entries(LIMIT_FIELDS)) {
    if (force || document.activeElement !== $(id)) $(id).value = String(Number(field.read(limit).toFixed(3)));
  }
}

function buildLevels(engine) {
  const levels = $("levels");
  if (levels.dataset.built === "yes") return;
  levels.dataset.built = "yes";
  for (const level of engine.levels) {
    const label = document.createElement("label");
    label.textContent = level.name;
    const select = document.createElement("select");
    select.dataset.option = level.name;
    for (const value of level.values) select.add(new Option(value, value));
    select.addEventListener("change", () => act("settings", { levels: { [level.name]: select.value } }, "settings"));
    label.appendChild(select);
    levels.appendChild(label);
  }
  // Resources and other numbers the engine announced (threads, hash, a skill level).
  for (const number of engine.numbers) {
    const label = document.createElement("label");
    label.textContent = number.name;
    const input = document.createElement("input");
    Object.assign(input, { type: "number", min: number.min, max: number.max, step: 1 });
    input.dataset.option = number.name;
    input.value = number.default;
    input.addEventListener("change", () => act("settings", { levels: { [number.name]: Math.round(Number(input.value)) } }, "settings"));
    label.appendChild(input);
    levels.appendChild(label);
  }
}

function update() {
  const s = store.state.settings;
  if (document.activeElement !== $("mode")) $("mode").value = s.mode;
  $("player-side").value = s.engineSide === "red" ? "black" : "red";
  $("side-setting").hidden = s.mode !== "play";
  $("level-setting").hidden = s.mode !== "play";
  if (document.activeElement !== $("level")) $("level").value = String(s.level);
  // Below full strength the level decides the depth: the time fields have no say then.
  for (const label of document.querySelectorAll(".limit")) label.classList.toggle("overruled", s.mode === "play" && s.level < 10);
  if (document.activeElement !== $("limit-kind")) $("limit-kind").value = s.limit.kind;
  for (const label of document.querySelectorAll(".limit")) label.hidden = label.dataset.kind !== s.limit.kind;
  showLimits(false);
  buildLevels(store.state.engine);
  for (const control of $("levels").querySelectorAll("select, input")) {
    const value = s.levels[control.dataset.option];
    if (value !== undefined && document.activeElement !== control) control.value = value;
  }
  const multipv = $("multipv");
  while (multipv.options.length > store.state.engine.maxMultiPv) multipv.remove(multipv.options.length - 1);
  while (multipv.options.length < store.state.engine.maxMultiPv) {
    const n = String(multipv.options.length + 1);
    multipv.add(new Option(n, n));
  }
  multipv.value = String(s.multiPv);
  $("multipv-setting").hidden = s.mode !== "analyse";
}

$("mode").addEventListener("change", () => act("settings", { mode: $("mode").value }, "settings"));
$("level").addEventListener("change", () => act("settings", { level: Number($("level").value) }, "settings"));
$("player-side").addEventListener("change", () => {
  act("settings", { engineSide: $("player-side").value === "red" ? "black" : "red" }, "settings");
});
$("limit-kind").addEventListener("change", () => {
  for (const label of document.querySelectorAll(".limit")) label.hidden = label.dataset.kind !== $("limit-kind").value;
  act("settings", { limit: limitSetting() }, "settings");
});
for (const [id, field] of Object.entries(LIMIT_FIELDS)) {
  $(id).addEventListener("change", async () => {
    const input = $(id);
    // A field being cleared to type a new number sends nothing until it holds one.
    if (input.value === "") return;
    if (!input.checkValidity()) {
      showMessage(`${field.words} are ${input.min} to ${input.max}: the engine keeps ${field.read(store.state.settings.limit)}`, "settings");
      showLimits(true);
      return;
    }
    if (!(await act("settings", { limit: limitSetting() }, "settings"))) showLimits(true);
  });
}
$("multipv").addEventListener("change", () => act("settings", { multiPv: Number($("multipv").value) }, "settings"));
$("script").addEventListener("change", () => {
  localStorage.setItem("zem-script", $("script").value);
  setScript($("script").value);
});

subscribe((what) => {
  if (what === "script") $("script").value = store.script;
  if (store.state && what === "state") update();
});
