#!/usr/bin/env python3
"""A two-game XBoard match of ZEM against itself, the way a Linux user plays it.

XBoard (in a virtual X server) runs both sides through the UCI2WB adapter in UCCI mode
("uci2wb -x ENGINE"), in match mode for Xiangqi on a fast clock. From XBoard's saved PGN and
its debug log the test checks that every game ended by checkmate, stalemate, repetition or an
adjudication, and never by an illegal move, a crash, a loss on time or a move the adapter could
not pass on. It prints each game's result and termination and the time each side used per move.

Exit status: 0 passed, 1 failed, 77 skipped (xboard, uci2wb or Xvfb missing).
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
PR_SET_PDEATHSIG = 1
GAMES = 2
# A whole match must end well within this; the test then cleans up and fails.
MATCH_DEADLINE_S = 240

# Game endings the test accepts, and those that mean ZEM or its link to the GUI failed. The
# failures are looked for first: an adjudication can also be a forfeit.
FAILED_ENDINGS = re.compile(
    r"illegal|invalid|on time|time forfeit|flag|forfeit|exit|crash|died|disconnect|stall|resign|"
    r"false claim|abort", re.IGNORECASE)
GOOD_ENDINGS = re.compile(
    r"checkmate|stalemate|mates|repetition|perpetual|adjudication", re.IGNORECASE)
# Lines of the debug log that show a fault on the way from the engine to the board.
FAULT_LINES = re.compile(
    r"illegal move|nobestmove|exited unexpectedly|terminated|broken pipe|segmentation|"
    r"sanitizer|bestmove \^<\^<", re.IGNORECASE)


def find_tool(name):
    """The path of a tool, also in /usr/games where Debian installs xboard and uci2wb."""
    path = os.environ.get("PATH", "") + os.pathsep + "/usr/games"
    return shutil.which(name, path=path)


def descendants(pids):
    """Every living process below the given ones (from /proc), children before parents."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name is in parentheses and may hold spaces; the parent id follows it.
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found = []
    stack = list(pids)
    while stack:
        for child in children.get(stack.pop(), []):
            found.append(child)
            stack.append(child)
    return list(reversed(found))


def end_with_parent():
    """In the child before exec: ends it when this script dies, even by SIGKILL."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


class Processes:
    """The processes this test starts, each in a session of its own, ended on every way out."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, start_new_session=True, preexec_fn=end_with_parent,
                                   **kwargs)
        self.started.append(process)
        return process

    def end_all(self):
        roots = [p.pid for p in self.started if p.poll() is None]
        # The engines and adapters below XBoard, then the roots; each by its own id.
        victims = descendants([p.pid for p in self.started]) + roots
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in victims:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            for p in self.started:
                try:
                    os.killpg(p.pid, sig)
                except (ProcessLookupError, PermissionError):
                    pass
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline and any(p.poll() is None for p in self.started):
                time.sleep(0.05)
        for p in self.started:
            try:
                p.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass


def start_virtual_display(processes, workdir):
    """Starts Xvfb on a display it picks itself (free, so parallel runs do not collide)."""
    xvfb = find_tool("Xvfb")
    read_end, write_end = os.pipe()
    log = open(os.path.join(workdir, "xvfb.log"), "w")
    processes.start([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp",
                     "-screen", "0", "1024x768x24"],
                    pass_fds=(write_end,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        raise RuntimeError("Xvfb did not report a display; see " + log.name)
    return ":" + number.strip().decode()


def xboard_command(xboard, engine, engine_dir, pgn, debug_log, clock, increment):
    # "debug" makes the adapter copy every line it exchanges with the engine into XBoard's
    # debug log (prefixed with "#"), so the log shows the UCCI dialogue itself.
    adapter = f"uci2wb debug -x {engine}"
    return [
        xboard, "-noGUI", "-variant", "xiangqi", "-mm", "-mg", str(GAMES),
        "-tc", clock, "-inc", increment, "-xponder",
        "-fcp", adapter, "-fd", engine_dir, "-scp", adapter, "-sd", engine_dir,
        # No book: an instant first move by red can reach black's adapter while it is still
        # busy with the game's start, and UCI2WB 4.1 then applies the colour command that
        # follows the move as a second move, sending a corrupt FEN. A searched first move
        # leaves it the time it needs.
        "-firstOptions", "usebook=0", "-secondOptions", "usebook=0",
        "-debug", "-debugfile", debug_log, "-sgf", pgn, "-pgnExtendedInfo", "true",
        # Non-interactive: no exit popup, flags called by XBoard itself, nothing saved, no
        # sound card needed, a short pause between games (both engines answer ping).
        "-popupExitMessage", "false", "-popupMoveErrors", "false", "-autoCallFlag", "true",
        "-saveSettingsOnExit", "false", "-soundProgram", "true", "-matchPause", "500",
        # Games end by rule or adjudication, none runs long: mates and stalemates detected,
        # claims verified, dead draws and repetitions called, a decided game given to the side
        # both engines agree is two rooks up, and an undecided one drawn after 60 moves.
        "-checkMates", "true", "-testClaims", "true", "-materialDraws", "true",
        "-trivialDraws", "true", "-ruleMoves", "50", "-repeatsToDraw", "3",
        "-adjudicateLossThreshold", "-400", "-adjudicateDrawMoves", "60",
    ]


def read_games(pgn_path):
    """(result, termination, moves) of every game in the PGN file."""
    with open(pgn_path, errors="replace") as f:
        text = f.read()
    games = []
    for block in re.split(r"(?=\[Event )", text):
        if not block.strip():
            continue
        result = re.search(r'\[Result "([^"]*)"\]', block)
        movetext = block[block.rfind("]") + 1:]
        # The last comment before the result token names the ending.
        ending = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$", movetext.strip())
        moves = re.findall(r"(\d+)\.", re.sub(r"\{[^}]*\}", "", movetext))
        games.append((result.group(1) if result else "?", ending[-1] if ending else "",
                      int(moves[-1]) if moves else 0))
    return games


def read_log(log_path):
    """From XBoard's debug log: the game endings XBoard decided, the lines that show a fault,
    the adapter's go lines and, per engine and game, the milliseconds of each move and the
    lowest clock it was told before a move."""
    endings, faults, go_lines = [], [], []
    think = {}   # (game, engine) -> [ms per move]
    lowest = {}  # (game, engine) -> lowest remaining clock in ms
    game = 0
    last_sent = {}
    line_re = re.compile(r"^(\d+) ([<>])(first |second): ?(.*)$")
    with open(log_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("New game ("):
                game += 1
                last_sent.clear()
            if line.startswith("GameEnds(") and "(null)" not in line:
                endings.append(line)
            m = line_re.match(line)
            if not m:
                continue
            stamp, direction, engine, text = int(m.group(1)), m.group(2), m.group(3).strip(), m.group(4)
            key = (game, engine)
            if direction == ">":
                last_sent[engine] = stamp
                clock = re.match(r"time (\d+)$", text)
                if clock and game > 0:
                    ms = int(clock.group(1)) * 10
                    lowest[key] = min(lowest.get(key, ms), ms)
                continue
            if FAULT_LINES.search(text):
                faults.append(line)
            if text.startswith("# go "):
                go_lines.append(text[2:])
            if re.match(r"move \S+$", text) and engine in last_sent and game > 0:
                think.setdefault(key, []).append(stamp - last_sent[engine])
    return endings, faults, go_lines, think, lowest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, help="path of the zem binary")
    parser.add_argument("--workdir", help="where the PGN and logs are kept (default: a temp dir)")
    parser.add_argument("--clock", default="0:10", help="XBoard -tc")
    parser.add_argument("--increment", default="0.2", help="XBoard -inc, seconds")
    args = parser.parse_args()

    missing = [tool for tool in ("xboard", "uci2wb", "Xvfb") if not find_tool(tool)]
    if missing:
        print("SKIPPED: the XBoard match needs " + ", ".join(missing) +
              " (Debian: apt-get install --no-install-recommends xboard uci2wb xvfb)")
        return SKIPPED

    engine = os.path.abspath(args.engine)
    engine_dir = os.path.dirname(engine)  # the default book zem.DAT is found beside it
    workdir = args.workdir or tempfile.mkdtemp(prefix="zem-xboard-")
    workdir = os.path.abspath(workdir)
    os.makedirs(workdir, exist_ok=True)
    pgn = os.path.join(workdir, "match.pgn")
    debug_log = os.path.join(workdir, "xboard-debug.log")
    for stale in (pgn, debug_log):
        if os.path.exists(stale):
            os.remove(stale)

    processes = Processes()
    # A CTest timeout or ^C must still take down everything started here.
    def interrupted(signum, _frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGHUP, interrupted)

    began = time.monotonic()
    try:
        display = start_virtual_display(processes, workdir)
        # A home of its own, so XBoard neither reads nor writes the user's settings.
        env = dict(os.environ, DISPLAY=display, HOME=workdir)
        env["PATH"] = env.get("PATH", "") + os.pathsep + "/usr/games"
        with open(os.path.join(workdir, "xboard.out"), "w") as out:
            xboard = processes.start(
                xboard_command(find_tool("xboard"), engine, engine_dir, pgn, debug_log,
                               args.clock, args.increment),
                cwd=workdir, env=env, stdin=subprocess.DEVNULL, stdout=out,
                stderr=subprocess.STDOUT)
            try:
                status = xboard.wait(timeout=MATCH_DEADLINE_S)
            except subprocess.TimeoutExpired:
                print(f"FAILED: the match did not end within {MATCH_DEADLINE_S} s")
                return 1
    finally:
        processes.end_all()
    elapsed = time.monotonic() - began

    problems = []
    if status != 0:
        problems.append(f"xboard exited with status {status}")
    games = read_games(pgn) if os.path.exists(pgn) else []
    if len(games) != GAMES:
        problems.append(f"{len(games)} games in {pgn}, expected {GAMES}")
    for number, (result, ending, moves) in enumerate(games, 1):
        print(f"game {number}: {result} after {moves} moves: {ending}")
        if result not in ("1-0", "0-1", "1/2-1/2"):
            problems.append(f"game {number} has no result ({result})")
        if FAILED_ENDINGS.search(ending) or not GOOD_ENDINGS.search(ending):
            problems.append(f"game {number} ended badly: {ending!r}")

    endings, faults, go_lines, think, lowest = (
        read_log(debug_log) if os.path.exists(debug_log) else ([], [], [], {}, {}))
    for ending in endings:
        print("  " + ending)
    for line in faults[:10]:
        problems.append("debug log: " + line)
    if not go_lines:
        problems.append("the debug log shows no go command")
    for (game, engine), times in sorted(think.items()):
        print(f"game {game}, {engine} engine: {len(times)} moves, "
              f"mean {sum(times) / len(times):.0f} ms, max {max(times)} ms per move, "
              f"lowest clock {lowest.get((game, engine), 0)} ms")
    orders = sorted({re.sub(r"\d+", "N", line) for line in go_lines})
    print("go lines: " + "; ".join(orders))
    print(f"match time {elapsed:.0f} s; files in {workdir}")

    for problem in problems:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
