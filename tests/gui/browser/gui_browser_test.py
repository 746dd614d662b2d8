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


# A wait's bound only ends a hang: on a machine busy with the other tests (a CI run starts a
# browser per core) a page may take several times its usual time, so each bound is stretched.
WAIT_MARGIN = 3


def wait_for(predicate, timeout, what):
    timeout *= WAIT_MARGIN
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
        self.resize(*size)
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
        # The page refills the box with the board's FEN when a search of the game ends, which may
        # fall while the text is typed: type again until the box holds the text alone.
        box = self.driver.find_element(By.ID, "fen-input")
        for _ in range(5):
            self.type_into("fen-input", fen)
            if box.get_attribute("value") == fen:
                break
        self.driver.find_element(By.ID, "fen-set").click()

    def resize(self, width, height):
        """The viewport's size exactly, also below the least width of a window, as on a phone."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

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
    # The level in words, then the engine's own settings, folded under "Engine settings".
    gui.choose("level", "3")
    wait_for(lambda: gui.state()["settings"]["level"] == 3, 10, "level 3")
    gui.choose("level", "10")
    wait_for(lambda: gui.state()["settings"]["level"] == 10, 10, "level 10")
    gui.driver.find_element(By.CSS_SELECTOR, "#engine-settings summary").click()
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
    # The box keeps the refused FEN for the player to mend; "Current FEN" puts the board's FEN there,
    # with its counters: one ply without a capture, still move 1.
    gui.driver.find_element(By.ID, "fen-copy").click()
    wait_for(lambda: gui.driver.find_element(By.ID, "fen-input").get_attribute("value").endswith(" b - - 1 1"), 5,
             "the FEN's counters in the box")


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
    served = gui.state()["ruling"]
    check({k: served.get(k) for k in ("outcome", "reason")} == {"outcome": "black", "reason": "perpetual check"},
          "the server's ruling")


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


# The scripted engine beside this folder: a mate in 3 for red from the start position, +25 for
# black after the central cannon, and a late answer to "stop".
SCRIPTED_ENGINE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripted_engine.sh")


def analysis_texts(gui):
    return gui.driver.execute_script(
        "return Array.from(document.querySelectorAll('#analysis .line .score')).map(s => s.textContent);")


def case_resume(gui):
    """A reload, a second tab, a closed tab and a killed server all find the game as it was."""
    gui.set_mode("free")
    for move in ["h2e2", "h9g7", "h0g2"]:
        gui.play(move)
    before = gui.move_list()
    game = gui.state()["game"]["id"]
    check(f"#game={game}" in gui.driver.current_url, f"the address does not name the game: {gui.driver.current_url}")
    session = gui.driver.execute_script("return document.body.dataset.session;")
    gui.driver.refresh()
    gui.open_page(gui.driver.current_url)
    check(gui.move_list() == before, f"after a reload the moves are {gui.move_list()}")
    first = gui.driver.current_window_handle
    gui.driver.switch_to.new_window("tab")
    gui.open_page(gui.url + f"#game={game}")
    check(gui.driver.execute_script("return document.body.dataset.session;") == session, "the second tab has a game of its own")
    gui.play("i9h9")
    gui.driver.switch_to.window(first)
    wait_for(lambda: len(gui.move_list()) == 4, 10, "the second tab's move on the first")
    gui.screenshot("resume_two_tabs.png")
    # Both pages closed, then the server killed.
    second = [handle for handle in gui.driver.window_handles if handle != first][0]
    gui.driver.switch_to.window(second)
    gui.driver.close()
    gui.driver.switch_to.window(first)
    gui.driver.get("about:blank")
    gui.server.kill()
    gui.server.wait()
    gui.start_server()
    gui.open_page(gui.url)
    moves = [coord for _, coord in gui.move_list()]
    check(moves == ["h2e2", "h9g7", "h0g2", "i9h9"], f"after the server was killed and started again: {moves}")
    check(gui.state()["game"]["id"] == game, "the restarted server took up another game")
    gui.screenshot("resume_after_restart.png")


def case_clock(gui):
    """The flag falls at 0 by itself: the result shows, no move is added, the clock stands at 0:00."""
    gui.choose("limit-kind", "clock")
    gui.type_into("limit-base", "0.03")
    gui.type_into("limit-inc", "0")
    wait_for(lambda: gui.state()["settings"]["limit"] == {**gui.state()["settings"]["limit"], "kind": "clock", "base": 1800, "inc": 0},
             10, "a clock of 1.8 s")
    ruling = wait_for(lambda: gui.driver.find_element(By.ID, "ruling").is_displayed() and
                      gui.driver.find_element(By.ID, "ruling-text").text, 10, "the flag")
    check("Black wins" in ruling and "on time" in ruling, f"the ruling reads {ruling!r}")
    check(gui.move_list() == [], "a move was added")
    clock = gui.driver.find_element(By.CSS_SELECTOR, '.player[data-side="red"] .clock')
    check(clock.text == "0:00" and "running" not in clock.get_attribute("class"), f"red's clock shows {clock.text!r}")
    gui.click("h2")
    gui.click("e2")
    time.sleep(0.5)
    check(gui.move_list() == [] and gui.state()["moves"] == [], "a move after the flag was taken")
    gui.screenshot("clock_flag.png")


def case_stale(gui):
    """No engine line outlives its position: not after a FEN, a new game or a take-back during the think."""
    gui.set_mode("analyse")
    wait_for(lambda: analysis_texts(gui) == ["+M3"], 10, "the mate in 3 on the start position")
    gui.screenshot("analysis_mate.png")
    gui.set_fen("3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1")
    wait_for(lambda: gui.pieces().get("e0") == "K", 5, "the FEN's position")
    check(analysis_texts(gui) == [], f"after the FEN the panel shows {analysis_texts(gui)}")
    gui.driver.find_element(By.ID, "new-game").click()
    wait_for(lambda: analysis_texts(gui) == ["+M3"], 10, "the lines of the new game")
    gui.set_mode("play")
    gui.type_into("limit-seconds", "30")
    gui.play("h2e2")
    # Black's engine thinks and says +25 for itself: red's view is -0.25.
    wait_for(lambda: analysis_texts(gui) == ["-0.25"], 10, "the engine's line in red's view")
    gui.driver.find_element(By.ID, "takeback").click()
    wait_for(lambda: gui.state()["moves"] == [], 5, "the take-back")
    check(analysis_texts(gui) == [], f"after the take-back the panel shows {analysis_texts(gui)}")


case_stale.scripted = True


def case_phone(gui):
    """At 400x800 nothing scrolls when a move is played, and the lines sit just below the board."""
    check(gui.driver.execute_script("return window.scrollY;") == 0, "the page loads scrolled")
    gui.set_mode("free")
    # Selenium scrolled to the mode's field; the player is back at the board.
    gui.driver.execute_script("window.scrollTo(0, 0);")
    board_top = gui.rect("board")["top"]
    for move in ["h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "h0h6", "b7a7"]:
        gui.play(move)
        check(gui.driver.execute_script("return window.scrollY;") == 0 and abs(gui.rect("board")["top"] - board_top) < 1,
              f"the board moved to {gui.rect('board')['top']} after {move}")
    board = gui.rect("board-area")
    check(board["right"] <= 400, f"the board is {board['width']} px wide at 400")
    width = gui.driver.execute_script("return document.documentElement.scrollWidth;")
    check(width <= 400, f"the page is {width} px wide at 400: it scrolls sideways")
    check(gui.rect("analysis-panel")["top"] - board["bottom"] < 60, "the analysis is far below the board")
    gui.screenshot("layout_400x800.png")
    gui.set_mode("analyse")
    gui.choose("multipv", "3")
    wait_for(lambda: len(gui.analysis_lines()) == 3 and min(len(l["names"]) for l in gui.analysis_lines()) >= 4, 30,
             "three long lines")
    broken = gui.driver.execute_script(
        "return Array.from(document.querySelectorAll('#analysis .pv .name')).filter(n => n.getClientRects().length > 1).length;")
    check(broken == 0, f"{broken} move names break across lines")
    gui.screenshot("analysis_400x800.png")
    gui.set_mode("free")
    # The panel shrinks as the lines go: the FEN box's place is known once it has.
    wait_for(lambda: gui.analysis_lines() == [], 10, "the lines to go")
    gui.set_fen("3k5/R8/9/9/9/9/9/9/9/1R2K4 w - - 0 1")
    wait_for(lambda: gui.pieces().get("b0") == "R", 10, "the position")
    gui.play("b0b9")
    ruling = wait_for(lambda: gui.driver.find_element(By.ID, "ruling").is_displayed() and gui.rect("ruling"), 10, "the result")
    check(0 <= ruling["top"] and ruling["bottom"] <= 800, f"the result is outside the viewport at 400x800: {ruling}")
    gui.screenshot("result_400x800.png")


case_phone.size = (400, 800)


def case_layouts(gui):
    """The board with its players and buttons fits at 1024x600; the result shows in the viewport at 1280x800."""
    for width, height in [(1024, 600), (1920, 1080), (1280, 800)]:
        gui.resize(width, height)
        time.sleep(0.3)
        area = gui.rect("board-area")
        check(area["bottom"] <= height and area["right"] <= width, f"the board does not fit at {width}x{height}: {area}")
        gui.screenshot(f"layout_{width}x{height}.png")
    gui.set_mode("free")
    gui.set_fen("3k5/9/9/9/R8/9/9/9/9/5K3 w - - 0 1")
    wait_for(lambda: gui.pieces().get("a5") == "R", 10, "the position")
    gui.play("a5d5")
    gui.play("d9e9")
    cycle = ["d5e5", "e9d9", "e5d5", "d9e9"]
    for ply in range(16):
        if gui.driver.find_element(By.ID, "ruling").is_displayed():
            break
        gui.play(cycle[ply % 4])
    ruling = gui.rect("ruling")
    check(gui.driver.find_element(By.ID, "ruling").is_displayed() and 0 <= ruling["top"] and ruling["bottom"] <= 800,
          f"the perpetual check's result is not in view at 1280x800: {ruling}")
    gui.screenshot("result_1280x800.png")


case_layouts.size = (1280, 800)


def case_fields(gui):
    """A value the engine cannot take is named and the field goes back to what the engine keeps."""
    gui.type_into("limit-seconds", "0.01")
    wait_for(lambda: "0.05" in gui.message("settings"), 5, "the message for 0.01 s")
    check(gui.driver.find_element(By.ID, "limit-seconds").get_attribute("value") == "1", "the field keeps 0.01")
    check(gui.state()["settings"]["limit"]["ms"] == 1000, "the engine's time changed")
    gui.type_into("limit-seconds", "5000")
    wait_for(lambda: "seconds" in gui.message("settings") and "3600" in gui.message("settings"), 5, "the message for 5000 s")
    check(" ms" not in gui.message("settings"), f"the message speaks of milliseconds: {gui.message('settings')}")
    check(gui.driver.find_element(By.ID, "limit-seconds").get_attribute("value") == "1", "the field keeps 5000")
    gui.type_into("limit-seconds", "2.5")
    wait_for(lambda: gui.state()["settings"]["limit"]["ms"] == 2500, 5, "2.5 s taken")
    # An error of the FEN box shows in its own panel and stays.
    gui.set_fen("not a fen")
    wait_for(lambda: gui.message("io"), 5, "the FEN's error")
    time.sleep(5.5)
    check(gui.message("io"), "the FEN's error vanished")
    gui.screenshot("field_messages.png")


def case_script(gui):
    """One choice of characters for the pieces and the move names; the player's language picks the first."""
    gui.set_mode("free")
    gui.play("h0g2")
    check(gui.move_list()[0][0] == "傌二進三" and gui.driver.execute_script(
        "return document.querySelector('#pieces .piece[data-square=\"g2\"] text').textContent;") == "傌",
        "traditional pieces and names")
    gui.choose("script", "simplified")
    wait_for(lambda: gui.move_list()[0][0] == "马二进三", 5, "the simplified name")
    check(gui.driver.execute_script("return document.querySelector('#pieces .piece[data-square=\"g2\"] text').textContent;") == "马",
          "the pieces stay traditional")
    gui.driver.refresh()
    gui.open_page(gui.driver.current_url)
    check(gui.move_list()[0][0] == "马二进三", "the choice is forgotten on reload")
    defaults = gui.driver.execute_async_script("""
      const [token, done] = arguments;
      import('/notation.js?token=' + token).then(m => done([m.defaultScript(['zh-CN']), m.defaultScript(['zh-TW']),
        m.defaultScript(['zh-Hant-HK']), m.defaultScript(['en-US', 'zh-CN']), m.defaultScript(['en-GB'])]));""", gui.token)
    check(defaults == ["simplified", "traditional", "traditional", "simplified", "traditional"], f"default scripts {defaults}")
    gui.screenshot("simplified.png")


def case_notation(gui):
    """A game exported in Chinese and in WXF reads back as the same game, through the page's boxes."""
    gui.set_mode("free")
    for move in ["h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "h0h6", "h7i7"]:
        gui.play(move)
    before = [coord for _, coord in gui.move_list()]
    for form, sample in [("chinese", "炮二平五"), ("traditional", "傌二進三"), ("wxf", "C2=5")]:
        gui.choose("pgn-format", form)
        gui.driver.find_element(By.ID, "pgn-export").click()
        wait_for(lambda: sample in gui.driver.find_element(By.ID, "pgn-text").get_attribute("value"), 10, f"the {form} PGN")
        gui.driver.find_element(By.ID, "new-game").click()
        wait_for(lambda: gui.move_list() == [], 10, "the new game")
        gui.driver.find_element(By.ID, "pgn-import").click()
        wait_for(lambda: [coord for _, coord in gui.move_list()] == before, 10, f"the {form} game read back")
    check("中炮" in gui.driver.find_element(By.ID, "status").text, "the opening is not named")


def case_library(gui):
    """Games are listed with their opponent, level, result and opening, to open and delete."""
    gui.set_mode("free")
    for move in ["c3c4", "c6c5"]:
        gui.play(move)
    first = gui.state()["game"]["id"]
    gui.driver.find_element(By.ID, "new-game").click()
    wait_for(lambda: gui.move_list() == [], 10, "the new game")
    gui.play("h2e2")
    # The list is drawn afresh as the game changes: it is read in one go.
    read = """return Array.from(document.querySelectorAll('#library tbody tr')).map(r => [Number(r.dataset.game), r.innerText]);"""
    rows = wait_for(lambda: len(gui.driver.execute_script(read)) == 2 and gui.driver.execute_script(read), 10, "two games in the list")
    texts = [text for _, text in rows]
    check(any("仙人指路" in t for t in texts) and any("中炮" in t for t in texts), f"the list reads {texts}")
    gui.screenshot("library.png")
    gui.driver.find_element(By.CSS_SELECTOR, f'#library tr[data-game="{first}"] button.open').click()
    wait_for(lambda: [c for _, c in gui.move_list()] == ["c3c4", "c6c5"], 10, "the first game opened")
    second = next(game for game, _ in rows if game != first)
    wait_for(lambda: gui.driver.execute_script(
        f"const b = document.querySelector('#library tr[data-game=\"{second}\"] button.delete'); return b && !b.disabled;"),
        10, "the other game's delete button")
    gui.driver.find_element(By.CSS_SELECTOR, f'#library tr[data-game="{second}"] button.delete').click()
    wait_for(lambda: len(gui.driver.find_elements(By.CSS_SELECTOR, "#library tbody tr")) == 1, 10, "the game deleted")


def case_review(gui):
    """A review marks a planted blunder on the move list and the graph, and shows the better move."""
    gui.set_mode("free")
    # Red could take black's rook on i0 and plays a0a1 instead.
    gui.set_fen("3k5/9/9/9/9/9/9/9/4K4/R7r w - - 0 1")
    wait_for(lambda: gui.pieces().get("a0") == "R", 10, "the position")
    for move in ["a0a1", "i0i5", "a1a2"]:
        gui.play(move)
    gui.driver.find_element(By.ID, "review").click()
    wait_for(lambda: gui.driver.execute_script(
        "const c = document.querySelector('#moves .move[data-ply=\"1\"]'); return c && c.dataset.review;") == "blunder",
        30, "the blunder's mark")
    cell = gui.driver.find_element(By.CSS_SELECTOR, '#moves .move[data-ply="1"] .mark')
    check(cell.text == "??", f"the blunder is marked {cell.text!r}")
    check(gui.driver.find_elements(By.CSS_SELECTOR, '#graph circle[data-kind="blunder"]'), "no blunder on the graph")
    check("1 ??" in gui.driver.find_element(By.ID, "review-summary").text, gui.driver.find_element(By.ID, "review-summary").text)
    gui.move_cells()[0].click()
    wait_for(lambda: "better was" in gui.driver.find_element(By.ID, "review-note").text, 10, "the better move's note")
    check("俥九平一" in gui.driver.find_element(By.ID, "review-note").text, gui.driver.find_element(By.ID, "review-note").text)
    gui.driver.find_element(By.ID, "nav-start").click()
    wait_for(lambda: gui.driver.execute_script(
        "const a = document.querySelector('#arrows .arrow'); return a && a.dataset.move;") == "a0i0", 10, "the better move's arrow")
    gui.screenshot("review.png")


def case_hint(gui):
    """A hint is a legal move of the player's, shown as an arrow and named; the engine does not play it."""
    legal = gui.state()["legal"]
    gui.driver.find_element(By.ID, "hint").click()
    move = wait_for(lambda: gui.driver.execute_script(
        "const a = document.querySelector('#arrows .arrow'); return a && a.dataset.move;"), 15, "the hint's arrow")
    check(move in legal, f"the hint {move} is not legal")
    check("Hint:" in gui.message(), f"the message reads {gui.message()!r}")
    check(gui.state()["moves"] == [], "the hint was played")
    gui.screenshot("hint.png")
    gui.play(move)


def case_resign(gui):
    """A draw offered at the start is declined; a resignation, once confirmed, ends the game over the board."""
    gui.driver.find_element(By.ID, "offer-draw").click()
    wait_for(lambda: "declines" in gui.message(), 10, "the engine's answer to the draw offer")
    gui.driver.find_element(By.ID, "resign").click()
    gui.driver.switch_to.alert.accept()
    ruling = wait_for(lambda: gui.driver.find_element(By.ID, "ruling").is_displayed() and
                      gui.driver.find_element(By.ID, "ruling-text").text, 10, "the resignation")
    check(ruling == "Black wins — Red resigned", f"the ruling reads {ruling!r}")
    check(gui.driver.find_element(By.ID, "resign").get_attribute("disabled"), "Resign is still offered")
    gui.screenshot("resigned.png")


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
    "resume": case_resume,
    "clock": case_clock,
    "stale": case_stale,
    "phone": case_phone,
    "layouts": case_layouts,
    "fields": case_fields,
    "script": case_script,
    "notation": case_notation,
    "library": case_library,
    "review": case_review,
    "hint": case_hint,
    "resign": case_resign,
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
                case = CASES[name]
                engine = SCRIPTED_ENGINE if getattr(case, "scripted", False) else None
                gui = Gui(args, workdir, size=getattr(case, "size", (1300, 1000)), engine=engine)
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
