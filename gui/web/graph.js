// The evaluation over the game, red's view: up is good for red. A click goes to that move.

import { act } from "./actions.js?token=__ZEM_TOKEN__";
import { currentLines, store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const NS = "http://www.w3.org/2000/svg";
const WIDTH = 400;
const HEIGHT = 110;
const svg = document.getElementById("graph");

function node(name, attributes) {
  const element = document.createElementNS(NS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  svg.appendChild(element);
  return element;
}

node("line", { x1: 0, y1: HEIGHT / 2, x2: WIDTH, y2: HEIGHT / 2, stroke: "#bbb", "stroke-width": 1 });
const area = node("polygon", { fill: "rgba(179,20,15,0.18)" });
const curve = node("polyline", { fill: "none", stroke: "#b3140f", "stroke-width": 2, "vector-effect": "non-scaling-stroke" });
const cursor = node("line", { y1: 0, y2: HEIGHT, stroke: "#2f6f4f", "stroke-width": 1.5, "vector-effect": "non-scaling-stroke" });
const marks = document.createElementNS(NS, "g");
svg.appendChild(marks);
let plies = 10;
const MARK_COLOURS = { inaccuracy: "#d8a100", mistake: "#e06000", blunder: "#c00000" };

// Scores squeezed so that a won game and a small edge both show.
const y = (score) => HEIGHT / 2 - (HEIGHT / 2 - 4) * Math.tanh(score / 400);

function update() {
  const state = store.state;
  plies = Math.max(state.moves.length, 10);
  const x = (ply) => (ply / plies) * WIDTH;
  const scores = new Map();
  if (state.startScore !== undefined) scores.set(0, state.startScore);
  state.moves.forEach((move, index) => { if (move.score !== undefined) scores.set(index + 1, move.score); });
  const best = currentLines()[0];
  if (best && best.score !== undefined && state.settings.mode === "analyse") scores.set(state.cursor, best.score);
  const points = [...scores.entries()].sort((a, b) => a[0] - b[0]);
  const coords = points.map(([p, s]) => `${x(p)},${y(s)}`);
  curve.setAttribute("points", coords.join(" "));
  area.setAttribute("points", points.length ? `${x(points[0][0])},${HEIGHT / 2} ${coords.join(" ")} ${x(points[points.length - 1][0])},${HEIGHT / 2}` : "");
  cursor.setAttribute("x1", x(state.cursor));
  cursor.setAttribute("x2", x(state.cursor));
  svg.dataset.points = String(points.length);
  // The review's marks as dots on the curve.
  while (marks.children.length > state.review.marks.length) marks.lastChild.remove();
  state.review.marks.forEach((mark, i) => {
    let dot = marks.children[i];
    if (!dot) {
      dot = document.createElementNS(NS, "circle");
      dot.setAttribute("r", 3.5);
      marks.appendChild(dot);
    }
    dot.setAttribute("cx", x(mark.ply));
    dot.setAttribute("cy", y(scores.get(mark.ply) || 0));
    dot.setAttribute("fill", MARK_COLOURS[mark.kind]);
    dot.dataset.kind = mark.kind;
  });
}

svg.addEventListener("click", (event) => {
  const box = svg.getBoundingClientRect();
  const ply = Math.round(((event.clientX - box.left) / box.width) * plies);
  act("goto", { ply: Math.max(0, Math.min(store.state.moves.length, ply)) });
});

subscribe(() => { if (store.state) update(); });
