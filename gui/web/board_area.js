// Around the board: the players and their clocks, the status line, the result over the board,
// and the game's buttons.

import { act } from "./actions.js?token=__ZEM_TOKEN__";
import { rulingText } from "./notation.js?token=__ZEM_TOKEN__";
import { engineToMove, store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const $ = (id) => document.getElementById(id);
let clockTimer = null;
let clockReceived = 0;
let board = null;

function clockText(ms) {
  const total = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

function showClocks() {
  const clock = store.state.clock;
  for (const id of ["player-top", "player-bottom"]) {
    const face = $(id).querySelector(".clock");
    const side = $(id).dataset.side;
    if (!clock) {
      face.textContent = "";
      continue;
    }
    const running = clock.running === side;
    const ms = clock[side] - (running ? performance.now() - clockReceived : 0);
    face.textContent = clockText(ms);
    face.classList.toggle("running", running);
    face.classList.toggle("low", ms < 10000);
  }
}

export function showPlayers() {
  const s = store.state.settings;
  const names = { red: "Red", black: "Black" };
  if (s.mode === "play") names[s.engineSide] = `${s.engineSide === "red" ? "Red" : "Black"} · ${store.state.engine.name}`;
  const flipped = board.isFlipped();
  const top = flipped ? "red" : "black";
  const bottom = flipped ? "black" : "red";
  $("player-top").querySelector(".name").textContent = names[top];
  $("player-bottom").querySelector(".name").textContent = names[bottom];
  $("player-top").dataset.side = top;
  $("player-bottom").dataset.side = bottom;
  clockReceived = performance.now();
  showClocks();
  clearInterval(clockTimer);
  if (store.state.clock && store.state.clock.running) clockTimer = setInterval(showClocks, 200);
}

function showStatus() {
  const state = store.state;
  const e = state.engine;
  let text;
  if (e.status === "failed") text = `The engine stopped: ${e.error}`;
  else if (state.ruling.outcome) text = "Game over";
  else if (e.status === "thinking") text = `${e.name} is thinking…`;
  else if (e.status === "analysing") text = `${e.name} is analysing`;
  else if (e.status === "reviewing") text = `${e.name} reviews the game…`;
  else if (e.status === "hinting") text = `${e.name} looks for a hint…`;
  else text = `${state.redToMove ? "Red" : "Black"} to move${state.checkedKing ? ", in check" : ""}`;
  if (state.opening) text += ` · ${state.opening}`;
  $("status").textContent = text;
  $("engine-name").textContent = e.name;
  const over = Boolean(state.ruling.outcome);
  const atEnd = state.cursor === state.moves.length;
  $("move-now").disabled = e.status !== "thinking";
  $("takeback").disabled = state.cursor === 0;
  $("resign").disabled = over || !atEnd;
  $("offer-draw").disabled = over || !atEnd || state.settings.mode !== "play";
  $("hint").disabled = over || !atEnd || state.settings.mode !== "play" || engineToMove(state) || e.status === "hinting";
  $("ruling").hidden = !over;
  $("ruling-text").textContent = rulingText(state.ruling);
  if (state.game.error) $("library-error").textContent = state.game.error;
  $("library-error").hidden = !state.game.error;
}

export function attachBoard(created) {
  board = created;
  subscribe((what) => {
    if (!store.state || what !== "state") return;
    showStatus();
    showPlayers();
  });
}

$("new-game").addEventListener("click", () => act("new", {}));
$("takeback").addEventListener("click", () => act("takeback", {}));
$("move-now").addEventListener("click", () => act("movenow", {}));
$("resign").addEventListener("click", () => {
  if (window.confirm("Resign this game?")) act("resign", {});
});
$("offer-draw").addEventListener("click", () => act("draw", {}));
$("ruling-close").addEventListener("click", () => { $("ruling").hidden = true; });
export { engineToMove };
