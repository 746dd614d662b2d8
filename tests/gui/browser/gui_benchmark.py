#!/usr/bin/env python3
"""Figures for the browser GUI (a benchmark, not a test): prints them and exits.

1. From a click on the board to the engine's move on the board, against ZEM at a fixed move
   time: the total, the engine's own search time as the server measured it (from "go" to
   "bestmove"), and what is left, the page, the server and the pipes.
2. The server's CPU while the analysis streams (MultiPV 3, infinite), with the engine's CPU
   beside it, from /proc.

    /usr/bin/python3 tests/gui/browser/gui_benchmark.py --zemtool build/zemtool --engine build/zem
"""

import argparse
import os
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


def main():
    parser = argparse.ArgumentParser(description="browser GUI figures")
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--moves", type=int, default=8)
    parser.add_argument("--movetime", type=int, default=500, help="the engine's move time in ms")
    parser.add_argument("--seconds", type=float, default=10, help="how long to watch the analysis")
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
    finally:
        gui.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
