// The page: one game on the server, its state and the engine's analysis pushed by server-sent
// events; the page sends only moves and settings.
"use strict";

(() => {
  const token = document.querySelector('meta[name="zem-token"]').content;
  const $ = (id) => document.getElementById(id);
  let session = null;
  let state = null;
  let analysis = { lines: [], ply: -1 };
  // The best line's score on the position shown, red's view, before the server's state has it.
  let liveScore = null;
  let flippedByUser = false;
  let messageTimer = null;
  let clockTimer = null;
  let clockReceived = 0;
  // A FEN the player is typing or has pasted is not overwritten by the game's changes.
  let fenEdited = false;

  const REASONS = {
    "checkmate": "checkmate",
    "stalemate": "stalemate: the side to move has no move",
    "perpetual check": "perpetual check: the side that keeps checking loses",
    "perpetual chase": "perpetual chase: the side that keeps chasing loses",
    "repetition": "repetition",
    "no capture in 60 moves": "the 60-move rule: no capture in 60 moves",
    "time forfeit": "on time",
  };

  function showMessage(text) {
    $("message").textContent = text || "";
    clearTimeout(messageTimer);
    if (text) messageTimer = setTimeout(() => { $("message").textContent = ""; }, 5000);
  }

  async function request(method, path, body) {
    const url = `${path}${path.includes("?") ? "&" : "?"}session=${encodeURIComponent(session || "")}`;
    const options = { method, headers: { "X-Zem-Token": token } };
    if (body !== undefined) {
      options.headers["Content-Type"] = "application/json";
      options.body = JSON.stringify(body);
    }
    const response = await fetch(url, options);
    const type = response.headers.get("Content-Type") || "";
    const reply = type.startsWith("application/json") ? await response.json() : await response.text();
    if (!response.ok) {
      const error = typeof reply === "object" && reply.error ? reply.error : `the server answered ${response.status}`;
      if (typeof reply === "object" && reply.state) showState(reply.state);
      throw new Error(error);
    }
    return reply;
  }

  async function act(action, body) {
    try {
      const reply = await request("POST", `/api/${action}`, body || {});
      if (reply.state) showState(reply.state);
      return reply;
    } catch (error) {
      showMessage(error.message);
      return null;
    }
  }

  const board = ZemBoard.create($("board"), {
    onMove: (move) => act("move", { move, ply: state.cursor }),
    onRefused: (move) => {
      if (move) showMessage(`${move} is not a legal move`);
      else if (state && state.engine.status === "thinking") showMessage("the engine is thinking");
    },
  });

  // ---- The state ----

  function engineToMove() {
    return state.settings.mode === "play" && state.redToMove === (state.settings.engineSide === "red");
  }

  function rulingText(ruling) {
    if (!ruling || !ruling.outcome) return "";
    const reason = REASONS[ruling.reason] || ruling.reason;
    if (ruling.outcome === "draw") return `Draw — ${reason}`;
    const winner = ruling.outcome === "red" ? "Red" : "Black";
    return `${winner} wins — ${reason}`;
  }

  function showState(next) {
    if (state && next.version < state.version) return;
    state = next;
    const s = state.settings;
    const playing = s.mode === "play";
    if (!flippedByUser) board.setFlipped(playing && s.engineSide === "red");
    const analysed = analysis.ply === state.cursor && (s.mode === "analyse" || state.engine.status === "thinking");
    board.render({
      fen: state.fen,
      legal: state.legal,
      redToMove: state.redToMove,
      lastMove: state.cursor > 0 ? state.moves[state.cursor - 1].move : null,
      interactive: state.legal.length > 0 && !engineToMove(),
      inCheck: state.checkedKing || null,
      arrows: analysed ? arrowsOf(analysis) : [],
    });
    $("ruling").hidden = !state.ruling.outcome;
    $("ruling").textContent = rulingText(state.ruling);
    showStatus();
    showSettings();
    showMoves();
    showGraph();
    showPlayers();
    if (!fenEdited && document.activeElement !== $("fen-input")) $("fen-input").value = state.fen;
  }

  function showStatus() {
    const e = state.engine;
    let text;
    if (e.status === "failed") text = `The engine stopped: ${e.error}`;
    else if (state.ruling.outcome) text = "Game over";
    else if (e.status === "thinking") text = `${e.name} is thinking…`;
    else if (e.status === "analysing") text = `${e.name} is analysing`;
    else text = `${state.redToMove ? "Red" : "Black"} to move${state.checkedKing ? ", in check" : ""}`;
    $("status").textContent = text;
    $("engine-name").textContent = e.name;
    $("move-now").disabled = e.status !== "thinking";
    $("takeback").disabled = state.cursor === 0;
  }

  function showSettings() {
    const s = state.settings;
    if (document.activeElement !== $("mode")) $("mode").value = s.mode;
    $("player-side").value = s.engineSide === "red" ? "black" : "red";
    $("side-setting").hidden = s.mode !== "play";
    if (document.activeElement !== $("limit-kind")) $("limit-kind").value = s.limit.kind;
    for (const label of document.querySelectorAll(".limit")) label.hidden = label.dataset.kind !== s.limit.kind;
    const levels = $("levels");
    if (levels.dataset.built !== "yes") {
      levels.dataset.built = "yes";
      for (const level of state.engine.levels) {
        const label = document.createElement("label");
        label.textContent = level.name;
        const select = document.createElement("select");
        select.dataset.option = level.name;
        for (const value of level.values) select.add(new Option(value, value));
        select.addEventListener("change", () => act("settings", { levels: { [level.name]: select.value } }));
        label.appendChild(select);
        levels.appendChild(label);
      }
      // Resources and other numbers the engine announced (threads, hash, a skill level).
      for (const number of state.engine.numbers) {
        const label = document.createElement("label");
        label.textContent = number.name;
        const input = document.createElement("input");
        Object.assign(input, { type: "number", min: number.min, max: number.max, step: 1 });
        input.dataset.option = number.name;
        input.value = number.default;
        input.addEventListener("change", () => act("settings", { levels: { [number.name]: Math.round(Number(input.value)) } }));
        label.appendChild(input);
        levels.appendChild(label);
      }
    }
    for (const control of levels.querySelectorAll("select, input")) {
      const value = s.levels[control.dataset.option];
      if (value !== undefined && document.activeElement !== control) control.value = value;
    }
    const multipv = $("multipv");
    if (multipv.options.length !== state.engine.maxMultiPv) {
      multipv.innerHTML = "";
      for (let n = 1; n <= state.engine.maxMultiPv; ++n) multipv.add(new Option(String(n), String(n)));
    }
    multipv.value = String(s.multiPv);
    $("multipv-setting").hidden = s.mode !== "analyse";
  }

  function moveCell(move, ply) {
    const cell = document.createElement("td");
    cell.className = "move" + (ply === state.cursor ? " current" : "");
    cell.dataset.ply = String(ply);
    cell.dataset.move = move.move;
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = move.name;
    const coord = document.createElement("span");
    coord.className = "coord";
    coord.textContent = move.move;
    cell.append(name, coord);
    cell.addEventListener("click", () => act("goto", { ply }));
    return cell;
  }

  function showMoves() {
    const body = $("moves").tBodies[0];
    body.innerHTML = "";
    const startRow = body.insertRow();
    const startCell = document.createElement("td");
    startCell.colSpan = 3;
    startCell.className = "move start" + (state.cursor === 0 ? " current" : "");
    startCell.dataset.ply = "0";
    startCell.textContent = "start position";
    startCell.addEventListener("click", () => act("goto", { ply: 0 }));
    startRow.appendChild(startCell);
    const blackFirst = state.startFen.split(" ")[1] === "b";
    let row = null;
    state.moves.forEach((move, index) => {
      const redMoved = (index % 2 === 0) !== blackFirst;
      if (redMoved || row === null) {
        row = body.insertRow();
        const number = document.createElement("td");
        number.className = "number";
        number.textContent = `${Math.floor((index + (blackFirst ? 1 : 0)) / 2) + 1}.`;
        row.appendChild(number);
        if (!redMoved) row.appendChild(document.createElement("td"));
      }
      row.appendChild(moveCell(move, index + 1));
    });
    const current = body.querySelector(".current");
    if (current) current.scrollIntoView({ block: "nearest" });
  }

  function showPlayers() {
    const s = state.settings;
    const engine = state.engine.name;
    const names = { red: "Red", black: "Black" };
    if (s.mode === "play") names[s.engineSide] = `${s.engineSide === "red" ? "Red" : "Black"} · ${engine}`;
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
    if (state.clock && state.clock.running) clockTimer = setInterval(showClocks, 200);
  }

  function clockText(ms) {
    const total = Math.max(0, Math.ceil(ms / 1000));
    const minutes = Math.floor(total / 60);
    const seconds = String(total % 60).padStart(2, "0");
    return `${minutes}:${seconds}`;
  }

  function showClocks() {
    for (const id of ["player-top", "player-bottom"]) {
      const clock = $(id).querySelector(".clock");
      const side = $(id).dataset.side;
      if (!state.clock) {
        clock.textContent = "";
        continue;
      }
      let ms = state.clock[side];
      const running = state.clock.running === side;
      if (running) ms -= performance.now() - clockReceived;
      clock.textContent = clockText(ms);
      clock.classList.toggle("running", running);
      clock.classList.toggle("low", ms < 10000);
    }
  }

  // ---- Analysis ----

  function scoreText(line) {
    if (line.score === undefined) return "";
    if (line.mate) {
      const plies = 30000 - Math.abs(line.score);
      return `${line.score > 0 ? "" : "-"}M${Math.ceil(plies / 2)}`;
    }
    const pawns = line.score / 100;
    return (pawns > 0 ? "+" : "") + pawns.toFixed(2);
  }

  function arrowsOf(a) { return a.lines.filter((l) => l.moves.length > 0).slice(0, 3).map((l) => l.moves[0]); }

  function showAnalysis(next) {
    analysis = next;
    const list = $("analysis");
    list.innerHTML = "";
    const current = state && next.ply === state.cursor;
    for (const line of current ? next.lines : []) {
      const item = document.createElement("li");
      item.className = "line";
      item.dataset.multipv = String(line.multipv);
      item.dataset.score = String(line.score);
      item.dataset.depth = String(line.depth);
      item.dataset.moves = line.moves.join(" ");
      const score = document.createElement("span");
      score.className = "score";
      score.textContent = scoreText(line);
      const meta = document.createElement("span");
      meta.className = "meta";
      const nps = line.nps !== undefined ? ` · ${(line.nps / 1000).toFixed(0)} kN/s` : "";
      meta.textContent = `d${line.depth}${nps}`;
      const pv = document.createElement("span");
      pv.className = "pv";
      line.names.forEach((name, i) => {
        const n = document.createElement("span");
        n.className = "name";
        n.textContent = name;
        n.title = line.moves[i];
        pv.appendChild(n);
      });
      item.append(score, meta, pv);
      list.appendChild(item);
    }
    if (state) {
      const analysed = current && (state.settings.mode === "analyse" || state.engine.status === "thinking");
      board.render({ arrows: analysed ? arrowsOf(analysis) : [] });
      const best = current && state.settings.mode === "analyse" ? next.lines[0] : null;
      const previous = liveScore;
      liveScore = best && best.score !== undefined ? { ply: next.ply, score: state.redToMove ? best.score : -best.score } : null;
      if (JSON.stringify(previous) !== JSON.stringify(liveScore)) showGraph();
    }
  }

  // ---- The evaluation graph, red's view: up is good for red ----

  function showGraph() {
    const svg = $("graph");
    svg.innerHTML = "";
    const ns = "http://www.w3.org/2000/svg";
    const width = 400;
    const height = 110;
    const plies = Math.max(state.moves.length, 10);
    const x = (ply) => (ply / plies) * width;
    // Scores squeezed so that a won game and a small edge both show.
    const y = (score) => height / 2 - (height / 2 - 4) * Math.tanh(score / 400);
    const axis = document.createElementNS(ns, "line");
    Object.entries({ x1: 0, y1: height / 2, x2: width, y2: height / 2, stroke: "#bbb", "stroke-width": 1 }).forEach(([k, v]) => axis.setAttribute(k, v));
    svg.appendChild(axis);
    const scores = new Map();
    if (state.startScore !== undefined) scores.set(0, state.startScore);
    state.moves.forEach((move, index) => { if (move.score !== undefined) scores.set(index + 1, move.score); });
    if (liveScore && liveScore.ply <= state.moves.length) scores.set(liveScore.ply, liveScore.score);
    const points = [...scores.entries()].sort((a, b) => a[0] - b[0]);
    if (points.length > 0) {
      const area = document.createElementNS(ns, "polygon");
      const coords = points.map(([p, s]) => `${x(p)},${y(s)}`);
      area.setAttribute("points", `${x(points[0][0])},${height / 2} ${coords.join(" ")} ${x(points[points.length - 1][0])},${height / 2}`);
      area.setAttribute("fill", "rgba(179,20,15,0.18)");
      svg.appendChild(area);
      const line = document.createElementNS(ns, "polyline");
      line.setAttribute("points", coords.join(" "));
      line.setAttribute("fill", "none");
      line.setAttribute("stroke", "#b3140f");
      line.setAttribute("stroke-width", "2");
      line.setAttribute("vector-effect", "non-scaling-stroke");
      svg.appendChild(line);
    }
    const cursor = document.createElementNS(ns, "line");
    Object.entries({ x1: x(state.cursor), y1: 0, x2: x(state.cursor), y2: height, stroke: "#2f6f4f", "stroke-width": 1.5, "vector-effect": "non-scaling-stroke" }).forEach(([k, v]) => cursor.setAttribute(k, v));
    svg.appendChild(cursor);
    svg.dataset.points = String(points.length);
    svg.onclick = (event) => {
      const box = svg.getBoundingClientRect();
      const ply = Math.round(((event.clientX - box.left) / box.width) * plies);
      act("goto", { ply: Math.max(0, Math.min(state.moves.length, ply)) });
    };
  }

  // ---- Controls ----

  function limitSetting() {
    const kind = $("limit-kind").value;
    if (kind === "depth") return { kind, depth: Math.round(Number($("limit-depth").value)) };
    if (kind === "clock") {
      return { kind, base: Math.round(Number($("limit-base").value) * 60000), inc: Math.round(Number($("limit-inc").value) * 1000) };
    }
    return { kind: "movetime", ms: Math.round(Number($("limit-seconds").value) * 1000) };
  }

  $("new-game").addEventListener("click", () => act("new", {}));
  $("takeback").addEventListener("click", () => act("takeback", {}));
  $("move-now").addEventListener("click", () => act("movenow", {}));
  $("flip").addEventListener("click", () => {
    flippedByUser = true;
    board.flip();
    showPlayers();
  });
  $("mode").addEventListener("change", () => act("settings", { mode: $("mode").value }));
  $("player-side").addEventListener("change", () => {
    flippedByUser = false;
    act("settings", { engineSide: $("player-side").value === "red" ? "black" : "red" });
  });
  $("limit-kind").addEventListener("change", () => {
    for (const label of document.querySelectorAll(".limit")) label.hidden = label.dataset.kind !== $("limit-kind").value;
    act("settings", { limit: limitSetting() });
  });
  for (const id of ["limit-seconds", "limit-depth", "limit-base", "limit-inc"]) {
    // A field being cleared to type a new number sends nothing until it holds one.
    $(id).addEventListener("change", () => {
      if ($(id).value !== "" && $(id).checkValidity()) act("settings", { limit: limitSetting() });
    });
  }
  $("multipv").addEventListener("change", () => act("settings", { multiPv: Number($("multipv").value) }));
  $("nav-start").addEventListener("click", () => act("goto", { ply: 0 }));
  $("nav-back").addEventListener("click", () => state.cursor > 0 && act("goto", { ply: state.cursor - 1 }));
  $("nav-forward").addEventListener("click", () => state.cursor < state.moves.length && act("goto", { ply: state.cursor + 1 }));
  $("nav-end").addEventListener("click", () => act("goto", { ply: state.moves.length }));
  document.addEventListener("keydown", (event) => {
    if (!state || event.target.matches("input, textarea, select")) return;
    if (event.key === "ArrowLeft" && state.cursor > 0) act("goto", { ply: state.cursor - 1 });
    if (event.key === "ArrowRight" && state.cursor < state.moves.length) act("goto", { ply: state.cursor + 1 });
  });
  $("fen-input").addEventListener("input", () => { fenEdited = true; });
  $("fen-set").addEventListener("click", async () => {
    if (await act("new", { fen: $("fen-input").value.trim() })) fenEdited = false;
  });
  $("fen-copy").addEventListener("click", () => {
    fenEdited = false;
    $("fen-input").value = state.fen;
    $("fen-input").select();
  });
  $("pgn-export").addEventListener("click", async () => {
    try {
      const text = await request("GET", "/api/pgn");
      $("pgn-text").value = text;
      const link = $("pgn-download");
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([text], { type: "application/x-chess-pgn" }));
      link.hidden = false;
    } catch (error) {
      showMessage(error.message);
    }
  });
  $("pgn-import").addEventListener("click", () => act("pgn", { pgn: $("pgn-text").value }));

  // ---- The session ----

  function listen() {
    const events = new EventSource(`/api/events?session=${encodeURIComponent(session)}&token=${encodeURIComponent(token)}`);
    events.addEventListener("state", (event) => showState(JSON.parse(event.data)));
    events.addEventListener("analysis", (event) => showAnalysis(JSON.parse(event.data)));
    events.addEventListener("error", () => {
      if (events.readyState === EventSource.CLOSED) showMessage("the connection to zemtool gui is closed; reload the page");
    });
  }

  async function start() {
    try {
      const reply = await request("POST", "/api/session", {});
      session = reply.session;
      document.body.dataset.session = session;
      showState(reply.state);
      listen();
      document.body.dataset.ready = "yes";
    } catch (error) {
      $("status").textContent = `No game: ${error.message}`;
    }
  }

  window.addEventListener("pagehide", () => {
    if (session) navigator.sendBeacon(`/api/close?session=${encodeURIComponent(session)}&token=${encodeURIComponent(token)}`, "{}");
  });

  start();
})();
