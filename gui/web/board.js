// The Xiangqi board in SVG: the lines, river and palaces of a wooden board, round pieces with
// their characters, the last move, the legal targets of the piece in hand, the engine's best
// moves as arrows. Moves are made by clicking two points or by dragging a piece; a move that
// arrives slides its piece over from where it stood.

const SVG = "http://www.w3.org/2000/svg";
const CELL = 60;
const LEFT = 70;
const TOP = 80;
const WIDTH = 2 * LEFT + 8 * CELL;
const HEIGHT = 2 * TOP + 9 * CELL;
// The outer frame stands clear of the pieces on the edge lines.
const FRAME = 38;
const FILES = "abcdefghi";
// By script: red's pieces as red sets carve them, black's as black sets do; the simplified
// characters as the move names write them.
export const CHARACTERS = {
  traditional: {
    K: "帥", A: "仕", B: "相", N: "傌", R: "俥", C: "炮", P: "兵",
    k: "將", a: "士", b: "象", n: "馬", r: "車", c: "砲", p: "卒",
  },
  simplified: {
    K: "帅", A: "仕", B: "相", N: "马", R: "车", C: "炮", P: "兵",
    k: "将", a: "士", b: "象", n: "马", r: "车", c: "炮", p: "卒",
  },
};
const SLIDE_MS = 160;
const RED_NUMERALS = ["一", "二", "三", "四", "五", "六", "七", "八", "九"];
const BLACK_NUMERALS = ["１", "２", "３", "４", "５", "６", "７", "８", "９"];

function el(name, attributes, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
  if (parent) parent.appendChild(node);
  return node;
}

// "rnbakabnr/9/..." -> { "a9": "r", ... }; rank 9 is the first row of the text.
export function parseFen(fen) {
  const pieces = {};
  const rows = fen.split(" ")[0].split("/");
  rows.forEach((row, index) => {
    const rank = 9 - index;
    let file = 0;
    for (const c of row) {
      if (c >= "1" && c <= "9") {
        file += Number(c);
      } else {
        const letter = { E: "B", e: "b", H: "N", h: "n" }[c] || c;
        pieces[FILES[file] + rank] = letter;
        file += 1;
      }
    }
  });
  return pieces;
}

function isRed(letter) { return letter === letter.toUpperCase(); }

export function createBoard(svg, callbacks) {
  let flipped = false;
  let script = "traditional";
  let view = { fen: "", legal: [], lastMove: null, arrows: [], interactive: false, redToMove: true, inCheck: null };
  let pieces = {};
  let selected = null;
  let drag = null;
  let dragDropped = null;  // the move of a piece let go at its target: it needs no slide

  function point(square) {
    const file = FILES.indexOf(square[0]);
    const rank = Number(square.slice(1));
    const column = flipped ? 8 - file : file;
    const row = flipped ? rank : 9 - rank;
    return { x: LEFT + column * CELL, y: TOP + row * CELL };
  }

  function squareAt(x, y) {
    const column = Math.round((x - LEFT) / CELL);
    const row = Math.round((y - TOP) / CELL);
    if (column < 0 || column > 8 || row < 0 || row > 9) return null;
    const file = flipped ? 8 - column : column;
    const rank = flipped ? row : 9 - row;
    return FILES[file] + rank;
  }

  function svgPoint(event) {
    const p = svg.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    return p.matrixTransform(svg.getScreenCTM().inverse());
  }

  // ---- The board itself, drawn once per orientation ----
  const layers = {};
  function drawBoard() {
    svg.replaceChildren();
    const defs = el("defs", {}, svg);
    const wood = el("linearGradient", { id: "wood", x1: "0", y1: "0", x2: "1", y2: "1" }, defs);
    el("stop", { offset: "0", "stop-color": "#f0cf8e" }, wood);
    el("stop", { offset: "0.55", "stop-color": "#e4b870" }, wood);
    el("stop", { offset: "1", "stop-color": "#d9a85c" }, wood);
    const disc = el("radialGradient", { id: "disc", cx: "0.4", cy: "0.35", r: "0.75" }, defs);
    el("stop", { offset: "0", "stop-color": "#fffaf0" }, disc);
    el("stop", { offset: "0.7", "stop-color": "#f4e2bd" }, disc);
    el("stop", { offset: "1", "stop-color": "#dcc08e" }, disc);

    el("rect", { class: "board-wood", x: 0, y: 0, width: WIDTH, height: HEIGHT, rx: 10 }, svg);
    const lines = el("g", { class: "grid" }, svg);
    const right = LEFT + 8 * CELL;
    const bottom = TOP + 9 * CELL;
    el("rect", { class: "frame", x: LEFT - FRAME, y: TOP - FRAME, width: 8 * CELL + 2 * FRAME, height: 9 * CELL + 2 * FRAME }, svg);
    el("rect", { class: "frame-inner", x: LEFT - FRAME + 6, y: TOP - FRAME + 6, width: 8 * CELL + 2 * FRAME - 12, height: 9 * CELL + 2 * FRAME - 12 }, svg);
    el("rect", { class: "grid", x: LEFT, y: TOP, width: 8 * CELL, height: 9 * CELL }, svg);
    for (let row = 0; row <= 9; ++row) {
      el("line", { x1: LEFT, y1: TOP + row * CELL, x2: right, y2: TOP + row * CELL }, lines);
    }
    // The inner files stop at the river; the two edge files cross it.
    for (let column = 0; column <= 8; ++column) {
      const x = LEFT + column * CELL;
      if (column === 0 || column === 8) {
        el("line", { x1: x, y1: TOP, x2: x, y2: bottom }, lines);
      } else {
        el("line", { x1: x, y1: TOP, x2: x, y2: TOP + 4 * CELL }, lines);
        el("line", { x1: x, y1: TOP + 5 * CELL, x2: x, y2: bottom }, lines);
      }
    }
    // The palaces' diagonals.
    for (const top of [TOP, TOP + 7 * CELL]) {
      el("line", { x1: LEFT + 3 * CELL, y1: top, x2: LEFT + 5 * CELL, y2: top + 2 * CELL }, lines);
      el("line", { x1: LEFT + 5 * CELL, y1: top, x2: LEFT + 3 * CELL, y2: top + 2 * CELL }, lines);
    }
    // The corner marks on the cannons' and soldiers' starting points.
    const marks = [];
    for (const column of [1, 7]) marks.push([column, 2], [column, 7]);
    for (const column of [0, 2, 4, 6, 8]) marks.push([column, 3], [column, 6]);
    for (const [column, row] of marks) {
      const x = LEFT + column * CELL;
      const y = TOP + row * CELL;
      const gap = 5;
      const arm = 11;
      for (const dx of [-1, 1]) {
        if ((column === 0 && dx < 0) || (column === 8 && dx > 0)) continue;
        for (const dy of [-1, 1]) {
          const cx = x + dx * gap;
          const cy = y + dy * gap;
          el("polyline", { points: `${cx + dx * arm},${cy} ${cx},${cy} ${cx},${cy + dy * arm}` }, lines);
        }
      }
    }
    // The river.
    const riverY = TOP + 4.5 * CELL;
    const river = el("g", {}, svg);
    const words = [["楚", 1.5], ["河", 2.5], ["漢", 5.5], ["界", 6.5]];
    for (const [word, column] of words) {
      const t = el("text", { class: "river-text", x: LEFT + column * CELL, y: riverY, "text-anchor": "middle",
                             "dominant-baseline": "central" }, river);
      t.textContent = word;
    }
    // Files as each player counts them: black's digits along black's side, red's numerals along red's.
    for (let column = 0; column <= 8; ++column) {
      const file = flipped ? 8 - column : column;
      const x = LEFT + column * CELL;
      const topLabel = el("text", { class: "file-label", x, y: TOP - FRAME - 20, "text-anchor": "middle", "dominant-baseline": "central" }, svg);
      const bottomLabel = el("text", { class: "file-label", x, y: bottom + FRAME + 20, "text-anchor": "middle", "dominant-baseline": "central" }, svg);
      const blackText = BLACK_NUMERALS[file];
      const redText = RED_NUMERALS[8 - file];
      topLabel.textContent = flipped ? redText : blackText;
      bottomLabel.textContent = flipped ? blackText : redText;
    }
    layers.marks = el("g", { id: "marks" }, svg);
    layers.pieces = el("g", { id: "pieces" }, svg);
    layers.targets = el("g", { id: "targets" }, svg);
    layers.arrows = el("g", { id: "arrows" }, svg);
    layers.hits = el("g", { id: "hits" }, svg);
    for (let file = 0; file < 9; ++file) {
      for (let rank = 0; rank <= 9; ++rank) {
        const square = FILES[file] + rank;
        const p = point(square);
        el("circle", { class: "hit", cx: p.x, cy: p.y, r: CELL / 2, "data-square": square }, layers.hits);
      }
    }
  }

  function drawPiece(square, letter) {
    const p = point(square);
    const side = isRed(letter) ? "red" : "black";
    const g = el("g", { class: `piece ${side}`, transform: `translate(${p.x},${p.y})`, "data-square": square, "data-piece": letter }, layers.pieces);
    // The body slides; the group stands where the piece is.
    const body = el("g", { class: "piece-body" }, g);
    el("circle", { r: 27.5, cx: 1.5, cy: 2.5, fill: "rgba(40,20,0,0.35)" }, body);
    el("circle", { class: "piece-disc", r: 27, fill: "url(#disc)" }, body);
    el("circle", { class: "piece-ring", r: 22.5 }, body);
    const t = el("text", { "text-anchor": "middle", "dominant-baseline": "central", y: 1 }, body);
    t.textContent = CHARACTERS[script][letter];
    return g;
  }

  function targetsFrom(square) { return view.legal.filter((m) => m.slice(0, 2) === square).map((m) => m.slice(2, 4)); }

  function drawMarks() {
    layers.marks.replaceChildren();
    layers.targets.replaceChildren();
    if (view.lastMove) {
      for (const square of [view.lastMove.slice(0, 2), view.lastMove.slice(2, 4)]) {
        const p = point(square);
        // Corner brackets, as boards in books mark a move.
        const s = 27;
        const a = 9;
        const d = [];
        for (const dx of [-1, 1]) {
          for (const dy of [-1, 1]) {
            const x = p.x + dx * s;
            const y = p.y + dy * s;
            d.push(`M${x - dx * a},${y} L${x},${y} L${x},${y - dy * a}`);
          }
        }
        el("path", { class: "last-move", d: d.join(" "), "data-square": square }, layers.marks);
      }
    }
    for (const g of layers.pieces.children) {
      g.classList.toggle("selected", g.dataset.square === selected);
      g.classList.toggle("in-check", g.dataset.square === view.inCheck);
    }
    if (selected) {
      for (const square of targetsFrom(selected)) {
        const p = point(square);
        const capture = Boolean(pieces[square]);
        el("circle", { class: capture ? "target capture" : "target", cx: p.x, cy: p.y, r: capture ? 29 : 8, "data-square": square }, layers.targets);
      }
    }
  }

  function drawArrows() {
    layers.arrows.replaceChildren();
    view.arrows.forEach((move, index) => {
      const from = point(move.slice(0, 2));
      const to = point(move.slice(2, 4));
      const dx = to.x - from.x;
      const dy = to.y - from.y;
      const length = Math.hypot(dx, dy);
      if (length === 0) return;
      const ux = dx / length;
      const uy = dy / length;
      const head = index === 0 ? 22 : 18;
      const endX = to.x - ux * head;
      const endY = to.y - uy * head;
      el("line", { class: index === 0 ? "arrow" : "arrow second", x1: from.x, y1: from.y, x2: endX, y2: endY, "data-move": move }, layers.arrows);
      const wide = index === 0 ? 14 : 11;
      el("polygon", { class: "arrow-head", points: `${to.x},${to.y} ${endX - uy * wide},${endY + ux * wide} ${endX + uy * wide},${endY - ux * wide}` }, layers.arrows);
    });
  }

  function drawPieces() {
    layers.pieces.replaceChildren();
    for (const [square, letter] of Object.entries(pieces)) drawPiece(square, letter);
  }

  // The piece of a move just made slides from its old point, unless it was dragged there.
  function slide(move) {
    const g = pieceElement(move.slice(2, 4));
    if (!g || typeof g.animate !== "function" || window.matchMedia("(prefers-reduced-motion: reduce)").matches) return;
    const from = point(move.slice(0, 2));
    const to = point(move.slice(2, 4));
    g.firstChild.animate([{ transform: `translate(${from.x - to.x}px, ${from.y - to.y}px)` }, { transform: "translate(0px, 0px)" }],
      { duration: SLIDE_MS, easing: "ease-out" });
  }

  function render(next) {
    // Analysis redraws only the arrows: the piece in hand stays in hand.
    const fenChanged = next.fen !== undefined && next.fen !== view.fen;
    const dropped = dragDropped;
    dragDropped = null;
    view = Object.assign({}, view, next);
    if (fenChanged) {
      pieces = parseFen(view.fen);
      selected = null;
      drawPieces();
      if (view.lastMove && view.lastMove !== dropped && next.slide !== false) slide(view.lastMove);
    }
    if (selected && targetsFrom(selected).length === 0) selected = null;
    drawMarks();
    drawArrows();
  }

  function movable(square) {
    const letter = pieces[square];
    return view.interactive && letter && isRed(letter) === view.redToMove && targetsFrom(square).length > 0;
  }

  function pieceElement(square) { return layers.pieces.querySelector(`.piece[data-square="${square}"]`); }

  function tryMove(from, to) {
    if (targetsFrom(from).includes(to)) {
      selected = null;
      drawMarks();
      callbacks.onMove(from + to);
      return true;
    }
    callbacks.onRefused(from + to);
    return false;
  }

  function snapBack(square) {
    const g = pieceElement(square);
    if (!g) return;
    const p = point(square);
    g.setAttribute("transform", `translate(${p.x},${p.y})`);
    g.classList.remove("dragging");
  }

  function clickSquare(square) {
    if (selected && square === selected) {
      selected = null;
    } else if (movable(square) && !(selected && targetsFrom(selected).includes(square))) {
      selected = square;
    } else if (selected) {
      const from = selected;
      selected = null;
      tryMove(from, square);
    } else if (pieces[square] && view.interactive === false) {
      callbacks.onRefused(null);
    }
    drawMarks();
  }

  svg.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const p = svgPoint(event);
    const square = squareAt(p.x, p.y);
    if (!square) return;
    if (movable(square) && !(selected && selected !== square && targetsFrom(selected).includes(square))) {
      drag = { square, startX: p.x, startY: p.y, moved: false, pointer: event.pointerId };
      svg.setPointerCapture(event.pointerId);
    } else {
      drag = null;
      clickSquare(square);
    }
    event.preventDefault();
  });

  svg.addEventListener("pointermove", (event) => {
    if (!drag || event.pointerId !== drag.pointer) return;
    const p = svgPoint(event);
    if (!drag.moved && Math.hypot(p.x - drag.startX, p.y - drag.startY) < 6) return;
    if (!drag.moved) {
      drag.moved = true;
      selected = drag.square;
      drawMarks();
      const g = pieceElement(drag.square);
      if (g) {
        g.classList.add("dragging");
        layers.pieces.appendChild(g);  // above the others
      }
    }
    const g = pieceElement(drag.square);
    if (g) g.setAttribute("transform", `translate(${p.x},${p.y}) scale(1.08)`);
  });

  svg.addEventListener("pointerup", (event) => {
    if (!drag || event.pointerId !== drag.pointer) return;
    const current = drag;
    drag = null;
    const p = svgPoint(event);
    const square = squareAt(p.x, p.y);
    if (!current.moved) {
      clickSquare(current.square);
      return;
    }
    dragDropped = current.square + square;
    if (square && square !== current.square && tryMove(current.square, square)) {
      // The server's reply redraws the board.
      const g = pieceElement(current.square);
      const to = point(square);
      if (g) g.setAttribute("transform", `translate(${to.x},${to.y})`);
      return;
    }
    snapBack(current.square);
    selected = null;
    drawMarks();
  });

  svg.addEventListener("pointercancel", () => {
    if (drag) snapBack(drag.square);
    drag = null;
  });

  drawBoard();
  return {
    render,
    flip() {
      flipped = !flipped;
      drawBoard();
      drawPieces();
      drawMarks();
      drawArrows();
    },
    isFlipped: () => flipped,
    setFlipped(value) { if (value !== flipped) this.flip(); },
    setScript(value) {
      if (value === script || !CHARACTERS[value]) return;
      script = value;
      drawPieces();
      drawMarks();
    },
    pieceAt: (square) => pieces[square] || null,
  };
}
