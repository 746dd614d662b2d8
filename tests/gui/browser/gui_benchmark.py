#!/usr/bin/env python3
"""Figures for the browser GUI (a benchmark, not a test): prints them and exits.

1. From a click on the board to the engine's move on the board, against ZEM at a fixed move
   time: the total, the engine's own search time as the server measured it (from "go" to
   "bestmove"), and what is left, the page, the server and the pipes.
2. The server's CPU while the analysis streams (MultiPV 3, infinite), with the engine's CPU
   beside it, from /proc.
3. Page load to pieces drawn: from the navigation's start to the 32 pieces in the board.
4. Click to own move shown: from the click on the target point to the piece standing there.
5. The review of a 100-move game (200 plies, random legal moves) at the review's depth.

    /usr/bin/python3 tests/gui/browser/gui_benchmark.py --zemtool build/zemtool --engine build/zem
"""

import argparse
import json
import os
import random
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_browser_test as browser  # noqa: E402


def cpu_seconds(pid):
    """User and system time of one process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except OSError:
                pass
    return found


# Records, inside the page, the time of the click that makes a move and of the moment the
# engine's answer is in the move list.
WATCH = """
  window.zemBench = {clicks: [], answers: []};
  document.getElementById('board').addEventListener('pointerdown', () => zemBench.clicks.push(performance.now()), true);
  new MutationObserver(() => {
    const count = document.querySelectorAll('#moves .move:not(.start)').length;
    if (count % 2 === 0 && count > 2 * zemBench.answers.length) zemBench.answers.push(performance.now());
  }).observe(document.getElementById('moves'), {childList: true, subtree: true});
"""


def click_to_answer(gui, moves, movetime_ms):
    gui.type_into("limit-seconds", str(movetime_ms / 1000))
    browser.wait_for(lambda: gui.state()["settings"]["limit"]["ms"] == movetime_ms, 10, "the move time")
    gui.choose("player-side", "red")
    gui.driver.execute_script(WATCH)
    totals, engine_times = [], []
    for index in range(moves):
        state = gui.state()
        legal = state["legal"]
        move = next((m for m in ["h2e2", "h0g2", "i0h0", "b0c2", "a0a1", "c3c4", "g3g4", "b2b6"] if m in legal), legal[0])
        gui.driver.execute_script("zemBench.clicks = [];")
        gui.click(move[:2])
        gui.click(move[2:])
        browser.wait_for(lambda: gui.driver.execute_script("return zemBench.answers.length;") > index, 30, "the answer")
        clicked = gui.driver.execute_script("return zemBench.clicks[zemBench.clicks.length - 1];")
        answered = gui.driver.execute_script(f"return zemBench.answers[{index}];")
        reply = gui.state()["moves"][-1]
        totals.append(answered - clicked)
        engine_times.append(reply.get("timeMs", 0))
    return totals, engine_times


def analysis_cpu(gui, seconds):
    gui.set_mode("analyse")
    gui.choose("multipv", "3")
    browser.wait_for(lambda: len(gui.analysis_lines()) == 3, 20, "three lines")
    server = gui.server.pid
    engines = children(server)
    server_before = cpu_seconds(server)
    engine_before = sum(cpu_seconds(pid) for pid in engines)
    started = time.monotonic()
    updates = 0
    last = None
    while time.monotonic() - started < seconds:
        lines = gui.analysis_lines()
        if lines != last:
            updates += 1
            last = lines
        time.sleep(0.02)
    wall = time.monotonic() - started
    server_cpu = cpu_seconds(server) - server_before
    engine_cpu = sum(cpu_seconds(pid) for pid in engines) - engine_before
    return wall, server_cpu, engine_cpu, updates


# Records the time at which the board first holds its pieces (drawn all in one go), from the
# navigation's start.
PIECES_WATCH = """
  new MutationObserver((records, observer) => {
    if (document.querySelectorAll('#pieces .piece').length > 0) {
      window.zemPiecesDrawn = performance.now();
      observer.disconnect();
    }
  }).observe(document, {childList: true, subtree: true});
"""


def load_to_pieces(gui, loads):
    gui.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PIECES_WATCH})
    times = []
    for load in range(loads):
        # A new address each time, so that the page is loaded, not only its hash changed.
        gui.driver.get(gui.url + f"&load={load}#game={gui.state()['game']['id']}")
        times.append(browser.wait_for(lambda: gui.driver.execute_script("return window.zemPiecesDrawn;"), 20, "the pieces"))
    return times


# The time of the click on a target point, and of the piece's arrival there.
MOVE_WATCH = """
  window.zemMove = {clicked: 0, shown: 0, target: ''};
  document.getElementById('board').addEventListener('pointerdown', (event) => {
    const square = event.target.dataset && event.target.dataset.square;
    if (square === zemMove.target) zemMove.clicked = performance.now();
  }, true);
  new MutationObserver(() => {
    if (zemMove.clicked && !zemMove.shown && document.querySelector(`#pieces .piece[data-square="${zemMove.target}"]`)) {
      zemMove.shown = performance.now();
    }
  }).observe(document.getElementById('pieces').parentNode, {childList: true, subtree: true});
"""


def click_to_own_move(gui, moves):
    gui.set_mode("free")
    gui.fetch("POST", "/api/new", "{}")
    gui.driver.execute_script(MOVE_WATCH)
    times = []
    for move in moves:
        gui.driver.execute_script(f"zemMove.clicked = 0; zemMove.shown = 0; zemMove.target = '{move[2:]}';")
        gui.click(move[:2])
        gui.click(move[2:])
        times.append(browser.wait_for(lambda: gui.driver.execute_script(
            "return zemMove.shown && zemMove.shown - zemMove.clicked;"), 10, f"the move {move}"))
    return times


def review_time(gui, plies, seed):
    """Plays random legal moves (a game that ends early is played again) and times the review."""
    rng = random.Random(seed)
    gui.set_mode("free")
    while True:
        gui.fetch("POST", "/api/new", "{}")
        state = gui.state()
        for _ in range(plies):
            if not state["legal"]:
                break
            status, reply = gui.fetch("POST", "/api/move", json.dumps({"move": rng.choice(state["legal"]), "ply": state["cursor"]}))
            state = reply["state"]
        if len(state["moves"]) == plies:
            break
    started = time.monotonic()
    gui.fetch("POST", "/api/review", "{}")
    state = browser.wait_for(lambda: (lambda s: s["review"]["done"] and s)(gui.state()), 600, "the review")
    return time.monotonic() - started, state["review"]


def main():
    parser = argparse.ArgumentParser(description="browser GUI figures")
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--moves", type=int, default=8)
    parser.add_argument("--movetime", type=int, default=500, help="the engine's move time in ms")
    parser.add_argument("--seconds", type=float, default=10, help="how long to watch the analysis")
    parser.add_argument("--loads", type=int, default=5, help="page loads to time")
    parser.add_argument("--review-plies", type=int, default=200, help="the reviewed game's plies")
    args = parser.parse_args()
    if browser.webdriver is None:
        print("python3-selenium is missing")
        return 1
    args.chromium = browser.find_tool(browser.CHROMIUM_CANDIDATES)
    args.driver = browser.find_tool(browser.DRIVER_CANDIDATES)
    args.shots = tempfile.mkdtemp(prefix="zem-gui-bench-")
    # Without the book every answer is searched for the whole move time.
    args.engine_words = ["init=setoption name OwnBook value false"]
    gui = browser.Gui(args, args.shots)
    try:
        totals, engine_times = click_to_answer(gui, args.moves, args.movetime)
        rest = [t - e for t, e in zip(totals, engine_times)]
        print(f"click to the engine's move on the board, movetime {args.movetime} ms, {args.moves} moves:")
        for t, e in zip(totals, engine_times):
            print(f"  total {t:7.1f} ms   engine {e:5d} ms   page+server+pipes {t - e:6.1f} ms")
        print(f"  median total {statistics.median(totals):.1f} ms, median beyond the engine's time "
              f"{statistics.median(rest):.1f} ms (max {max(rest):.1f} ms)")
        searched = [(t, e) for t, e in zip(totals, engine_times) if e >= args.movetime * 0.8]
        if searched:
            beyond = [t - args.movetime for t, _ in searched]
            print(f"  searched moves only: median beyond the move time {statistics.median(beyond):.1f} ms")
        wall, server_cpu, engine_cpu, updates = analysis_cpu(gui, args.seconds)
        print(f"analysis, MultiPV 3, {wall:.1f} s: server CPU {100 * server_cpu / wall:.2f} % of one core, "
              f"engine CPU {100 * engine_cpu / wall:.1f} %, {updates / wall:.1f} page updates per second")
        loads = load_to_pieces(gui, args.loads)
        print(f"page load to pieces drawn, {len(loads)} loads: median {statistics.median(loads):.0f} ms "
              f"(min {min(loads):.0f}, max {max(loads):.0f})")
        own = click_to_own_move(gui, ["h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "b0c2", "a9a8"])
        print(f"click to own move shown, {len(own)} moves: median {statistics.median(own):.1f} ms (max {max(own):.1f})")
        seconds, review = review_time(gui, args.review_plies, 1)
        print(f"review of a {args.review_plies // 2}-move game at depth {review['depth']}: {seconds:.1f} s "
              f"({review['total'] / seconds:.1f} positions a second), {len(review['marks'])} moves marked")
    finally:
        gui.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
