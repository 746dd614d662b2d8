// The engine's lines on the position shown, in red's view; rows are kept and refilled as the
// engine goes deeper.

import { lineNames, scoreText } from "./notation.js?token=__ZEM_TOKEN__";
import { currentLines, store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const list = document.getElementById("analysis");
const rows = [];

function makeRow() {
  const item = document.createElement("li");
  item.className = "line";
  const score = document.createElement("span");
  score.className = "score";
  const meta = document.createElement("span");
  meta.className = "meta";
  const pv = document.createElement("span");
  pv.className = "pv";
  item.append(score, meta, pv);
  return item;
}

function fill(item, line) {
  item.dataset.multipv = String(line.multipv);
  item.dataset.score = String(line.score);
  item.dataset.depth = String(line.depth);
  item.dataset.moves = line.moves.join(" ");
  item.querySelector(".score").textContent = scoreText(line);
  const nps = line.nps !== undefined ? ` · ${(line.nps / 1000).toFixed(0)} kN/s` : "";
  item.querySelector(".meta").textContent = `d${line.depth}${nps}`;
  const pv = item.querySelector(".pv");
  const names = lineNames(line);
  while (pv.children.length > names.length) pv.lastChild.remove();
  names.forEach((name, i) => {
    let span = pv.children[i];
    if (!span) {
      span = document.createElement("span");
      span.className = "name";
      pv.appendChild(span);
    }
    span.textContent = name;
    span.title = line.moves[i];
  });
}

function update() {
  const lines = currentLines();
  while (rows.length > lines.length) rows.pop().remove();
  lines.forEach((line, i) => {
    if (!rows[i]) {
      rows[i] = makeRow();
      list.appendChild(rows[i]);
    }
    fill(rows[i], line);
  });
}

subscribe(() => { if (store.state) update(); });
