// The game as the server last sent it, and the engine's analysis; panels subscribe and redraw
// their own part when either changes.

const listeners = [];
export const store = {
  state: null,
  analysis: { lines: [], ply: -1, status: "idle" },
  // The characters of pieces and move names: "traditional" or "simplified".
  script: null,
};

export function subscribe(listener) { listeners.push(listener); }

function notify(what) { for (const listener of listeners) listener(what); }

// Replies and events travel on different connections: an older state never replaces a newer one.
export function setState(next) {
  if (!next || (store.state && next.version < store.state.version)) return;
  store.state = next;
  // Lines of another position than the one shown are never kept.
  if (store.analysis.ply !== next.cursor) store.analysis = { lines: [], ply: next.cursor, status: store.analysis.status };
  notify("state");
}

// A page that turns to another session starts from its first state.
export function forgetState() { store.state = null; }

export function setAnalysis(next) {
  store.analysis = next;
  notify("analysis");
}

export function setScript(script) {
  store.script = script;
  notify("script");
}

export function engineToMove(state) {
  return state.settings.mode === "play" && state.redToMove === (state.settings.engineSide === "red");
}

// The analysis lines that belong to the board shown.
export function currentLines() {
  const s = store.state;
  return s && store.analysis.ply === s.cursor ? store.analysis.lines : [];
}
