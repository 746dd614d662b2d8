#!/usr/bin/env python3
"""The browser GUI in headless Chromium against a real `zemtool gui` with ZEM.

Each case starts its own server and browser, drives the page as a player does (clicks, drags,
the FEN box, the PGN box, the settings) and checks what the page shows. Screenshots of the
board after a few moves and of the analysis view are saved in --shots.

Exit status: 0 passed, 1 failed, 77 skipped (Chromium, its driver or Selenium missing).
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.request

SKIPPED = 77
CHROMIUM_CANDIDATES = ["chromium", "chromium-browser", "google-chrome"]
DRIVER_CANDIDATES = ["chromedriver", "chromium-driver"]
START_FEN = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1"
# Chinese move names in either script: piece or place, file or piece, direction, file or steps.
PIECES = "车马炮兵卒仕士相象帅将俥傌帥車馬砲將"
CHINESE_NAME = re.compile(rf"^[前中后後一二三四五{PIECES}][一二三四五六七八九１２３４５６７８９{PIECES}][进進退平][一二三四五六七八九１２３４５６７８９]$")

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError:
    webdriver = None


def find_tool(names):
    for name in names:
        path = shutil.which(name) or (os.path.exists(f"/usr/bin/{name}") and f"/usr/bin/{name}")
        if path:
            return path
    return None


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


class Gui:
    """One `zemtool gui` process with ZEM, and one headless Chromium on its page."""

    def __init__(self, args, workdir, size=(1300, 1000), engine=None, port=None):
        self.args = args
        self.workdir = workdir
        # Each case keeps its games in a library of its own.
        self.library = os.path.join(workdir, f"games-{time.monotonic_ns()}.sqlite")
        self.engine = engine or args.engine
        self.port = port
        self.start_server()
        options = Options()
        options.binary_location = args.chromium
        for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--disable-crash-reporter",
                         "--disable-breakpad", f"--window-size={size[0]},{size[1]}",
                         f"--user-data-dir={tempfile.mkdtemp(dir=workdir)}"]:
            options.add_argument(argument)
        # Chromium refuses to start as root with its sandbox.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        try:
            self.driver = webdriver.Chrome(service=Service(args.driver), options=options)
        except Exception:
            self.stop_server()
            raise
        self.driver.set_script_timeout(30)
        self.open_page(self.url)

    def start_server(self):
        command = [self.args.zemtool, "gui", "--db", self.library, "--engine", f"cmd={self.engine}", "proto=uci", "name=ZEM"]
        if self.port:
            command += ["--port", str(self.port)]
        self.server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        found = re.search(r"(http://\S+)", line)
        if not found:
            self.server.kill()
            raise Failure(f"zemtool gui printed no address: {line!r} {self.server.stderr.read()}")
        self.url = found.group(1)
        self.base = self.url.split("/?")[0]
        self.token = self.url.split("token=")[1]
        self.port = int(self.base.rsplit(":", 1)[1])

    def open_page(self, url):
        self.driver.get(url)
        wait_for(lambda: self.driver.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "yes", 20,
                 "the page to open its game")
        wait_for(lambda: self.driver.execute_script("return document.querySelectorAll('#pieces .piece').length") > 0, 10,
                 "the pieces")

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.stop_server()

    def stop_server(self):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    # ---- Reading the page ----

    def pieces(self):
        return dict(self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#pieces .piece')).map(g => [g.dataset.square, g.dataset.piece]);"))

    def piece_transform(self, square):
        return self.driver.execute_script(
            f"const g = document.querySelector('#pieces .piece[data-square=\"{square}\"]'); return g && g.getAttribute('transform');")

    def move_cells(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#moves .move:not(.start)")

    def move_list(self):
        """(Chinese name, coordinates) of every move in the list, read in one go: the list is redrawn on every change."""
        return [tuple(pair) for pair in self.driver.execute_script("""
          return Array.from(document.querySelectorAll('#moves .move:not(.start)')).map(c =>
            [c.querySelector('.name').textContent, c.querySelector('.coord').textContent]);""")]

    def fetch(self, method, path, body=None):
        """A request from the page itself, with its token and session: (status, reply)."""
        script = """
          const [method, path, body, done] = arguments;
          const token = document.querySelector('meta[name="zem-token"]').content;
          const session = document.body.dataset.session;
          const url = path + (path.includes('?') ? '&' : '?') + 'session=' + session;
          const options = {method, headers: {'X-Zem-Token': token}};
          if (body !== null) { options.body = body; options.headers['Content-Type'] = 'application/json'; }
          fetch(url, options).then(async r => done([r.status, await r.text()])).catch(e => done([0, String(e)]));
        """
        status, text = self.driver.execute_async_script(script, method, path, body)
        try:
            return status, json.loads(text)
        except ValueError:
            return status, text

    def state(self):
        status, reply = self.fetch("GET", "/api/state")
        check(status == 200, f"state request failed: {status} {reply}")
        return reply["state"]

    def analysis_lines(self):
        """The analysis lines the page shows, read in one go: the list is redrawn as the engine thinks."""
        return self.driver.execute_script("""
          return Array.from(document.querySelectorAll('#analysis .line')).map(l => ({
            depth: Number(l.dataset.depth), score: Number(l.dataset.score), moves: l.dataset.moves.split(' '),
            names: Array.from(l.querySelectorAll('.pv .name')).map(n => n.textContent)}));""")

    def message(self, where=None):
        """The text of the messages shown (of one panel's, or of all)."""
        return self.driver.execute_script("""
          const where = arguments[0];
          return Array.from(document.querySelectorAll(where ? '#message-' + where : '.message'))
            .filter(m => !m.hidden).map(m => m.querySelector('.text').textContent).join(' | ');""", where)

    # ---- Acting on the page ----

    def click(self, square):
        self.driver.find_element(By.CSS_SELECTOR, f'#hits .hit[data-square="{square}"]').click()

    def drag(self, origin, target):
        source = self.driver.find_element(By.CSS_SELECTOR, f'#hits .hit[data-square="{origin}"]')
        destination = self.driver.find_element(By.CSS_SELECTOR, f'#hits .hit[data-square="{target}"]')
        ActionChains(self.driver).click_and_hold(source).move_by_offset(5, 5).move_to_element(destination) \
            .release(destination).perform()

    def play(self, move):
        """Clicks the two points of a move and waits for the server to take it."""
        count = len(self.state()["moves"])
        self.click(move[:2])
        self.click(move[2:])
        wait_for(lambda: len(self.state()["moves"]) > count, 10, f"the move {move} to be played")

    def choose(self, select_id, value):
        Select(self.driver.find_element(By.ID, select_id)).select_by_value(value)

    def type_into(self, element_id, text):
        element = self.driver.find_element(By.ID, element_id)
        element.clear()
        if len(text) > 2000:
            # Typing tens of kilobytes key by key takes minutes; the page sees the same value.
            self.driver.execute_script("arguments[0].value = arguments[1];", element, text)
        else:
            element.send_keys(text)
        element.send_keys(Keys.TAB)

    def set_mode(self, mode):
        self.choose("mode", mode)
        wait_for(lambda: self.state()["settings"]["mode"] == mode, 10, f"mode {mode}")

    def set_fen(self, fen):
        self.type_into("fen-input", fen)
        self.driver.find_element(By.ID, "fen-set").click()

    def resize(self, width, height):
        """The viewport's size, whatever the window's frame takes."""
        self.driver.set_window_size(width, height)
        inner = self.driver.execute_script("return [window.innerWidth, window.innerHeight];")
        self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])

    def rect(self, element_id):
        return self.driver.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return {top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height};", element_id)

    def screenshot(self, name):
        os.makedirs(self.args.shots, exist_ok=True)
        path = os.path.join(self.args.shots, name)
        self.driver.save_screenshot(path)
        print(f"screenshot: {path}")


def board_of(fen):
    """The pieces of a FEN as the page names them: {"a0": "R", ...}."""
    pieces = {}
    for index, row in enumerate(fen.split()[0].split("/")):
        rank = 9 - index
        file = 0
        for c in row:
            if c.isdigit():
                file += int(c)
            else:
                pieces["abcdefghi"[file] + str(rank)] = c
                file += 1
    return pieces


# ---- The cases ----

def case_play(gui):
    """The start position, a move by two clicks, the engine's answer in its time, both moves named."""
    check(len(gui.pieces()) == 32, f"the start position shows {len(gui.pieces())} pieces")
    check(gui.pieces() == board_of(START_FEN), "the start position's pieces stand wrong")
    # The strength level comes from the engine's announced Pruning combo.
    level = gui.driver.find_element(By.CSS_SELECTOR, '#levels select[data-option="Pruning"]')
    Select(level).select_by_value("medium")
    wait_for(lambda: gui.state()["settings"]["levels"].get("Pruning") == "medium", 10, "the Pruning level")
    gui.type_into("limit-seconds", "0.3")
    wait_for(lambda: gui.state()["settings"]["limit"]["ms"] == 300, 10, "a move time of 0.3 s")
    started = time.monotonic()
    gui.click("h2")
    targets = gui.driver.find_elements(By.CSS_SELECTOR, "#targets .target")
    check(len(targets) == 12, f"the cannon on h2 shows {len(targets)} targets, not 12")
    gui.click("e2")
    wait_for(lambda: len(gui.move_list()) == 2, 15, "the engine's answer in the move list")
    elapsed = time.monotonic() - started
    # The engine thinks 0.3 s; the rest is the page, the server and a loaded machine.
    check(elapsed < 8, f"the engine answered after {elapsed:.1f} s")
    moves = gui.move_list()
    check(moves[0] == ("炮二平五", "h2e2"), f"red's move shows as {moves[0]}")
    check(CHINESE_NAME.match(moves[1][0]), f"black's move shows as {moves[1]}")
    state = gui.state()
    check(gui.pieces() == board_of(state["fen"]), "the board does not show the position after the engine's move")
    last = gui.driver.execute_script("return Array.from(document.querySelectorAll('#marks .last-move')).map(m => m.dataset.square);")
    check(set(last) == {moves[1][1][:2], moves[1][1][2:]},
          "the engine's move is not marked")
    for preferred in [["h0g2", "b0c2", "i0i1"], ["i0h0", "b0c2", "a0a1", "c3c4"]]:
        legal = gui.state()["legal"]
        move = next((m for m in preferred if m in legal), legal[0])
        count = len(gui.move_list())
        gui.play(move)
        wait_for(lambda: len(gui.move_list()) == count + 2, 15, "the engine's next answer")
    check(all(CHINESE_NAME.match(name) for name, _ in gui.move_list()), f"move names {gui.move_list()}")
    gui.screenshot("board_after_moves.png")
    # Stepping back through the list shows the earlier position.
    gui.move_cells()[0].click()
    wait_for(lambda: gui.state()["cursor"] == 1, 10, "the cursor on the first move")
    wait_for(lambda: gui.pieces() == board_of(gui.state()["moves"][0]["fen"]), 10, "the board after the first move")
    gui.driver.find_element(By.ID, "takeback").click()
    wait_for(lambda: len(gui.state()["moves"]) == 0, 10, "the take-back")


def case_black(gui):
    """Playing black: the board turns round, the engine opens, the player's black move is named in black's digits."""
    gui.type_into("limit-seconds", "0.3")
    wait_for(lambda: gui.state()["settings"]["limit"]["ms"] == 300, 10, "a move time of 0.3 s")
    gui.choose("player-side", "black")
    wait_for(lambda: len(gui.move_list()) == 1, 15, "the engine's first move as red")
    y = gui.driver.execute_script("""
      const y = (s) => Number(document.querySelector(`#hits .hit[data-square="${s}"]`).getAttribute('cy'));
      return [y('a0'), y('a9')];""")
    check(y[0] < y[1], "the board did not turn round for black")
    legal = gui.state()["legal"]
    move = next((m for m in ["h9g7", "b9c7", "h7e7", "c6c5"] if m in legal), legal[0])
    gui.play(move)
    wait_for(lambda: len(gui.move_list()) == 3, 15, "the engine's answer")
    names = [name for name, _ in gui.move_list()]
    check(all(CHINESE_NAME.match(n) for n in names), f"move names {names}")
    check(re.search(r"[１２３４５６７８９]", names[1]) and not re.search(r"[１２３４５６７８９]", names[0]),
          f"black's move {names[1]} or red's {names[0]} is not in its side's numerals")


def case_illegal(gui):
    """A click on a point the piece cannot reach, or a drag there, is refused and the piece returns."""
    gui.click("h2")
    gui.click("g4")
    wait_for(lambda: "not a legal move" in gui.message(), 5, "the refusal")
    check(gui.pieces().get("h2") == "C", "the cannon left h2")
    check(len(gui.move_list()) == 0, "an illegal move reached the move list")
    home = gui.piece_transform("h0")
    gui.drag("h0", "e5")
    wait_for(lambda: "not a legal move" in gui.message(), 5, "the refusal of the drag")
    check(gui.pieces().get("h0") == "N" and gui.piece_transform("h0") == home, "the dragged knight did not return")
    status, reply = gui.fetch("POST", "/api/move", json.dumps({"move": "h0h5"}))
    check(status == 400 and "illegal" in reply.get("error", ""), f"the server took h0h5: {status} {reply}")
    gui.set_mode("free")
    gui.drag("h0", "g2")
    wait_for(lambda: gui.move_list() == [("傌二進三", "h0g2")], 10, "the dragged knight's move")


def case_fen(gui):
    """A pasted FEN sets the board; a bad one is refused with a message and the game goes on."""
    fen = "2bak4/4a4/4b4/p1N1p4/2p3p2/4P4/P1P3P1c/4B4/3KA4/2BA5 w - - 0 1"
    gui.set_mode("free")
    gui.set_fen(fen)
    wait_for(lambda: gui.pieces() == board_of(fen), 10, "the FEN's position on the board")
    gui.set_fen("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKAKNR w - - 0 1")
    wait_for(lambda: "cannot" in gui.message(), 5, "the bad FEN's error")
    check(gui.pieces() == board_of(fen), "a bad FEN changed the board")
    gui.play("c6d8")
    check(gui.state()["moves"][0]["name"] == "马七进六", "the move after the bad FEN")


def case_pgn(gui):
    """A PGN exported and imported again gives the same game."""
    gui.set_mode("free")
    for move in ["h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7"]:
        gui.play(move)
    before = gui.move_list()
    gui.driver.find_element(By.ID, "pgn-export").click()
    wait_for(lambda: "H2-E2" in gui.driver.find_element(By.ID, "pgn-text").get_attribute("value"), 10, "the PGN")
    pgn = gui.driver.find_element(By.ID, "pgn-text").get_attribute("value")
    check('[Event "zemtool gui"]' in pgn and "1. H2-E2" in pgn, f"the exported PGN: {pgn}")
    gui.driver.find_element(By.ID, "new-game").click()
    wait_for(lambda: len(gui.move_list()) == 0, 10, "the new game")
    gui.driver.find_element(By.ID, "pgn-import").click()
    wait_for(lambda: gui.move_list() == before, 10, "the imported game")
    check(gui.pieces() == board_of(gui.state()["fen"]), "the imported game's board")


def legal_in_a_fresh_game(gui, fen, moves):
    """Whether the moves are legal one after the other, asked of the server's referee in a game of its own."""
    script = """
      const [fen, moves, done] = arguments;
      const token = document.querySelector('meta[name="zem-token"]').content;
      const post = (path, body) => fetch(path, {method: 'POST', headers: {'X-Zem-Token': token,
          'Content-Type': 'application/json'}, body: JSON.stringify(body)}).then(r => r.json().then(j => [r.status, j]));
      (async () => {
        const [, created] = await post('/api/session', {});
        const id = created.session;
        await post('/api/settings?session=' + id, {mode: 'free'});
        let ok = (await post('/api/new?session=' + id, {fen}))[0] === 200;
        for (const move of moves) ok = ok && (await post('/api/move?session=' + id, {move}))[0] === 200;
        await post('/api/close?session=' + id, {});
        done(ok);
      })().catch(e => done(String(e)));
    """
    return gui.driver.execute_async_script(script, fen, moves) is True


def case_analysis(gui):
    """Analysis with three lines: legal moves, scores in order, the best move as an arrow, live."""
    gui.set_mode("analyse")
    gui.choose("multipv", "3")
    wait_for(lambda: gui.state()["settings"]["multiPv"] == 3, 10, "three lines")

    def settled():
        read = gui.analysis_lines()
        # Lines of one iteration arrive together; wait for three of the same depth.
        if len(read) != 3 or len({r["depth"] for r in read}) != 1 or read[0]["depth"] < 6:
            return None
        return read

    lines = wait_for(settled, 30, "three analysis lines of one depth")
    scores = [line["score"] for line in lines]
    check(scores == sorted(scores, reverse=True), f"the lines' scores are out of order: {scores}")
    check(len({line["moves"][0] for line in lines}) == 3, "two lines start with the same move")
    for line in lines:
        check(len(line["moves"]) >= 2, f"a short line {line}")
        check(legal_in_a_fresh_game(gui, START_FEN, line["moves"]), f"the line {line['moves']} is not legal")
    check(all(CHINESE_NAME.match(name) for line in lines for name in line["names"]),
          "the lines' moves are not in Chinese notation")
    # The arrow and the lines are read at one moment: both change as the engine thinks.
    wait_for(lambda: gui.driver.execute_script("""
        const arrow = document.querySelector('#arrows .arrow');
        const best = document.querySelector('#analysis .line');
        return arrow && best && arrow.dataset.move === best.dataset.moves.split(' ')[0];"""),
             10, "the best line's first move as an arrow")
    # Live: the depth grows while the page stays open.
    first_depth = lines[0]["depth"]
    wait_for(lambda: (gui.analysis_lines() or [{"depth": 0}])[0]["depth"] > first_depth, 30, "the analysis to go deeper")
    gui.screenshot("analysis.png")
    # A move in analysis mode moves the analysis on, and the graph has the scores.
    gui.play("h2e2")
    wait_for(lambda: gui.state()["moves"][0].get("score") is not None or
             gui.state().get("startScore") is not None, 20, "scores for the graph")
    check(int(gui.driver.find_element(By.ID, "graph").get_attribute("data-points")) >= 1, "an empty graph")


def case_checkmate(gui):
    """A checkmate ends the game with the ruling shown, and the board takes no more moves."""
    gui.set_mode("free")
    gui.set_fen("3k5/R8/9/9/9/9/9/9/9/1R2K4 w - - 0 1")
    wait_for(lambda: gui.pieces().get("b0") == "R", 10, "the position")
    gui.play("b0b9")
    ruling = wait_for(lambda: gui.driver.find_element(By.ID, "ruling").text, 10, "the ruling")
    check("Red wins" in ruling and "checkmate" in ruling, f"the ruling reads {ruling!r}")
    check(gui.state()["legal"] == [], "moves are still offered after the mate")


def case_perpetual(gui):
    """A perpetual check is ruled as the match runner's referee rules it: the checking side loses."""
    gui.set_mode("free")
    gui.set_fen("3k5/9/9/9/R8/9/9/9/9/5K3 w - - 0 1")
    wait_for(lambda: gui.pieces().get("a5") == "R", 10, "the position")
    cycle = ["d5e5", "e9d9", "e5d5", "d9e9"]
    gui.play("a5d5")
    gui.play("d9e9")
    for ply in range(16):
        if gui.driver.find_element(By.ID, "ruling").is_displayed():
            break
        gui.play(cycle[ply % 4])
    ruling = gui.driver.find_element(By.ID, "ruling").text
    check("Black wins" in ruling and "perpetual check" in ruling, f"the ruling reads {ruling!r}")
    check(gui.state()["ruling"] == {"outcome": "black", "reason": "perpetual check"}, "the server's ruling")


def case_refusals(gui):
    """No token or a foreign Origin is refused; an oversized message gets a clear error and the game goes on."""
    def status_of(url, headers=None, data=None):
        request = urllib.request.Request(url, data=data, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status
        except urllib.error.HTTPError as error:
            return error.code

    check(status_of(gui.base + "/") == 403, "the page without the token")
    check(status_of(gui.base + "/app.js") == 403, "a script without the token")
    check(status_of(gui.base + "/?token=" + "0" * len(gui.token)) == 403, "the page with a wrong token")
    check(status_of(gui.base + "/api/session?token=" + gui.token, {"Origin": "http://evil.example"}, b"{}") == 403,
          "a request from a foreign Origin")
    # A page of another origin in the browser itself cannot read or drive the game.
    gui.driver.get("data:text/html,<title>other</title>")
    result = gui.driver.execute_async_script("""
      const [url, done] = arguments;
      fetch(url, {method: 'POST', body: '{}'}).then(r => done(r.status)).catch(e => done('blocked'));
    """, gui.base + "/api/session?token=" + gui.token)
    check(result in ("blocked", 403), f"a foreign page's request got {result}")
    gui.driver.get(gui.url)
    wait_for(lambda: gui.driver.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "yes", 20, "the page")
    gui.type_into("pgn-text", "x" * 70000)
    gui.driver.find_element(By.ID, "pgn-import").click()
    wait_for(lambda: "larger than the server takes" in gui.message(), 10, "the oversized message's error")
    gui.set_mode("free")
    gui.play("h2e2")


CASES = {
    "play": case_play,
    "black": case_black,
    "illegal": case_illegal,
    "fen": case_fen,
    "pgn": case_pgn,
    "analysis": case_analysis,
    "checkmate": case_checkmate,
    "perpetual": case_perpetual,
    "refusals": case_refusals,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--shots", required=True, help="directory for the screenshots")
    parser.add_argument("--case", action="append", choices=sorted(CASES), help="run only these cases")
    args = parser.parse_args()

    if webdriver is None:
        print("SKIPPED: python3-selenium is not installed for this Python", sys.executable)
        return SKIPPED
    args.chromium = find_tool(CHROMIUM_CANDIDATES)
    args.driver = find_tool(DRIVER_CANDIDATES)
    if not args.chromium or not args.driver:
        print("SKIPPED: Chromium or its driver is not installed (Debian: chromium, chromium-driver)")
        return SKIPPED

    failed = []
    workdir = tempfile.mkdtemp(prefix="zem-gui-browser-")
    try:
        for name in args.case or sorted(CASES):
            started = time.monotonic()
            gui = None
            try:
                gui = Gui(args, workdir)
                CASES[name](gui)
                print(f"ok {name} ({time.monotonic() - started:.1f} s)")
            except Exception as error:
                failed.append(name)
                print(f"FAILED {name}: {error}")
                if not isinstance(error, Failure):
                    traceback.print_exc()
                if gui is not None:
                    try:
                        gui.screenshot(f"failed_{name}.png")
                    except Exception:
                        pass
            finally:
                if gui is not None:
                    gui.close()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
