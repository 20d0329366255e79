#!/usr/bin/python3
"""The browser build in headless Chromium, served from 127.0.0.1.

    /usr/bin/python3 tests/web/browser_test.py SITE REPLAY SOURCE [--shots DIR]

SITE is the folder the web build made (build-web/site), REPLAY the native
dweller-replay, SOURCE the repository root (for 1.scr). It plays the menu, a
game and the editor through keydown events, reads the screen through the
page's test hook, checks that a game left alone shows exactly the screens of
dweller-replay, and that a saved page is still there after a reload. With
--shots, it takes a picture of the screen at each step into DIR.
"""
import argparse
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(site):
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
    for arg in ["--headless", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--disable-default-apps", "--window-size=1000,660",
                "--user-data-dir=" + profile]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    service = Service(executable_path=shutil.which("chromedriver"))
    return webdriver.Chrome(service=service, options=options)


class Page:
    def __init__(self, driver, url, shots):
        self.driver = driver
        self.url = url
        self.shots = shots

    def open(self):
        self.driver.get(self.url)
        self.wait(lambda: self.state()["started"], "the program starts", 30)

    def state(self):
        return self.driver.execute_script(
            "return window.dwellerHook ? window.dwellerHook.state() : {started: false}")

    def screen(self):
        return self.driver.execute_script("return window.dwellerHook.screen()")

    def rows(self):
        return self.screen()["text"].split("\n")[:25]

    def at(self, x, y, n):
        return self.rows()[y][x:x + n]

    def wait(self, cond, what, timeout=10):
        try:
            WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: cond())
            return check(True, what)
        except TimeoutException:
            return check(False, what)

    def wait_text(self, x, y, text, what, timeout=10):
        return self.wait(lambda: self.at(x, y, len(text)) == text, what, timeout)

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def shot(self, name):
        if self.shots:
            self.driver.find_element(By.ID, "screen").screenshot(os.path.join(self.shots, name + ".png"))


# --- dweller-replay's records ---------------------------------------------------

def replay_records(replay, source, script, until):
    with tempfile.NamedTemporaryFile("w", suffix=".keys", delete=False) as f:
        f.write(script)
    try:
        out = subprocess.run([replay, f.name, "--until", str(until), "--trace"], cwd=source,
                             check=True, capture_output=True, text=True, encoding="utf-8").stdout
    finally:
        os.unlink(f.name)
    lines = out.split("\n")
    records = []
    for i, line in enumerate(lines):
        if line.startswith("@"):
            text = "".join(l + "\n" for l in lines[i + 1:i + 26])
            attrs = "".join(l + "\n" for l in lines[i + 26:i + 51])
            records.append({"head": line, "text": text, "attrs": attrs})
    return records


def gtime_of(text):
    m = re.match(r"gtime: (\d+)", text.split("\n")[3][62:])
    return int(m.group(1)) if m else None


# --- the steps ---------------------------------------------------------------------

def menu_shown(page, what):
    ok = page.wait_text(4, 4, "1 - New game", what)
    rows = page.rows()
    ok = ok and rows[5][4:22] == "e - Graphic editor" and rows[7][4:14] == "Esc - exit"
    return check(ok and all(r.strip() == "" for i, r in enumerate(rows) if i not in (4, 5, 7)),
                 what + ": the menu's three lines at their rows and columns, nothing else")


def play_a_move(page):
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "the map and the status panel")
    rows = page.rows()
    check(rows[1][1] == "@", "the player at (1, 1)")
    check(rows[1][62:68] == "Gold: " and rows[2][62:69] == "ctime: ", "the panel's gold and ctime lines")
    page.shot("game")
    page.keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.rows()[1][2] == "@", "a move right: the player at (2, 1)")
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: back to the menu")


def touch_row(page):
    """Without a keyboard, the row of keys below the screen plays a game."""
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    page.open()
    row = page.driver.find_element(By.ID, "touch-keys")
    check(row.is_displayed(), "a touch screen gets a row of keys")

    def tap(key):
        page.driver.find_element(By.CSS_SELECTOR, "#touch-keys [data-key='%s']" % key).click()

    tap("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "its 1 starts a game")
    tap("ArrowDown")
    page.wait(lambda: page.rows()[2][1] == "@", "its down arrow moves the player to (1, 2)")
    tap("Escape")
    menu_shown(page, "its Esc goes back to the menu")
    check(page.driver.execute_script("return document.activeElement.id") == "screen", "the screen keeps the focus")
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    page.wait(lambda: not row.is_displayed(), "a keyboard's screen has no such row")


def same_game(page, records):
    by_gtime = {}
    for r in records:
        g = gtime_of(r["text"])
        if g is not None:
            by_gtime.setdefault(g, []).append(r)
    opening = records[0]
    page.keys("1")
    page.wait_text(2, 24, "Loading...", "1: the opening page")
    s = page.screen()
    check(s["text"] == opening["text"] and s["attrs"] == opening["attrs"],
          "the opening page as dweller-replay shows it")
    page.shot("opening")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game left alone")
    started = time.time()
    matched = []
    while time.time() - started < 20:
        time.sleep(1.5)
        s = page.screen()
        g = gtime_of(s["text"])
        if g is None:
            break  # the game has ended and the menu is back
        same = any(r["text"] == s["text"] and r["attrs"] == s["attrs"] for r in by_gtime.get(g, []))
        check(same, "at gtime %d the screen equals dweller-replay's" % g)
        matched.append(s["text"])
        if len(matched) == 6:
            page.shot("later")
    check(len(matched) >= 5, "%d moments of the game compared" % len(matched))
    check(any("$" in t[:25 * 81] for t in matched) and any("\u2320" in t for t in matched),
          "gold and creatures had come by then")
    frames = page.state()["frames"]
    print("frames presented in the game: %d, mean %.2f ms, longest %.2f ms" %
          (frames["count"], frames["total"] / max(1, frames["count"]), frames["max"]))
    if gtime_of(page.screen()["text"]) is not None:
        page.keys(Keys.ESCAPE)
    menu_shown(page, "the menu after the game")


def edit_a_page(page, name):
    page.keys("e")
    page.wait_text(4, 4, "1 - Open File", "e: the editor's menu")
    page.keys("1")
    page.wait_text(4, 4, "Input File Name", "1: the name prompt")
    page.keys(name)
    page.wait_text(40, 4, name, "the typed name is echoed")
    page.keys(Keys.ENTER)
    page.wait(lambda: page.screen()["title"].startswith("X:0 Y:0 attr:52 s:*"), "the editor's title in the document")
    page.keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.screen()["title"].startswith("X:1 Y:0 "), "a move right")
    page.keys("v")
    page.wait(lambda: page.at(1, 0, 1) == "*", "v pastes the cursor's cell")
    page.shot("editor")
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc saves and goes back to the menu")


def reopen_the_page(page, name):
    page.open()
    menu_shown(page, "after a reload, the menu")
    page.keys("e", "1", name, Keys.ENTER)
    page.wait(lambda: page.screen()["title"].startswith("X:0 Y:0 "), "the saved page opens again")
    s = page.screen()
    check(s["text"].split("\n")[0][1] == "*" and s["attrs"].split("\n")[0][4:8] == "0034",
          "the pasted cell is there after the reload, glyph and attribute")
    page.shot("reopened")
    stored = page.driver.execute_script(
        "return Array.from(document.querySelectorAll('#stored option')).map(o => o.value)")
    check(name in stored and "1.scr" in stored, "the page files offered for download: %s" % stored)
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: back to the menu")


def second_tab(page, name):
    """A second tab sees the stored pages but leaves writing them to the first."""
    first = page.driver.current_window_handle
    page.driver.switch_to.new_window("tab")
    page.driver.get(page.url)
    page.wait(lambda: page.state()["started"] and page.at(4, 4, 12) == "1 - New game", "a second tab starts too")
    status = page.driver.find_element(By.ID, "status").text
    check(not page.state()["storageKept"] and "another tab" in status,
          "and says that the first one keeps the page files")
    stored = page.driver.execute_script(
        "return Array.from(document.querySelectorAll('#stored option')).map(o => o.value)")
    check(name in stored, "with copies of them: %s" % stored)
    page.driver.close()
    page.driver.switch_to.window(first)
    check(page.state()["storageKept"], "the first tab keeps them")


def load_and_download(page, downloads, source):
    upload = os.path.join(downloads, "up.scr")
    shutil.copyfile(os.path.join(source, "1.scr"), upload)
    page.driver.find_element(By.ID, "load").send_keys(upload)
    page.wait(lambda: "up.scr" in page.driver.find_element(By.ID, "status").text, "a page file loaded from the computer")
    os.unlink(upload)
    page.driver.execute_script("document.getElementById('stored').value = 'up.scr'")
    page.driver.find_element(By.ID, "download").click()
    page.wait(lambda: os.path.exists(upload), "and downloaded again")
    with open(upload, "rb") as a, open(os.path.join(source, "1.scr"), "rb") as b:
        check(a.read() == b.read(), "byte for byte")
    page.driver.find_element(By.ID, "screen").click()


def script_seconds(page):
    metrics = page.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "ScriptDuration")


def idle_and_resized(page):
    """The menu's wait for a key runs no script at all, and the grid follows
    the window, keeping its aspect."""
    page.driver.execute_cdp_cmd("Performance.enable", {})
    before = script_seconds(page)
    time.sleep(2)
    busy = script_seconds(page) - before
    check(busy < 0.05, "waiting at the menu, %.3f s of script in 2 s" % busy)
    size = "const r = document.getElementById('screen').getBoundingClientRect(); return [r.width, r.height];"
    w0, h0 = page.driver.execute_script(size)
    page.driver.set_window_size(1400, 1000)
    page.wait(lambda: page.driver.execute_script(size)[0] > w0 * 1.2, "a larger window, a larger grid")
    w1, h1 = page.driver.execute_script(size)
    # Cells are whole pixels, so the aspect can differ by half a pixel a row.
    check(abs(w1 / h1 - w0 / h0) < 0.04 * (w0 / h0), "of the same aspect (%.0f x %.0f, then %.0f x %.0f)" % (w0, h0, w1, h1))
    check(page.rows()[4][4:16] == "1 - New game", "and the same screen")
    page.driver.set_window_size(1000, 660)


def leave(page):
    page.keys(Keys.ESCAPE)
    page.wait(lambda: page.state()["ended"], "Esc at the menu ends the program")
    shown = page.driver.find_element(By.ID, "ended").is_displayed()
    check(shown and "dweller has ended" in page.driver.find_element(By.ID, "ended-text").text,
          "the page says so and offers to start again")
    if page.shots:
        page.driver.save_screenshot(os.path.join(page.shots, "ended.png"))
    page.driver.find_element(By.ID, "again").click()
    page.wait(lambda: page.state()["started"] and page.at(4, 4, 12) == "1 - New game", "Start again")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("replay")
    ap.add_argument("source")
    ap.add_argument("--shots")
    args = ap.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    records = replay_records(args.replay, args.source, "0 49\n", 60000)
    server = serve(args.site)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as downloads:
        driver = start_browser(profile, downloads)
        try:
            page = Page(driver, url, args.shots)
            page.open()
            menu_shown(page, "the menu")
            page.shot("menu")
            idle_and_resized(page)
            same_game(page, records)
            page.open()  # a new program: the generator starts again
            play_a_move(page)
            touch_row(page)
            edit_a_page(page, "web.scr")
            reopen_the_page(page, "web.scr")
            second_tab(page, "web.scr")
            load_and_download(page, downloads, args.source)
            leave(page)
            for entry in driver.get_log("browser"):
                check(entry["level"] != "SEVERE", "browser console: " + entry["message"])
        finally:
            driver.quit()
            server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
