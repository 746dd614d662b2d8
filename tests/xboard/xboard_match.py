#!/usr/bin/env python3
"""A two-game XBoard match of ZEM against itself, the way a Linux user plays it.

XBoard (in a virtual X server) runs both sides through the UCI2WB adapter in UCCI mode
("uci2wb -x ENGINE"), or with --protocol uci in its UCI mode ("uci2wb ENGINE", ZEM in UCI mode, both engines
pondering), in match mode for Xiangqi on a fast clock: 20 s and 0.2 s a move. The adapter drops
the fraction, so ZEM spends its clock as if there were no increment; 20 s rather than 10 leave
it seconds in hand when a loaded machine stretches each move's way through the adapter and
XBoard (with 10 s ZEM once lost on time on a fully loaded machine). From XBoard's saved PGN and
its debug log the test checks that every game ended by checkmate, stalemate, repetition or an
adjudication, and never by an illegal move, a crash, a loss on time or a move the adapter could
not pass on, and that the games were played at the engine's default pruning level. It prints
each game's result and termination and the time each side used per move.

UCI2WB 4.1 has a race of its own at black's first move: XBoard sends black's adapter red's move,
the colour command and "go" at once, and the adapter can lose the colour command and apply the
move a second time. Black's engine is then sent the start position without the piece red moved,
red to move, and answers with a red move, which XBoard forfeits. The test recognises that
position in the debug log and plays the match again (up to twice) when it alone spoiled a game.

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
# All attempts together stay below CTest's 300 s; a replay needs about a normal match's time.
TOTAL_DEADLINE_S = 280
REPLAY_NEEDS_S = 150
ATTEMPTS = 3
START_PLACEMENT = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR"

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
# The engine's pruning combo as the adapter read it (the default level), and the level the
# adapter set, in either dialect's words.
PRUNING_DEFAULT = re.compile(r"^# engine said: option (?:name )?pruning type combo.*?\bdefault (\S+)",
                             re.IGNORECASE)
PRUNING_SET = re.compile(r"^# setoption (?:name )?pruning (?:value )?(\S+)\s*$", re.IGNORECASE)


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


# Per protocol: the adapter's mode switch (-x is UCCI; without it the adapter speaks UCI and
# passes moves through unchanged), the engine option that turns the book off, and pondering. ZEM
# announces no ponder option in UCCI; in UCI the engines ponder, so that "go ponder", "ponderhit"
# and "stop" after a missed guess are played through the adapter too.
PROTOCOLS = {
    "ucci": ("-x ", "usebook=0", "-xponder"),
    "uci": ("", "OwnBook=0", "-ponder"),
}


def xboard_command(xboard, engine, engine_dir, pgn, debug_log, clock, increment, protocol):
    # "debug" makes the adapter copy every line it exchanges with the engine into XBoard's
    # debug log (prefixed with "#"), so the log shows the engine dialogue itself.
    mode, no_book, ponder = PROTOCOLS[protocol]
    adapter = f"uci2wb debug {mode}{engine}"
    return [
        xboard, "-noGUI", "-variant", "xiangqi", "-mm", "-mg", str(GAMES),
        "-tc", clock, "-inc", increment, ponder,
        "-fcp", adapter, "-fd", engine_dir, "-scp", adapter, "-sd", engine_dir,
        # No book: the adapter's first-move race (see above) spoils about one game in seven when
        # red's first move comes at once from the book, one in twenty when it is searched.
        "-firstOptions", no_book, "-secondOptions", no_book,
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


def apply_move(placement, move):
    """The FEN placement after moving what stands on the move's from square to its to square
    (nothing, when the square is empty). Ranks run from 9 (first row) down to 0."""
    rows = [[c for ch in row for c in ("." * int(ch) if ch.isdigit() else ch)]
            for row in placement.split("/")]
    from_file, from_rank = ord(move[0]) - ord("a"), int(move[1])
    to_file, to_rank = ord(move[2]) - ord("a"), int(move[3])
    rows[9 - to_rank][to_file] = rows[9 - from_rank][from_file]
    rows[9 - from_rank][from_file] = "."
    return "/".join(re.sub(r"\.+", lambda m: str(len(m.group())), "".join(row)) for row in rows)


def is_repeated_first_move(move, position_text):
    """Whether the adapter's position command is the start position with red's first move made
    twice: the moved piece gone from both squares, red to move, no moves. (The UCI route leaves
    out the FEN's last four fields.)"""
    m = re.match(r"position fen (\S+) w(?: \S+){0,4} moves\s*$", position_text)
    if not m or not re.match(r"[a-i][0-9][a-i][0-9]$", move):
        return False
    once = apply_move(START_PLACEMENT, move)
    return m.group(1) == apply_move(once, move) != once


def read_log(log_path):
    """From XBoard's debug log: the game endings XBoard decided, the lines that show a fault,
    the adapter's go lines, per engine and game the milliseconds of each move and the lowest
    clock it was told before a move, the games whose adapter made red's first move twice, and
    the pruning levels announced as default and set."""
    endings, faults, go_lines = [], [], []
    pruning = {"default": set(), "set": set()}
    think = {}   # (game, engine) -> [ms per move]
    lowest = {}  # (game, engine) -> lowest remaining clock in ms
    repeated = set()  # games in which black's adapter applied red's first move twice
    game = 0
    last_sent = {}
    # (engine, move) of the game's first usermove while its adapter's position line is awaited;
    # False once that line was seen.
    first_move = None
    line_re = re.compile(r"^(\d+) ([<>])(first |second): ?(.*)$")
    with open(log_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("New game ("):
                game += 1
                last_sent.clear()
                first_move = None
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
                # XBoard writes the word and the move apart; its log shows both on one line.
                move = re.match(r"usermove (?:\d+ >\S+ *: )?(\S+)$", text)
                if move and game > 0 and first_move is None:
                    first_move = (engine, move.group(1))
                continue
            if FAULT_LINES.search(text):
                faults.append(line)
            if text.startswith("# go "):
                go_lines.append(text[2:])
            for kind, pattern in (("default", PRUNING_DEFAULT), ("set", PRUNING_SET)):
                level = pattern.match(text)
                if level:
                    pruning[kind].add(level.group(1).lower())
            if first_move and first_move[0] == engine and text.startswith("# position "):
                if is_repeated_first_move(first_move[1], text[2:]):
                    repeated.add(game)
                first_move = False
            if re.match(r"move \S+$", text) and engine in last_sent and game > 0:
                think.setdefault(key, []).append(stamp - last_sent[engine])
    return endings, faults, go_lines, think, lowest, repeated, pruning


def play_match(engine, workdir, clock, increment, deadline_s, protocol):
    """Plays one match with its files in workdir and checks it. Returns the problems found and
    the games that only the adapter's repeated first move spoiled."""
    os.makedirs(workdir, exist_ok=True)
    pgn = os.path.join(workdir, "match.pgn")
    debug_log = os.path.join(workdir, "xboard-debug.log")
    for stale in (pgn, debug_log):
        if os.path.exists(stale):
            os.remove(stale)

    processes = Processes()
    began = time.monotonic()
    try:
        display = start_virtual_display(processes, workdir)
        # A home of its own, so XBoard neither reads nor writes the user's settings.
        env = dict(os.environ, DISPLAY=display, HOME=workdir)
        env["PATH"] = env.get("PATH", "") + os.pathsep + "/usr/games"
        with open(os.path.join(workdir, "xboard.out"), "w") as out:
            xboard = processes.start(
                xboard_command(find_tool("xboard"), engine, os.path.dirname(engine), pgn,
                               debug_log, clock, increment, protocol),
                cwd=workdir, env=env, stdin=subprocess.DEVNULL, stdout=out,
                stderr=subprocess.STDOUT)
            try:
                status = xboard.wait(timeout=deadline_s)
            except subprocess.TimeoutExpired:
                return [f"the match did not end within {deadline_s:.0f} s"], []
    finally:
        processes.end_all()
    elapsed = time.monotonic() - began

    endings, faults, go_lines, think, lowest, repeated, pruning = (
        read_log(debug_log) if os.path.exists(debug_log)
        else ([], [], [], {}, {}, set(), {"default": set(), "set": set()}))
    problems, spoiled = [], []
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
            if number in repeated and re.search(r"invalid move", ending, re.IGNORECASE):
                spoiled.append(number)
            else:
                problems.append(f"game {number} ended badly: {ending!r}")
    for number in spoiled:
        print(f"  game {number}: UCI2WB applied red's first move twice and sent black's engine "
              "the start position without that piece, red to move")

    for ending in endings:
        print("  " + ending)
    for line in faults[:10]:
        problems.append("debug log: " + line)
    if not go_lines:
        problems.append("the debug log shows no go command")
    # The games are played at the engine's default level: an adapter that loses the combo's
    # default would set another level at every start.
    if len(pruning["default"]) != 1:
        problems.append(f"the debug log shows no single default pruning level: {sorted(pruning['default'])}")
    elif pruning["set"] - pruning["default"]:
        problems.append(f"the adapter set pruning {sorted(pruning['set'])}, the default is "
                        f"{sorted(pruning['default'])[0]}")
    print(f"pruning: default {sorted(pruning['default'])}, set {sorted(pruning['set'])}")
    for (game, engine_name), times in sorted(think.items()):
        print(f"game {game}, {engine_name} engine: {len(times)} moves, "
              f"mean {sum(times) / len(times):.0f} ms, max {max(times)} ms per move, "
              f"lowest clock {lowest.get((game, engine_name), 0)} ms")
    orders = sorted({re.sub(r"\d+", "N", line) for line in go_lines})
    print("go lines: " + "; ".join(orders))
    print(f"match time {elapsed:.0f} s; files in {workdir}")
    return problems, spoiled


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True, help="path of the zem binary")
    parser.add_argument("--workdir", help="where the PGN and logs are kept (default: a temp dir)")
    parser.add_argument("--clock", default="0:20", help="XBoard -tc")
    parser.add_argument("--increment", default="0.2", help="XBoard -inc, seconds")
    parser.add_argument("--protocol", default="ucci", choices=sorted(PROTOCOLS),
                        help="the engine's protocol behind the adapter")
    args = parser.parse_args()

    missing = [tool for tool in ("xboard", "uci2wb", "Xvfb") if not find_tool(tool)]
    if missing:
        print("SKIPPED: the XBoard match needs " + ", ".join(missing) +
              " (Debian: apt-get install --no-install-recommends xboard uci2wb xvfb)")
        return SKIPPED

    # The default book zem.DAT is found beside the engine, where it is started.
    engine = os.path.abspath(args.engine)
    workdir = os.path.abspath(args.workdir or tempfile.mkdtemp(prefix="zem-xboard-"))
    replay_dirs = [os.path.join(workdir, f"replay{n}") for n in range(1, ATTEMPTS)]
    for stale in replay_dirs:
        shutil.rmtree(stale, ignore_errors=True)

    # A CTest timeout or ^C must still take down everything started here.
    def interrupted(signum, _frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGHUP, interrupted)

    began = time.monotonic()
    for attempt in range(1, ATTEMPTS + 1):
        attempt_dir = workdir if attempt == 1 else replay_dirs[attempt - 2]
        left = TOTAL_DEADLINE_S - (time.monotonic() - began)
        problems, spoiled = play_match(engine, attempt_dir, args.clock, args.increment,
                                       min(MATCH_DEADLINE_S, left), args.protocol)
        for problem in problems:
            print("FAILED: " + problem)
        if problems:
            return 1
        if not spoiled:
            return 0
        left = TOTAL_DEADLINE_S - (time.monotonic() - began)
        if attempt == ATTEMPTS or left < REPLAY_NEEDS_S:
            break
        print("the adapter spoiled a game; the match is played again")
    print("FAILED: UCI2WB applied red's first move twice in every match played (last: game "
          f"{', '.join(map(str, spoiled))})")
    return 1


if __name__ == "__main__":
    sys.exit(main())
