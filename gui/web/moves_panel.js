// The move list: one cell per move, numbered as the PGN numbers them. A change redraws only the
// moves from the first one that differs, and only the list scrolls to the move shown.

import { act } from "./actions.js?token=__ZEM_TOKEN__";
import { markText, moveName } from "./notation.js?token=__ZEM_TOKEN__";
import { store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const table = document.getElementById("moves");
const body = table.tBodies[0];
const startCell = body.querySelector(".move.start");
startCell.addEventListener("click", () => act("goto", { ply: 0 }, "moves"));
let cells = [];  // by ply - 1
let blackFirst = null;

function makeCell(move, ply) {
  const cell = document.createElement("td");
  cell.className = "move";
  cell.dataset.ply = String(ply);
  const name = document.createElement("span");
  name.className = "name";
  const coord = document.createElement("span");
  coord.className = "coord";
  const mark = document.createElement("span");
  mark.className = "mark";
  cell.append(name, coord, mark);
  cell.addEventListener("click", () => act("goto", { ply }, "moves"));
  fillCell(cell, move);
  return cell;
}

function fillCell(cell, move) {
  cell.dataset.move = move.move;
  cell.querySelector(".name").textContent = moveName(move);
  cell.querySelector(".coord").textContent = move.move;
}

function dropFrom(index) {
  for (let i = cells.length - 1; i >= index; --i) {
    const row = cells[i].parentNode;
    cells[i].remove();
    if (!row.querySelector(".move")) row.remove();
  }
  cells.length = Math.min(cells.length, index);
}

function update() {
  const state = store.state;
  const first = state.startFen.split(" ")[1] === "b";
  if (first !== blackFirst) {
    dropFrom(0);
    blackFirst = first;
  }
  let same = 0;
  while (same < cells.length && same < state.moves.length && cells[same].dataset.move === state.moves[same].move) ++same;
  dropFrom(same);
  for (let i = 0; i < cells.length; ++i) fillCell(cells[i], state.moves[i]);
  for (let index = same; index < state.moves.length; ++index) {
    const redMoved = (index % 2 === 0) !== blackFirst;
    let row = index > 0 ? cells[index - 1].parentNode : null;
    if (redMoved || row === null) {
      row = body.insertRow();
      const number = document.createElement("td");
      number.className = "number";
      number.textContent = `${Math.floor((index + (blackFirst ? 1 : 0)) / 2) + 1}.`;
      row.appendChild(number);
      if (!redMoved) row.appendChild(document.createElement("td"));
    }
    const cell = makeCell(state.moves[index], index + 1);
    row.appendChild(cell);
    cells.push(cell);
  }
  showReview(state, cells);
  startCell.classList.toggle("current", state.cursor === 0);
  cells.forEach((cell, i) => cell.classList.toggle("current", i + 1 === state.cursor));
  const current = state.cursor === 0 ? startCell : cells[state.cursor - 1];
  // The list scrolls itself; the page never moves for it.
  const box = table.getBoundingClientRect();
  const shown = current.getBoundingClientRect();
  if (shown.top < box.top) table.scrollTop -= box.top - shown.top;
  else if (shown.bottom > box.bottom) table.scrollTop += shown.bottom - box.bottom;
}

// The review's marks on the moves, its progress, and the better move for the move shown.
function showReview(state, moveCells) {
  const review = state.review;
  const marks = new Map(review.marks.map((mark) => [mark.ply, mark]));
  moveCells.forEach((cell, i) => {
    const mark = marks.get(i + 1);
    cell.querySelector(".mark").textContent = mark ? markText(mark.kind) : "";
    cell.dataset.review = mark ? mark.kind : "";
    cell.title = mark ? `${mark.kind}: better ${store.script === "simplified" ? mark.bestName : mark.bestNameTraditional}` : "";
  });
  const progress = document.getElementById("review-progress");
  progress.hidden = !review.running;
  progress.max = review.total || 1;
  progress.value = review.reviewed;
  const summary = document.getElementById("review-summary");
  if (review.running) summary.textContent = `reviewing ${review.reviewed} of ${review.total} positions`;
  else if (review.done) {
    const count = (side, kind) => review.marks.filter((m) => m.kind === kind && ((m.ply % 2 === 1) !== (blackFirst === true)) === (side === "red")).length;
    summary.textContent = ["red", "black"].map((side) => `${side === "red" ? "Red" : "Black"}: ${count(side, "inaccuracy")} ?!, ${count(side, "mistake")} ?, ${count(side, "blunder")} ??`).join(" · ");
  } else summary.textContent = "";
  document.getElementById("review").disabled = review.running || state.moves.length === 0;
  const note = document.getElementById("review-note");
  const here = marks.get(state.cursor);
  note.hidden = !here;
  if (here) note.textContent = `${moveName(state.moves[state.cursor - 1])} is a ${here.kind}; better was ${store.script === "simplified" ? here.bestName : here.bestNameTraditional} (arrow one move back)`;
}

document.getElementById("review").addEventListener("click", () => act("review", {}, "moves"));

subscribe((what) => { if (store.state && (what === "state" || what === "script")) update(); });
