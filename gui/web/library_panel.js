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

const rows = new Map();  // by game id

function makeRow(game) {
  const item = document.createElement("tr");
  item.dataset.game = String(game.id);
  for (let i = 0; i < 6; ++i) item.insertCell();
  const actions = item.insertCell();
  const open = document.createElement("button");
  open.className = "open";
  open.addEventListener("click", () => openGame(game.id));
  const remove = document.createElement("button");
  remove.className = "delete";
  remove.textContent = "Delete";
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

function fillRow(item, game) {
  const texts = [game.updated.slice(0, 16), opponent(game), game.level, `${RESULTS[game.result] || game.result}${game.reason ? ` (${game.reason})` : ""}`,
    game.opening.split(" (")[0], String(Math.ceil(game.plies / 2))];
  texts.forEach((text, i) => { item.cells[i].textContent = text; });
  const onBoard = Boolean(store.state && store.state.game.id === game.id);
  const open = item.querySelector("button.open");
  open.textContent = onBoard ? "on the board" : "Open";
  open.disabled = onBoard;
  item.querySelector("button.delete").disabled = onBoard;
}

export async function refresh() {
  try {
    const reply = await request("GET", "/api/library");
    const body = $("library").tBodies[0];
    const listed = new Set(reply.games.map((game) => game.id));
    for (const [id, item] of rows) {
      if (!listed.has(id)) {
        item.remove();
        rows.delete(id);
      }
    }
    // Newest first: each row is filled again and put in its place.
    for (const game of reply.games) {
      if (!rows.has(game.id)) rows.set(game.id, makeRow(game));
      const item = rows.get(game.id);
      fillRow(item, game);
      body.appendChild(item);
    }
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
