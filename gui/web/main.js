// The page: one game on the server, its state and the engine's analysis pushed by server-sent
// events; the page sends only moves and settings. The game's id stays in the address, so that a
// reload or a second tab opens the same game; a page opened afresh takes up the newest game
// that is not over.

import { act } from "./actions.js?token=__ZEM_TOKEN__";
import { Refusal, closeSession, listen, request, setSession, sessionId } from "./api.js?token=__ZEM_TOKEN__";
import { attachBoard, showPlayers } from "./board_area.js?token=__ZEM_TOKEN__";
import { createBoard } from "./board.js?token=__ZEM_TOKEN__";
import { onOpen, refresh } from "./library_panel.js?token=__ZEM_TOKEN__";
import { showMessage } from "./messages.js?token=__ZEM_TOKEN__";
import { defaultScript } from "./notation.js?token=__ZEM_TOKEN__";
import { currentLines, engineToMove, forgetState, setAnalysis, setScript, setState, store, subscribe } from "./store.js?token=__ZEM_TOKEN__";
import "./analysis_panel.js?token=__ZEM_TOKEN__";
import "./graph.js?token=__ZEM_TOKEN__";
import "./io_panel.js?token=__ZEM_TOKEN__";
import "./moves_panel.js?token=__ZEM_TOKEN__";
import "./settings_panel.js?token=__ZEM_TOKEN__";

const $ = (id) => document.getElementById(id);
let flippedByUser = false;
let events = null;
let sound = null;

const board = createBoard($("board"), {
  onMove: (move) => act("move", { move, ply: store.state.cursor }),
  onRefused: (move) => {
    if (move) showMessage(`${move} is not a legal move`);
    else if (store.state && store.state.engine.status === "thinking") showMessage("the engine is thinking");
  },
});
attachBoard(board);

// The engine's best moves while it thinks or analyses, else a hint, else the better move that a
// review found for the move about to be played.
function arrows() {
  const s = store.state;
  const shown = s.settings.mode === "analyse" || s.engine.status === "thinking";
  if (shown) return currentLines().filter((l) => l.moves.length > 0).slice(0, 3).map((l) => l.moves[0]);
  if (s.hint) return [s.hint.move];
  const better = s.review.marks.find((mark) => mark.ply === s.cursor + 1);
  return better ? [better.best] : [];
}

// A short click for each move, when the player asked for sound.
function click() {
  if (!$("sound").checked) return;
  sound = sound || new AudioContext();
  const tone = sound.createOscillator();
  const gain = sound.createGain();
  tone.frequency.value = 520;
  gain.gain.setValueAtTime(0.25, sound.currentTime);
  gain.gain.exponentialRampToValueAtTime(0.001, sound.currentTime + 0.08);
  tone.connect(gain).connect(sound.destination);
  tone.start();
  tone.stop(sound.currentTime + 0.09);
}

let shownMoves = -1;
subscribe((what) => {
  const s = store.state;
  if (!s) return;
  if (what === "state") {
    if (!flippedByUser) board.setFlipped(s.settings.mode === "play" && s.settings.engineSide === "red");
    board.render({
      fen: s.fen,
      legal: s.legal,
      redToMove: s.redToMove,
      lastMove: s.cursor > 0 ? s.moves[s.cursor - 1].move : null,
      interactive: s.legal.length > 0 && !engineToMove(s),
      inCheck: s.checkedKing || null,
      arrows: arrows(),
    });
    if (shownMoves >= 0 && s.moves.length > shownMoves) click();
    if (s.hint) showMessage(`Hint: ${store.script === "simplified" ? s.hint.name : s.hint.nameTraditional}`);
    shownMoves = s.moves.length;
    if (s.game.id && location.hash !== `#game=${s.game.id}`) history.replaceState(null, "", `${location.pathname}${location.search}#game=${s.game.id}`);
  } else if (what === "analysis") {
    board.render({ arrows: arrows() });
  } else if (what === "script") {
    board.setScript(store.script);
  }
});

$("hint").addEventListener("click", () => act("hint", {}));
$("flip").addEventListener("click", () => {
  flippedByUser = true;
  board.flip();
  showPlayers();
});
$("player-side").addEventListener("change", () => { flippedByUser = false; });
$("nav-start").addEventListener("click", () => act("goto", { ply: 0 }, "moves"));
$("nav-back").addEventListener("click", () => store.state.cursor > 0 && act("goto", { ply: store.state.cursor - 1 }, "moves"));
$("nav-forward").addEventListener("click", () => store.state.cursor < store.state.moves.length && act("goto", { ply: store.state.cursor + 1 }, "moves"));
$("nav-end").addEventListener("click", () => act("goto", { ply: store.state.moves.length }, "moves"));
// Browsing keys: arrows one move, Home and End the ends, F the board turned round.
document.addEventListener("keydown", (event) => {
  const s = store.state;
  if (!s || event.target.matches("input, textarea, select") || event.ctrlKey || event.metaKey || event.altKey) return;
  const to = { ArrowLeft: s.cursor - 1, ArrowRight: s.cursor + 1, Home: 0, End: s.moves.length }[event.key];
  if (to !== undefined) {
    event.preventDefault();
    if (to >= 0 && to <= s.moves.length && to !== s.cursor) act("goto", { ply: to });
  } else if (event.key === "f") {
    $("flip").click();
  }
});

function gameInAddress() {
  const found = /game=(\d+)/.exec(location.hash);
  return found ? Number(found[1]) : null;
}

async function open(wanted) {
  if (events) events.close();
  const body = wanted ? { game: wanted } : { resume: true };
  const reply = await request("POST", "/api/session", body);
  const previous = sessionId();
  if (previous && previous !== reply.session) closeSession(previous);
  setSession(reply.session);
  forgetState();
  setState(reply.state);
  events = listen({
    state: setState,
    analysis: setAnalysis,
    error: (source) => {
      if (source.readyState !== EventSource.CLOSED) return;
      // A game closed while no page showed it (a sleeping laptop) is taken up again.
      setTimeout(() => open(store.state ? store.state.game.id : null).catch((error) => {
        showMessage(`the connection to zemtool gui is lost: ${error.message}`);
      }), 1000);
    },
  });
  document.body.dataset.ready = "yes";
}

onOpen(async (id) => {
  try {
    await open(id);
  } catch (error) {
    showMessage(error instanceof Refusal ? error.message : String(error), "library");
  }
});

window.addEventListener("hashchange", () => {
  const wanted = gameInAddress();
  if (wanted && (!store.state || wanted !== store.state.game.id)) open(wanted).catch((error) => showMessage(error.message));
});

setScript(localStorage.getItem("zem-script") || defaultScript(navigator.languages || [navigator.language || ""]));
// A game in the address that is gone (deleted, another library) gives way to the newest one.
open(gameInAddress())
  .catch((error) => (error instanceof Refusal && error.status === 404 ? open(null) : Promise.reject(error)))
  .then(refresh)
  .catch((error) => { $("status").textContent = `No game: ${error.message}`; });
export { sessionId };
