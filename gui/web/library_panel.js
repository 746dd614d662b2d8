// The game library: the saved games, newest first, to open (to replay or play on) or delete.

import { Refusal, request } from "./api.js?token=__ZEM_TOKEN__";
import { showMessage } from "./messages.js?token=__ZEM_TOKEN__";
import { store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const $ = (id) => document.getElementById(id);
const RESULTS = { "1-0": "Red won", "0-1": "Black won", "1/2-1/2": "Draw", "*": "goes on" };
let openGame = () => {};
let refreshTimer = null;
let shownKey = "";

function opponent(game) {
  if (game.red !== "player") return `${game.red} (red)`;
  if (game.black !== "player") return `${game.black} (black)`;
  return "by hand";
}

function row(game) {
  const item = document.createElement("tr");
  item.dataset.game = String(game.id);
  const cells = [game.updated.slice(0, 16), opponent(game), game.level, `${RESULTS[game.result] || game.result}${game.reason ? ` (${game.reason})` : ""}`,
    game.opening.split(" (")[0], String(Math.ceil(game.plies / 2))];
  for (const text of cells) {
    const cell = item.insertCell();
    cell.textContent = text;
  }
  const actions = item.insertCell();
  const open = document.createElement("button");
  open.className = "open";
  open.textContent = store.state && store.state.game.id === game.id ? "on the board" : "Open";
  open.disabled = store.state && store.state.game.id === game.id;
  open.addEventListener("click", () => openGame(game.id));
  const remove = document.createElement("button");
  remove.className = "delete";
  remove.textContent = "Delete";
  remove.disabled = open.disabled;
  remove.addEventListener("click", async () => {
    try {
      await request("POST", "/api/remove", { game: game.id });
      refresh();
    } catch (error) {
      showMessage(error instanceof Refusal ? error.message : String(error), "library");
    }
  });
  actions.append(open, remove);
  return item;
}

export async function refresh() {
  try {
    const reply = await request("GET", "/api/library");
    const body = $("library").tBodies[0];
    body.replaceChildren(...reply.games.map(row));
    $("library-path").textContent = reply.path === ":memory:" ? "kept in memory only" : reply.path;
    $("library-empty").hidden = reply.games.length > 0;
  } catch (error) {
    showMessage(error instanceof Refusal ? error.message : String(error), "library");
  }
}

export function onOpen(callback) { openGame = callback; }

// The list follows the game on the board: a new game, a move, a result.
subscribe((what) => {
  if (what !== "state" || !store.state) return;
  const s = store.state;
  const key = `${s.game.id}:${s.moves.length}:${s.ruling.outcome}`;
  if (key === shownKey) return;
  shownKey = key;
  clearTimeout(refreshTimer);
  refreshTimer = setTimeout(refresh, 400);
});
