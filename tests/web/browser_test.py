#!/usr/bin/python3
"""The browser build in headless Chromium, served from 127.0.0.1.

    /usr/bin/python3 tests/web/browser_test.py SITE REPLAY SOURCE [--shots DIR]

SITE is the folder the web build made (build-web/site), REPLAY the native
dweller-replay, SOURCE the repository root (for 1.scr). It plays the menu, a
game and the editor through keydown events, reads the screen through the
page's test hook, checks that a game left alone shows exactly the screens of
dweller-replay, and that a saved page is still there after a reload. It
checks the page before the program has started, phones' windows, the way of
the keyboard through the page's controls, the screen's text in Chromium's
accessibility tree, and a browser that refuses to keep the page's data or
has no room for it. A game played and recorded in the page, downloaded and
replayed by dweller-replay, gives the screens the page showed; a recording
watched in the page shows the screens of dweller-replay's trace, also after
a seek. With --shots, it takes a picture at each step into DIR.
"""
import argparse
import base64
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import serve_web  # noqa: E402  the site's own server, which sends files compressed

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


class QuietHandler(serve_web.CompressedHandler):
    # While cleared, the program's code is held back, so that the page is
    # seen before the program has started.
    program_gate = threading.Event()

    def do_GET(self):
        if self.path.split("?")[0].endswith("/dweller.wasm"):
            self.program_gate.wait(60)
        super().do_GET()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")  # every load asks the server again
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(site):
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile, downloads, prefs=None):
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
                                              "download.prompt_for_download": False, **(prefs or {})})
    service = Service(executable_path=shutil.which("chromedriver"))
    return webdriver.Chrome(service=service, options=options)


class Page:
    def __init__(self, driver, url, shots):
        self.driver = driver
        self.url = url
        self.shots = shots

    def open(self):
        self.driver.get(self.url)
        self.wait(lambda: self.state()["ready"], "the program starts", 30)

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
        """A picture of the screen alone."""
        if self.shots:
            self.driver.find_element(By.ID, "screen").screenshot(os.path.join(self.shots, name + ".png"))

    def shot_page(self, name):
        """A picture of the whole window."""
        if self.shots:
            self.driver.save_screenshot(os.path.join(self.shots, name + ".png"))

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def stored(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#stored option')).map(o => o.value)")

    def active(self):
        return self.driver.execute_script("return document.activeElement.id")

    def spoken(self, text):
        """Whether the live region has said something containing text."""
        return any(text in t for t in self.state()["spoken"])


# --- dweller-replay's records ---------------------------------------------------

def replay_records(replay, source, script, until):
    with tempfile.NamedTemporaryFile("w", suffix=".keys", delete=False) as f:
        f.write(script)
    try:
        return trace_records(replay, source, f.name, until)
    finally:
        os.unlink(f.name)


def trace_records(replay, source, path, until, stderr=None):
    """The records of dweller-replay PATH --trace, run in source (where 1.scr
    is); what it says on its standard error goes to stderr (a list)."""
    run = subprocess.run([replay, path, "--until", str(until), "--trace"], cwd=source,
                         check=True, capture_output=True, text=True, encoding="utf-8")
    if stderr is not None:
        stderr.append(run.stderr)
    lines = run.stdout.split("\n")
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


def clock_of(record):
    return int(re.match(r"@(\d+) ", record["head"]).group(1))


def by_gtime(records):
    out = {}
    for r in records:
        g = gtime_of(r["text"])
        if g is not None:
            out.setdefault(g, []).append(r)
    return out


def same_screen(s, record):
    return s["text"] == record["text"] and s["attrs"] == record["attrs"]


def record_at(records, ms):
    """The last record at or before ms of the recording."""
    before = [r for r in records if clock_of(r) <= ms]
    return before[-1] if before else None


# --- what the page shows besides the screen's text -------------------------------

def ax_texts(page, region):
    """The texts in Chromium's accessibility tree under the node named region
    (the screen's text) or under the polite live region (region None)."""
    nodes = page.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    by_id = {n["nodeId"]: n for n in nodes}

    def is_root(n):
        if region is not None:
            return n.get("name", {}).get("value") == region
        return any(p["name"] == "live" and p["value"].get("value") == "polite" for p in n.get("properties", []))

    texts = []
    todo = [n for n in nodes if is_root(n)]
    while todo:
        n = todo.pop()
        if n.get("role", {}).get("value") == "StaticText" and not n.get("ignored"):
            texts.append(n.get("name", {}).get("value", ""))
        todo.extend(by_id[c] for c in n.get("childIds", []) if c in by_id)
    return texts


def screen_text_has(page, text):
    return any(text in t for t in ax_texts(page, "The screen's text"))


def live_region_has(page, text):
    return any(text in t for t in ax_texts(page, None))


# The cells of the canvas that are not one colour where they must be: blank
# cells in their background, full blocks in their foreground (what a glyph
# drawn over its cell's edge would leave behind), the cursor's cell aside.
BAD_CELLS_JS = """
const palette = [[0,0,0],[0,0,170],[0,170,0],[0,170,170],[170,0,0],[170,0,170],[170,85,0],[170,170,170],
                 [85,85,85],[85,85,255],[85,255,85],[85,255,255],[255,85,85],[255,85,255],[255,255,85],[255,255,255]];
const s = window.dwellerHook.screen();
const c = document.getElementById('screen');
const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const w = c.width / 80, h = c.height / 25;
const text = s.text.split('\\n'), attrs = s.attrs.split('\\n');
const bad = [];
let checked = 0;
for (let y = 0; y < 25; y++) {
    const row = Array.from(text[y]);
    for (let x = 0; x < 80; x++) {
        const ch = row[x], attr = parseInt(attrs[y].substr(4 * x, 4), 16);
        if (s.cursor.visible && s.cursor.at === y * 80 + x)
            continue;
        let want;
        if (ch === ' ' || ch === '\\u00a0') want = palette[(attr >> 4) & 15];
        else if (ch === '\\u2588') want = palette[attr & 15];
        else continue;
        checked++;
        let ok = true;
        for (let py = y * h; py < (y + 1) * h && ok; py++)
            for (let px = x * w; px < (x + 1) * w && ok; px++) {
                const at = 4 * (py * c.width + px);
                ok = pixels[at] === want[0] && pixels[at + 1] === want[1] && pixels[at + 2] === want[2];
            }
        if (!ok) bad.push([x, y]);
    }
}
return {bad: bad, checked: checked};
"""


def bad_cells(page):
    return page.driver.execute_script(BAD_CELLS_JS)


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
    """Without a keyboard, the row of touch keys plays a game."""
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
    check(page.active() == "screen", "the screen keeps the focus")
    page.driver.execute_script("document.querySelector(\"#touch-keys [data-key='e']\").focus()")
    page.keys(Keys.ENTER)
    page.wait_text(4, 4, "1 - Open File", "Enter on its e button, focused from the keyboard, opens the editor")
    tap("Escape")
    menu_shown(page, "and its Esc goes back")
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    page.wait(lambda: not row.is_displayed(), "a keyboard's screen has no such row")


def before_start(page, downloads, source):
    """Until the program has started, the page says that it is loading and
    its controls wait: a file loaded meanwhile is stored once it is ready."""
    QuietHandler.program_gate.clear()
    page.driver.get(page.url)
    loading = page.driver.find_element(By.ID, "loading")
    check(not page.state()["started"], "the program's code held back, the program has not started")
    check(loading.is_displayed() and "Loading" in loading.text, "the page says that dweller is loading")
    disabled = page.driver.execute_script(
        "return ['load-button', 'stored', 'download', 'watch-button', 'record'].map(id => document.getElementById(id).disabled)"
        ".concat([...document.querySelectorAll('#touch-keys button')].map(b => b.disabled))")
    check(all(disabled), "the page file controls, Watch, the recording and the touch keys are disabled")
    page.shot_page("loading")
    axe_clean(page, "the page while it loads")
    early = os.path.join(downloads, "early.scr")
    shutil.copyfile(os.path.join(source, "1.scr"), early)
    page.driver.find_element(By.ID, "load").send_keys(early)
    time.sleep(0.3)
    check("early.scr" not in page.status(), "a file loaded before the start waits")
    QuietHandler.program_gate.set()
    page.wait(lambda: page.state()["ready"], "the program starts", 30)
    page.wait(lambda: "Loaded early.scr" in page.status(), "and is stored once the program is ready")
    check("early.scr" in page.stored(), "it is offered for download: %s" % page.stored())
    enabled = page.driver.execute_script(
        "return ['load-button', 'stored', 'download', 'watch-button', 'record'].map(id => !document.getElementById(id).disabled)")
    check(all(enabled) and not loading.is_displayed(), "the controls work now and the loading line has gone")
    os.unlink(early)
    page.driver.find_element(By.ID, "load").send_keys(os.path.join(source, "1.scr"))
    page.wait(lambda: alert_text(page.driver) is not None, "a file of a stored one's name asks first")
    page.driver.switch_to.alert.dismiss()
    page.wait(lambda: page.status() == "Not loaded: 1.scr; the stored one is kept.",
              "no: the status line says so: " + page.status())


def menu_read(page):
    """The menu in Chromium's accessibility tree: its lines as text, and the
    live region's word for it."""
    lines = ["1 - New game", "e - Graphic editor", "Esc - exit"]
    page.wait(lambda: all(screen_text_has(page, line) for line in lines),
              "the accessibility tree has the menu's three lines as text")
    page.wait(lambda: live_region_has(page, "Main menu: 1 - New game, e - Graphic editor, Esc - exit"),
              "and the polite live region says the menu")


VIEWPORT_JS = """
const r = document.getElementById('screen').getBoundingClientRect();
const keys = [...document.querySelectorAll('#touch-keys button')].map(b => b.getBoundingClientRect());
const pad = parseFloat(getComputedStyle(document.getElementById('page')).paddingTop);
return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
        width: visualViewport.width, height: visualViewport.height, scale: visualViewport.scale,
        scroll: document.documentElement.scrollWidth, pad: pad, dpr: devicePixelRatio,
        keys_right: Math.max(...keys.map(k => k.right)), key_rows: new Set(keys.map(k => Math.round(k.top))).size,
        state: window.dwellerHook.state()};
"""


def phone_layouts(page):
    """Phones and tablets, held both ways: the whole screen inside the
    window from 320 pixels wide up, the touch row wrapping, and held
    sideways the largest whole-pixel cells that the window's height allows."""
    sizes = [(320, 568, 2), (360, 640, 3), (390, 844, 3), (412, 915, 2.625), (768, 1024, 2),
             (568, 320, 2), (640, 360, 3), (844, 390, 3), (915, 412, 2.625)]
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    for w, h, dpr in sizes:
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": w, "height": h, "deviceScaleFactor": dpr, "mobile": True})
        page.open()
        m = page.driver.execute_script(VIEWPORT_JS)
        what = "%d x %d at %g: " % (w, h, dpr)
        check(m["scale"] == 1 and m["width"] == w and m["scroll"] <= w,
              what + "the page is as wide as the window (%g, %d, zoom %g)" % (m["width"], m["scroll"], m["scale"]))
        check(m["left"] >= 0 and m["top"] >= 0 and m["right"] <= w and m["bottom"] <= h,
              what + "the screen is inside it (%.0f, %.0f to %.0f, %.0f)" % (m["left"], m["top"], m["right"], m["bottom"]))
        check(m["keys_right"] <= w, what + "so is the touch row, in %d rows" % m["key_rows"])
        if w > h:
            # One more device pixel a cell would not fit the window's height,
            # or the width beside the controls (at least 9em of 14 px, and a
            # gap of 12 px). The page's padding and the focus ring's margin
            # go round the screen.
            cell = m["state"]["cell"]
            taller = max(cell["h"] + 1, round((cell["w"] + 1) * cell["h"] / cell["w"]))
            room_h = h - 2 * m["pad"] - 8
            room_w = w - 2 * m["pad"] - 8 - 12 - 10.5 * 14
            check(m["state"]["side"] and (25 * taller / dpr > room_h or 80 * (cell["w"] + 1) / dpr > room_w),
                  what + "the controls beside the screen, cells of %d x %d device pixels, the largest that fit"
                  % (cell["w"], cell["h"]))
            if (w, h) in ((844, 390), (915, 412)):
                check(25 * taller / dpr > room_h, what + "as large as the window's height allows")
        if (w, h) == (390, 844):
            check(m["key_rows"] >= 2, what + "the touch row wraps")
            page.shot_page("phone")
        if (w, h) == (844, 390):
            page.shot_page("phone-landscape")
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    page.open()


# Keydown events dispatched on the screen, and whether the page kept each
# from the browser.
PREVENTED_JS = """
const canvas = document.getElementById('screen');
return arguments[0].map(([key, mods]) => {
    const e = new KeyboardEvent('keydown', Object.assign({key: key, bubbles: true, cancelable: true}, mods));
    canvas.dispatchEvent(e);
    return e.defaultPrevented;
});
"""


def keyboard_path(page, downloads, source):
    """Every control is reached and used from the keyboard, with a visible
    focus: Tab stays with the screen (the program's), Shift+Tab leaves it,
    and the browser keeps its keys."""
    d = page.driver

    def ring(id):
        return d.execute_script("const s = getComputedStyle(document.getElementById(arguments[0]));"
                                "return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2", id)

    def back():
        ActionChains(d).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()

    d.find_element(By.ID, "screen").click()
    page.keys(Keys.TAB)
    check(page.active() == "screen" and ring("screen"), "Tab stays with the screen, which shows a focus ring")
    controls = ["fullscreen", "help-button", "record", "follow-button", "watch-button", "download", "stored",
                "load-button", "describe", "by-ear"]
    controls = [c for c in controls if d.find_element(By.ID, c).is_displayed()]
    for c in controls:
        back()
        check(page.active() == c and ring(c), "Shift+Tab: %s, with a focus ring" % c)
        if c == "download":
            page.shot_page("keyboard")
    for c in controls[::-1][1:] + ["screen"]:
        page.keys(Keys.TAB)
        check(page.active() == c and ring(c), "Tab: %s, with a focus ring" % c)
    prevented = d.execute_script(PREVENTED_JS, [
        ["F5", {}], ["F11", {}], ["F12", {}], ["F1", {}], ["r", {"ctrlKey": True}], ["ArrowLeft", {"altKey": True}],
        ["Tab", {"shiftKey": True}], ["ArrowUp", {}], ["Tab", {}], ["x", {}]])
    check(prevented == [False] * 7 + [True] * 3,
          "F5, F11, F12, F1, Ctrl+R, Alt+Left and Shift+Tab stay the browser's; an arrow, Tab and x the program's: %s" % prevented)
    menu_shown(page, "and the menu stays")

    # Help: a dialog, closed by Escape, the focus back on its button.
    d.execute_script("document.getElementById('help-button').focus()")
    page.keys(Keys.ENTER)
    check(d.execute_script("return document.getElementById('help').open") and page.active() == "help-title",
          "Enter on Help opens the help, its heading focused")
    help_text = d.find_element(By.ID, "help").text
    check("follows the prompt text directly" in help_text, "the help says that the typed name follows the prompt")
    page.shot_page("help")
    axe_clean(page, "the help")
    page.keys(Keys.ESCAPE)
    check(not d.execute_script("return document.getElementById('help').open") and page.active() == "screen",
          "Escape closes it, the focus back on the screen")

    if "fullscreen" in controls:
        d.execute_script("document.getElementById('fullscreen').focus()")
        page.keys(Keys.ENTER)
        page.wait(lambda: d.execute_script("return !!document.fullscreenElement"), "Enter on Fullscreen: fullscreen")
        if page.state()["escapeLocked"]:
            # Esc is the page's there: a short press goes to the program.
            d.find_element(By.ID, "screen").click()
            page.keys("e")
            page.wait_text(4, 4, "1 - Open File", "in fullscreen, e: the editor's menu")
            page.keys(Keys.ESCAPE)
            menu_shown(page, "and a short Esc goes back to the menu, fullscreen kept")
            check(d.execute_script("return !!document.fullscreenElement"), "still in fullscreen")
        d.execute_script("document.getElementById('fullscreen').focus()")
        page.keys(Keys.ENTER)
        page.wait(lambda: d.execute_script("return !document.fullscreenElement && "
                                           "document.getElementById('fullscreen').getAttribute('aria-pressed') === 'false'"),
                  "and Enter again leaves it")

    # Load: the button opens the file chooser (intercepted here), whose file is loaded.
    d.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
    d.execute_script("window.chooserOpened = false;"
                     "document.getElementById('load').addEventListener('click', () => { window.chooserOpened = true; })")
    d.execute_script("document.getElementById('load-button').focus()")
    page.keys(Keys.ENTER)
    page.wait(lambda: d.execute_script("return window.chooserOpened"), "Enter on Load opens the file chooser")
    d.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": False})
    kb = os.path.join(downloads, "kb.scr")
    shutil.copyfile(os.path.join(source, "1.scr"), kb)
    d.find_element(By.ID, "load").send_keys(kb)
    page.wait(lambda: "Loaded kb.scr" in page.status(), "the file chosen is loaded")
    os.unlink(kb)

    # The list and Download.
    d.execute_script("document.getElementById('stored').focus()")
    page.keys("k")
    check(d.execute_script("return document.getElementById('stored').value") == "kb.scr", "typing k in the list picks kb.scr")
    page.keys(Keys.TAB)
    check(page.active() == "download", "Tab: Download")
    page.keys(Keys.ENTER)
    page.wait(lambda: os.path.exists(kb), "Enter on Download downloads it")
    os.unlink(kb)
    d.find_element(By.ID, "screen").click()
    menu_shown(page, "back on the screen, the menu")


# The page's storage made to fail as a browser's does: a full one refuses a
# write, a stuck one never answers.
STORAGE_FAULTS_JS = {
    "full": """window.roomyPut = window.roomyPut || IDBObjectStore.prototype.put;
               IDBObjectStore.prototype.put = function () {
                   throw new DOMException('no room left', 'QuotaExceededError'); };""",
    "stuck": """IDBDatabase.prototype.transaction = function () {
                    return {objectStore: () => ({put() {}, delete() {}})}; };""",
}


def storage_fails(page, fault, name, shot):
    """A storage that refuses or never answers a save: the editor says that
    it could not save, the status line that pages are not kept, and the
    program goes on. One that never answered is not asked again: the next
    save is kept in the tab at once."""
    page.open()
    page.driver.execute_script(STORAGE_FAULTS_JS[fault])
    page.keys("e", "1", name, Keys.ENTER)
    page.wait(lambda: page.screen()["title"].startswith("X:0 Y:0 "), "a %s storage: a new page in the editor" % fault)
    page.keys("v", Keys.ESCAPE)
    page.wait(lambda: "Cannot save " + name in page.screen()["text"], "saving it fails, and the editor says so", 15)
    page.wait(lambda: page.spoken("Cannot save " + name), "and the live region says the editor's message")
    check(name not in page.stored(), "the save is not in the tab either: %s" % page.stored())
    if shot:
        page.shot_page(shot)
    if fault == "full":
        # The reason named, by the editor and the status line alike.
        check("Cannot save %s: No space left on device" % name in page.screen()["text"].replace("\n", " "),
              "the editor names the reason: no space left")
        check("full" in page.status() and "not saved" in page.status() and "this tab" not in page.status(),
              "the status line says that the storage is full and the page not saved: " + page.status())
        axe_clean(page, "a full storage")
        page.driver.execute_script("IDBObjectStore.prototype.put = window.roomyPut")
        page.keys("x")
        page.wait(lambda: "Cannot save" not in page.screen()["text"], "room made, any other key: back to editing")
        page.keys(Keys.ESCAPE)
        menu_shown(page, "Esc saves it now: the menu")
        check(name in page.stored() and page.spoken("Saved " + name), "and it is kept: %s" % page.stored())
        return
    check("not kept" in page.status(), "the status line says that pages are not kept: " + page.status())
    if fault == "stuck":
        page.keys("x")
        page.wait(lambda: "Cannot save" not in page.screen()["text"], "any other key: back to editing")
        asked = time.time()
        page.keys(Keys.ESCAPE)
        menu_shown(page, "Esc saves again, without waiting for the storage: the menu")
        check(time.time() - asked < 4 and page.spoken("Saved %s, in this tab only" % name),
              "in %.1f s, and the live region says where" % (time.time() - asked))
        return
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc leaves without saving: the menu")


def storage_stuck_at_start(page):
    """A storage that never answers its opening: the program starts after a
    few seconds all the same, and the page says that pages are not kept."""
    d = page.driver
    script = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": "IDBFactory.prototype.open = function () { return {}; };"})
    page.open()
    menu_shown(page, "a storage that never opens: the program runs")
    check(page.state()["storage"] == "refused" and "TimeoutError" in page.status() and "not kept" in page.status(),
          "and the page says that pages are not kept: " + page.status())
    d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})


def site_data_refused(url, shots):
    """A browser that lets no site keep data: the program runs, the page
    says that pages are not kept, and a save lasts as long as the tab."""
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as downloads:
        driver = start_browser(profile, downloads, {"profile.default_content_setting_values.cookies": 2})
        try:
            page = Page(driver, url, shots)
            page.open()
            menu_shown(page, "site data refused: the program runs")
            state = page.state()
            check(state["storage"] == "refused" and "not kept" in page.status(),
                  "and the page says that pages are not kept: " + page.status())
            page.keys("e", "1", "mem.scr", Keys.ENTER)
            page.wait(lambda: page.screen()["title"].startswith("X:0 Y:0 "), "a new page in the editor")
            page.keys("v", Keys.ESCAPE)
            menu_shown(page, "saved, back at the menu")
            check("mem.scr" in page.stored() and page.spoken("Saved mem.scr, in this tab only"),
                  "the page is in this tab's files, and the live region says where")
            page.shot_page("refused")
            axe_clean(page, "site data refused")
        finally:
            driver.quit()


def same_game(page, records):
    """A game left alone: the screens of dweller-replay at a dozen moments,
    the screen's text and the live region in the accessibility tree, no
    leftover pixels, and the text following the screen at a gentle pace."""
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
    page.wait(lambda: screen_text_has(page, "Gold: "), "the accessibility tree has the screen's text: Gold:")
    page.wait(lambda: live_region_has(page, "A new game"), "and the live region says that a game has started")
    axe_clean(page, "a game")
    before = page.state()
    started = time.time()
    matched = []
    bad = []
    game_over_read = False
    while time.time() - started < 30:  # the game ends by itself after about 20 s
        sampled = time.time()
        while time.time() - sampled < 1.5:
            time.sleep(0.25)
            if not game_over_read and "Game Over" in page.screen()["text"]:
                game_over_read = page.wait(lambda: screen_text_has(page, "Game Over") and live_region_has(page, "Game Over"),
                                           "Game Over in the screen's text and said in the live region", 1.8)
                page.shot("gameover")
        s = page.screen()
        g = gtime_of(s["text"])
        if g is None:
            break  # the game has ended and the menu is back
        same = any(r["text"] == s["text"] and r["attrs"] == s["attrs"] for r in by_gtime.get(g, []))
        check(same, "at gtime %d the screen equals dweller-replay's" % g)
        cells = bad_cells(page)
        bad += cells["bad"]
        matched.append(s["text"])
        if len(matched) == 6:
            page.shot("later")
    after = page.state()
    seconds = time.time() - started
    check(len(matched) >= 5, "%d moments of the game compared" % len(matched))
    check(any("$" in t[:25 * 81] for t in matched) and any("\u2320" in t for t in matched),
          "gold and creatures had come by then")
    check(not bad, "no leftover pixels in the blank cells and full blocks at those moments: %s" % bad[:10])
    check(game_over_read, "the game ended in Game Over, and the accessibility tree said so")
    presents = after["frames"]["count"] - before["frames"]["count"]
    updates = after["reader"]["updates"] - before["reader"]["updates"]
    check(updates <= seconds / 0.4 + 2 and updates * 4 < presents,
          "the screen's text followed %d presents with %d updates in %.0f s" % (presents, updates, seconds))
    frames = after["frames"]
    reader = after["reader"]
    print("frames presented in the game: %d, mean %.2f ms, longest %.2f ms; screen's text: %d updates, mean %.2f ms" %
          (frames["count"], frames["total"] / max(1, frames["count"]), frames["max"],
           reader["updates"], reader["ms"] / max(1, reader["updates"])))
    if gtime_of(page.screen()["text"]) is not None:
        page.keys(Keys.ESCAPE)
    menu_shown(page, "the menu after the game")


# --- recording and watching --------------------------------------------------------

RECORDING_NAME = re.compile(r"dweller-\d{8}-\d{6}\.keys$")
RECORDING_HEAD = re.compile(r"# dweller \d+\.\d+\.\d+, recorded \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$")


def download_recording(page, downloads, button="record"):
    """Clicks a Download the recording button; the path of the file it gave
    (the browser adds " (1)" to a name it has given before)."""
    before = set(os.listdir(downloads))
    page.driver.find_element(By.ID, button).click()
    found = []

    def there():
        found[:] = [f for f in set(os.listdir(downloads)) - before
                    if RECORDING_NAME.match(re.sub(r" \(\d+\)(?=\.keys$)", "", f))]
        return bool(found)

    if not page.wait(there, "the recording is downloaded as dweller-YYYYMMDD-HHMMSS.keys"):
        return None
    path = os.path.join(downloads, found[0])
    time.sleep(0.2)  # the browser renames the file into place once it is whole
    return path


def recording_lines(path):
    """The lines of a recording, checked for dweller --record's form: the
    header line, "MS CODE" lines in time order, the end line."""
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    keys = lines[1:-2]
    stamps = [tuple(int(x) for x in line.split(" ")) for line in keys if re.fullmatch(r"\d+ \d+", line)]
    check(RECORDING_HEAD.match(lines[0]) is not None and lines[-2:] == ["# end", ""] and len(stamps) == len(keys)
          and all(a[0] <= b[0] for a, b in zip(stamps, stamps[1:])) and all(c <= 255 for _, c in stamps),
          "the recording in dweller --record's form: %r ... %r" % (lines[0], lines[-3:]))
    return stamps


def record_and_replay(page, replay, source, downloads):
    """A game played in the page, recorded from the program's start: its
    download, replayed by dweller-replay, gives the screens that the page
    showed at the same gtime."""
    page.open()
    time.sleep(0.7)
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game to record")
    moves = [Keys.ARROW_RIGHT] * 3 + [Keys.ARROW_DOWN] * 3 + [Keys.ARROW_RIGHT, Keys.ARROW_UP] * 3
    shown = []
    for i, key in enumerate(moves):
        page.keys(key)
        time.sleep(0.15 + 0.1 * (i % 3))
        s = page.screen()
        if gtime_of(s["text"]) is not None:
            shown.append(s)
    path = download_recording(page, downloads)
    if not path:
        return None
    check("Saved %s, the recording of this run" % os.path.basename(path) in page.status(),
          "the status line names it: " + page.status())
    page.shot_page("recording")
    stamps = recording_lines(path)
    check(len(stamps) >= 1 + 2 * len(moves) and stamps[0][1] == 49,
          "it holds the 1 and the %d arrows (%d codes)" % (len(moves), len(stamps)))
    said = []
    records = trace_records(replay, source, path, 600000, said)
    check(said == [""], "dweller-replay takes it as a whole recording: %r" % said)
    trace = by_gtime(records)
    same = [s for s in shown if any(same_screen(s, r) for r in trace.get(gtime_of(s["text"]), []))]
    check(len(shown) >= 8 and len(same) == len(shown),
          "the page's screens at %d moments of the game are dweller-replay's with the same gtime (%d of %d)"
          % (len(shown), len(same), len(shown)))
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: back to the menu")
    return path


def watch_file(page, path):
    page.driver.find_element(By.ID, "watch-file").send_keys(path)


def watching(page):
    return page.state()["watch"]


def shows_trace(page, trace, what):
    """The screen shown is a record of the trace with its gtime."""
    s = page.screen()
    g = gtime_of(s["text"])
    return check(g is not None and any(same_screen(s, r) for r in trace.get(g, [])),
                 "%s: the screen at gtime %s is the trace's" % (what, g))


def lands_on(page, records, ms, what):
    """A seek to ms shows the trace's last record at or before it."""
    want = record_at(records, ms)
    return page.wait(lambda: watching(page)["shown"] == ms and same_screen(page.screen(), want),
                     "%s: the screen of %d ms, the trace's record at %d" % (what, ms, clock_of(want)))


def write_script(path, lines):
    with open(path, "w") as f:
        f.write("# dweller 1.0.0, recorded 2026-01-01 00:00:00 UTC\n")
        f.write("".join("%d %d\n" % line for line in lines))
        f.write("# end\n")


def watch_in_page(page, replay, source, downloads, recorded):
    """A recording watched in the page, in place of what runs: the screens
    of dweller-replay's trace at their times and after seeks, the watcher's
    keys and buttons, the state in the page's own controls, the screen's
    text and the live region, the end, and the program afresh after it."""
    d = page.driver
    game = os.path.join(downloads, "game.keys")
    lines = [(500, 49)]
    for i, t in enumerate(range(2000, 40000, 300)):
        lines += [(t, 224), (t, 77 if i % 8 < 4 else 75)]
    write_script(game, lines + [(40000, 27), (41000, 27)])
    records = trace_records(replay, source, game, 600000)
    trace = by_gtime(records)

    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game runs")
    watch_file(page, game)
    page.wait(lambda: watching(page)["on"], "Watch a recording: the game is left for game.keys")
    bar = d.find_element(By.ID, "watch-bar")
    check(bar.is_displayed() and watching(page)["total"] == clock_of(records[-1]),
          "the watch bar shows, and the recording's length is the trace's: %d ms" % watching(page)["total"])
    check(page.screen()["title"].startswith("dweller --watch "), "the tab's title is the watcher's: " + page.screen()["title"])
    page.wait(lambda: gtime_of(page.screen()["text"]) is not None, "the watched game starts")
    first = watching(page)["shown"]
    started = time.time()
    for i in range(6):
        shows_trace(page, trace, "watching at 1x, moment %d" % (i + 1))
        time.sleep(0.4)
    passed = watching(page)["shown"] - first
    seconds = time.time() - started
    check(0.6 * seconds * 1000 < passed < 1.4 * seconds * 1000 + 1000,
          "at 1x, %d ms of the recording in %.1f s" % (passed, seconds))
    page.wait(lambda: screen_text_has(page, "Gold:"), "the screen's text reads the watched game: Gold:")
    check(page.spoken("Watching game.keys") and page.spoken("A new game"),
          "the live region said the watching and the watched game's start")

    page.keys("+")
    page.wait(lambda: watching(page)["speed"] == 2 and d.find_element(By.ID, "watch-speed").text == "2x", "+: 2x")
    shows_trace(page, trace, "at 2x")
    d.find_element(By.ID, "watch-slower").click()
    page.wait(lambda: watching(page)["speed"] == 1 and page.active() == "screen",
              "the Slower button: 1x, and the screen keeps the keys")

    # The seek bar anywhere, the keys 10 s on and back, while paused.
    d.find_element(By.ID, "watch-play").click()
    page.wait(lambda: watching(page)["paused"] and d.find_element(By.ID, "watch-play").text == "Play",
              "the Pause button pauses, and says Play")
    page.keys(Keys.HOME)
    page.wait(lambda: watching(page)["shown"] == 0 and page.at(4, 4, 12) == "1 - New game",
              "Home: the start, the recorded program's menu before its first key")
    d.execute_script("const s = document.getElementById('watch-seek'); s.value = 8;"
                     "s.dispatchEvent(new Event('input')); s.dispatchEvent(new Event('change'));")
    lands_on(page, records, 8000, "the seek bar at 0:08")
    times = d.find_element(By.ID, "watch-times").text
    check(times == "0:08 / 0:%02d paused" % (clock_of(records[-1]) // 1000), "the times: " + times)
    page.wait(lambda: page.spoken("Paused at"), "the live region says where it paused")
    page.shot_page("watching")
    axe_clean(page, "watching a recording, paused")
    paused_at = page.screen()["text"]
    time.sleep(1)
    check(page.screen()["text"] == paused_at, "paused, the screen stays")
    page.keys(Keys.ARROW_RIGHT)
    lands_on(page, records, 18000, "right arrow: 10 s on")
    page.keys(Keys.ARROW_LEFT)
    lands_on(page, records, 8000, "left arrow: 10 s back")
    d.find_element(By.ID, "watch-forward").click()
    lands_on(page, records, 18000, "the +10 s button")
    d.find_element(By.ID, "watch-back").click()
    lands_on(page, records, 8000, "the -10 s button")
    page.keys(" ")
    page.wait(lambda: watching(page)["shown"] > 8000, "space: on again")
    shows_trace(page, trace, "after the seeks")

    # The end stays until q, which starts the program afresh.
    page.keys(Keys.END)
    page.wait(lambda: watching(page)["atEnd"], "End: the end of the recording")
    check(same_screen(page.screen(), records[-1]) and "end" in d.find_element(By.ID, "watch-times").text,
          "its last screen, the trace's last, and the times say so")
    d.find_element(By.ID, "screen").click()
    page.keys("q")
    page.wait(lambda: not watching(page)["on"], "q stops watching")
    check(not bar.is_displayed() and "Stopped watching game.keys" in page.status(), "the bar goes: " + page.status())
    menu_shown(page, "dweller afresh at its menu")
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a new game")
    path = download_recording(page, downloads)
    stamps = recording_lines(path) if path else []
    check(stamps[:1] and stamps[0][1] == 49 and stamps[0][0] < 5000,
          "the recording starts again with the program: its first key, 1, at %s ms" % (stamps[0][0] if stamps else "-"))
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: the menu")

    # As fast as it goes, the browser still draws and takes keys.
    long = os.path.join(downloads, "long.keys")
    with open(long, "w") as f:
        subprocess.run([sys.executable, os.path.join(source, "bench", "play_script.py"), "3", "150", "600"],
                       stdout=f, check=True)
    watch_file(page, long)
    page.wait(lambda: watching(page)["on"], "a three-minute recording")
    for _ in range(6):
        d.find_element(By.ID, "watch-faster").click()
    page.wait(lambda: watching(page)["speed"] == 64, "the Faster button up to 64x")
    check(not d.find_element(By.ID, "watch-faster").is_enabled(), "where Faster stops")
    before = page.state()["frames"]["count"]
    time.sleep(1)
    drawn = page.state()["frames"]["count"] - before
    d.find_element(By.ID, "watch-play").click()
    page.wait(lambda: watching(page)["paused"], "at 64x the Pause button pauses")
    check(drawn >= 10 and 0 < watching(page)["shown"] < watching(page)["total"],
          "after %d frames in a second, at %d ms of %d" % (drawn, watching(page)["shown"], watching(page)["total"]))
    page.keys(Keys.ESCAPE)
    page.wait(lambda: not watching(page)["on"], "Esc stops watching")
    os.unlink(long)

    # A recording made by dweller --record in a terminal (in tmux, this
    # folder's terminal.keys) and one made in the page watch in the page.
    made = [("dweller --record's recording", os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal.keys"))]
    if recorded:
        made.append(("the page's own recording", recorded))
    for what, path in made:
        theirs = trace_records(replay, source, path, 600000)
        watch_file(page, path)
        page.wait(lambda: watching(page)["on"] and watching(page)["total"] == clock_of(theirs[-1]),
                  "%s watches in the page, as long as its trace" % what)
        page.wait(lambda: gtime_of(page.screen()["text"]) is not None, "its game", 15)
        their_trace = by_gtime(theirs)
        for i in range(3):
            shows_trace(page, their_trace, "%s, moment %d" % (what, i + 1))
            time.sleep(0.5)
        page.keys(Keys.ESCAPE)
        page.wait(lambda: not watching(page)["on"], "Esc stops watching")
        menu_shown(page, "and the menu is back")

    # The editor's page is not left without asking; a watched save writes nothing.
    save = os.path.join(downloads, "save.keys")
    write_script(save, [(100 + 300 * i, k) for i, k in enumerate([101, 49, 119, 46, 115, 99, 114, 13, 118, 27, 27])])
    page.keys("e")
    page.wait_text(4, 4, "1 - Open File", "the editor's menu")
    page.keys("1")
    page.wait(lambda: page.spoken("Input File Name"), "its prompt")
    page.keys("edited.scr", Keys.ENTER)
    page.wait(lambda: page.spoken("Editing the page"), "a page in the editor")
    watch_file(page, save)
    page.wait(lambda: alert_text(d) is not None, "watching while a page is edited asks first")
    check("without saving" in (alert_text(d) or ""), "whether to leave the page without saving it: %s" % alert_text(d))
    d.switch_to.alert.dismiss()
    time.sleep(0.3)
    check(not watching(page)["on"] and page.screen()["title"].startswith("X:0 Y:0 "), "no: the editing goes on")
    watch_file(page, save)
    page.wait(lambda: alert_text(d) is not None, "asked again")
    d.switch_to.alert.accept()
    page.wait(lambda: watching(page)["on"], "yes: save.keys is watched")
    page.keys(Keys.END)
    page.wait(lambda: watching(page)["atEnd"], "to its end, where it has saved w.scr")
    page.keys(Keys.ESCAPE)
    page.wait(lambda: not watching(page)["on"], "Esc stops watching")
    menu_shown(page, "the menu afresh")
    stored = page.stored()
    check("w.scr" not in stored and "edited.scr" not in stored, "the watched save wrote no page file: %s" % stored)

    # Not a recording: dweller-replay's message, and the program afresh.
    bad = os.path.join(downloads, "bad.keys")
    with open(bad, "w") as f:
        f.write("not a key\n")
    why = subprocess.run([os.path.abspath(replay), "bad.keys"], cwd=downloads, capture_output=True, text=True).stderr.strip()
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game")
    watch_file(page, bad)
    said = why.replace("dweller-replay: ", "", 1)
    page.wait(lambda: "Not watched: " + said in page.status(), "a file that is not a recording: " + said)
    menu_shown(page, "dweller afresh at its menu")
    for f in (game, save, bad):
        os.unlink(f)


def alert_text(d):
    try:
        return d.switch_to.alert.text
    except Exception:
        return None


# The share of a cell's pixel columns that hold some of its foreground.
INK_WIDTH_JS = """
const [x, y, colour] = arguments;
const c = document.getElementById('screen');
const w = c.width / 80, h = c.height / 25;
const pixels = c.getContext('2d').getImageData(x * w, y * h, w, h).data;
let columns = 0;
for (let px = 0; px < w; px++) {
    let ink = false;
    for (let py = 0; py < h && !ink; py++) {
        const at = 4 * (py * w + px);
        ink = Math.abs(pixels[at] - colour[0]) + Math.abs(pixels[at + 1] - colour[1]) + Math.abs(pixels[at + 2] - colour[2]) < 60;
    }
    if (ink) columns++;
}
return columns / w;
"""


def edit_a_page(page, name):
    """The editor, with what the live region says of its prompts and save,
    and a smiling face (glyph 1) drawn across its cell."""
    page.keys("e")
    page.wait_text(4, 4, "1 - Open File", "e: the editor's menu")
    page.keys("1")
    page.wait_text(4, 4, "Input File Name", "1: the name prompt")
    page.wait(lambda: page.spoken("Input File Name (e - return to menu): type the name"), "the live region says the prompt")
    page.keys(name)
    page.wait_text(40, 4, name, "the typed name is echoed")
    page.keys(Keys.ENTER)
    page.wait(lambda: page.screen()["title"].startswith("X:0 Y:0 attr:52 s:*"), "the editor's title in the document")
    page.wait(lambda: page.spoken("Editing the page"), "the live region says that the page is being edited")
    page.keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.screen()["title"].startswith("X:1 Y:0 "), "a move right")
    page.wait(lambda: page.spoken("X:1 Y:0 attr:52"), "the live region says the cursor's place")
    page.keys("v")
    page.wait(lambda: page.at(1, 0, 1) == "*", "v pastes the cursor's cell")
    page.keys("s")
    page.wait(lambda: page.spoken("Type the number, then Enter"), "s: the live region asks for the number")
    page.keys("1", Keys.ENTER, Keys.ARROW_RIGHT, "v")
    page.wait(lambda: page.at(2, 0, 1) == "\u263a", "a glyph 1 pasted: the smiling face")
    width = page.driver.execute_script(INK_WIDTH_JS, 2, 0, [170, 0, 0])  # attribute 52: red on cyan
    check(width >= 0.75, "the face spans %.0f %% of its cell's width" % (100 * width))
    page.shot("editor")
    axe_clean(page, "the editor")
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc saves and goes back to the menu")
    check(page.spoken("Saved " + name), "the live region says that %s was saved" % name)


# A page file stored as the page has always kept them: in the database
# "/pages", store "FILE_DATA", keyed by path, {timestamp, mode, contents}.
STORE_AS_BEFORE_JS = """
const [path, base64, done] = arguments;
const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
const req = indexedDB.open('/pages', 21);
req.onerror = () => done('open: ' + req.error.name);
req.onsuccess = () => {
    const db = req.result;
    const tx = db.transaction('FILE_DATA', 'readwrite');
    tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 33188, contents: bytes}, path);
    tx.oncomplete = () => { db.close(); done('stored'); };
    tx.onabort = () => { db.close(); done('write: ' + (tx.error && tx.error.name)); };
};
"""


def reopen_the_page(page, name, source):
    """After a reload: the saved page, and one stored as earlier pages kept them."""
    with open(os.path.join(source, "1.scr"), "rb") as f:
        opening = base64.b64encode(f.read()).decode()
    check(page.driver.execute_async_script(STORE_AS_BEFORE_JS, "/pages/before.scr", opening) == "stored",
          "a page file stored as earlier versions of the page kept them")
    page.open()
    menu_shown(page, "after a reload, the menu")
    check("before.scr" in page.stored(), "that file is offered too")
    page.keys("e", "1", "before.scr", Keys.ENTER)
    page.wait_text(10, 8, "a dweller of the deep", "and opens in the editor: the opening page")
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: back to the menu")
    page.keys("e", "1", name, Keys.ENTER)
    page.wait(lambda: page.screen()["title"].startswith("X:0 Y:0 "), "the saved page opens again")
    s = page.screen()
    check(s["text"].split("\n")[0][1] == "*" and s["attrs"].split("\n")[0][4:8] == "0034",
          "the pasted cell is there after the reload, glyph and attribute")
    page.shot("reopened")
    stored = page.stored()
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
    stored = page.stored()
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


def leave(page, downloads):
    page.keys(Keys.ESCAPE)
    page.wait(lambda: page.state()["ended"], "Esc at the menu ends the program")
    shown = page.driver.find_element(By.ID, "ended").is_displayed()
    check(shown and "dweller has ended" in page.driver.find_element(By.ID, "ended-text").text,
          "the page says so and offers to start again")
    if page.shots:
        page.driver.save_screenshot(os.path.join(page.shots, "ended.png"))
    ended_is_modal(page)
    path = download_recording(page, downloads, "ended-record")
    stamps = recording_lines(path) if path else []
    check(stamps[-1:] and stamps[-1][1] == 27, "and the run's whole recording, to its last Esc")
    page.driver.find_element(By.ID, "again").click()
    page.wait(lambda: page.state()["started"] and page.at(4, 4, 12) == "1 - New game", "Start again")


# --- every device and key ------------------------------------------------------------

AXE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "axe", "axe.min.js")
axe_states = []


def axe_clean(page, state):
    """axe-core (tests/web/axe) finds nothing in the page as it is now."""
    d = page.driver
    if not d.execute_script("return !!window.axe"):
        with open(AXE_PATH, encoding="utf-8") as f:
            d.execute_script(f.read())
    found = d.execute_async_script(
        "const done = arguments[0];"
        "axe.run(document, {resultTypes: ['violations']}).then(r => done(r.violations.map("
        "v => v.id + ' (' + v.impact + '): ' + v.nodes.map(n => n.target.join(' ')).join(', '))),"
        " e => done(['axe failed: ' + e]))")
    axe_states.append(state)
    return check(found == [], "axe in %s: %s" % (state, found or "no violations"))


def cdp_key(page, kind, key, code, vk, repeat=False):
    page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
        "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
        "autoRepeat": repeat})


def hold_escape(page, seconds, leave_fullscreen_at=None):
    """Esc held down as a keyboard holds it: one key down, repeats every
    33 ms (the DevTools protocol's autoRepeat), one key up. Where the
    browser has not left fullscreen by leave_fullscreen_at, the page is
    made to leave it then, as the browser does of a held Esc."""
    d = page.driver
    cdp_key(page, "rawKeyDown", "Escape", "Escape", 27)
    started = time.time()
    left_by_browser = None
    while time.time() - started < seconds:
        time.sleep(0.033)
        cdp_key(page, "rawKeyDown", "Escape", "Escape", 27, repeat=True)
        if leave_fullscreen_at is not None and left_by_browser is None and time.time() - started >= leave_fullscreen_at:
            left_by_browser = not d.execute_script("return !!document.fullscreenElement")
            if not left_by_browser:
                d.execute_script("document.exitFullscreen()")
    cdp_key(page, "keyUp", "Escape", "Escape", 27)
    return left_by_browser


def escape_held(page):
    """Esc held for 2.5 s is one Esc's worth at most: in fullscreen, where
    the page holds Esc, none (fullscreen is left, the game goes on, and so
    does the menu); outside it, one (the game is left, dweller not ended)."""
    d = page.driver
    page.open()
    d.find_element(By.ID, "screen").click()
    for where in ("a game", "the menu"):
        if where == "a game":
            page.keys("1")
            page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game, to hold Esc in")
        d.find_element(By.ID, "fullscreen").click()
        page.wait(lambda: d.execute_script("return !!document.fullscreenElement"), "Fullscreen clicked: fullscreen")
        check(page.active() == "screen", "and the screen has the focus again")
        locked = page.wait(lambda: page.state()["escapeLocked"], "the page holds Esc in fullscreen", 3)
        by_browser = hold_escape(page, 2.5, 1.5)
        page.wait(lambda: not d.execute_script("return !!document.fullscreenElement"),
                  "Esc held 2.5 s in %s: fullscreen left (%s)" % (where, "by the browser" if by_browser else "made to"))
        time.sleep(0.5)
        st = page.state()
        if where == "a game":
            check(not st["ended"] and page.at(62, 3, 7) == "gtime: " and locked,
                  "the repeats that followed reached nothing: the game goes on")
        else:
            check(not st["ended"], "the repeats that followed reached nothing: dweller goes on")
            menu_shown(page, "and the menu stays")
        if where == "a game":
            page.keys(Keys.ESCAPE)
            menu_shown(page, "a short Esc then: the menu")
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game, without fullscreen")
    hold_escape(page, 2.5)
    time.sleep(0.5)
    check(not page.state()["ended"], "Esc held 2.5 s outside fullscreen: dweller has not ended")
    menu_shown(page, "one Esc's worth: the game left for the menu")
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "held arrows still walk")
    cdp_key(page, "rawKeyDown", "ArrowRight", "ArrowRight", 39)
    for _ in range(25):
        time.sleep(0.033)
        cdp_key(page, "rawKeyDown", "ArrowRight", "ArrowRight", 39, repeat=True)
    cdp_key(page, "keyUp", "ArrowRight", "ArrowRight", 39)
    page.wait(lambda: page.rows()[1].find("@") >= 3, "an arrow held down walks on: the dweller at column %d"
              % page.rows()[1].find("@"))
    page.keys(Keys.ESCAPE)
    menu_shown(page, "the menu")


PHONE_JS = """
const rect = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const shown = e => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
const ids = ['touch-1', 'touch-e', 'touch-esc', 'touch-enter', 'touch-left', 'touch-up', 'touch-down', 'touch-right'];
const bar = [...document.querySelectorAll('#watch-bar button, #watch-bar input, #watch-speed, #watch-times')].filter(shown);
return {w: innerWidth, h: innerHeight, scrollX: scrollX, scrollY: scrollY,
        scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight,
        screen: rect(document.getElementById('screen')),
        keys: Object.fromEntries(ids.map(id => [id, rect(document.getElementById(id))])),
        bar: bar.map(e => [e.id || e.textContent, rect(e)]),
        dpr: devicePixelRatio, state: window.dwellerHook.state()};
"""

PORTRAITS = [(320, 568, 2), (360, 640, 3), (375, 667, 2), (390, 844, 3), (412, 915, 2.625), (768, 1024, 2)]
LANDSCAPES = [(568, 320, 2), (640, 360, 3), (667, 375, 2), (740, 360, 3), (844, 390, 3), (915, 412, 2.625)]


def inside(r, w, h):
    return r[0] >= 0 and r[1] >= 0 and r[2] <= w + 0.5 and r[3] <= h + 0.5


def overlap(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


def set_phone(page, w, h, dpr, touch=True):
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 1})
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": w, "height": h, "deviceScaleFactor": dpr, "mobile": touch})


def clear_phone(page):
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


def tap(page, key_id):
    """A touch on the middle of a key, where it is: nothing scrolls first."""
    d = page.driver
    x, y = d.execute_script("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                            "return [r.left + r.width / 2, r.top + r.height / 2];", key_id)
    for kind in ("touchStart", "touchEnd"):
        d.execute_cdp_cmd("Input.dispatchTouchEvent",
                          {"type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})


def phones_play(page, downloads):
    """On every phone size, portrait and landscape, the screen and the keys
    a game needs are in the window together, with nothing scrolled, and
    play a game by touch; while a recording is watched the watch bar is
    in the window too, its controls apart, and the arrangement stays."""
    d = page.driver
    short = os.path.join(downloads, "short.keys")
    write_script(short, [(300, 49)] + [(1000 + 400 * i, k) for i in range(30) for k in (224, 77 if i % 2 else 80)])
    for w, h, dpr in PORTRAITS + LANDSCAPES:
        what = "%d x %d at %g: " % (w, h, dpr)
        set_phone(page, w, h, dpr)
        page.open()
        m = d.execute_script(PHONE_JS)
        keys_in = all(inside(r, w, h) for r in m["keys"].values())
        check(m["scrollY"] == 0 and m["scrollW"] <= w and inside(m["screen"], w, h) and keys_in,
              what + "the screen (%s) and the eight touch keys in the window, nothing scrolled (page %d x %d)"
              % ([round(x) for x in m["screen"]], m["scrollW"], m["scrollH"]))
        check(not any(overlap(r, m["screen"]) for r in m["keys"].values()), what + "no key over the screen")
        k = m["keys"]
        check(round(k["touch-left"][1]) == round(k["touch-down"][1]) == round(k["touch-right"][1])
              and k["touch-up"][3] <= k["touch-down"][1] + 0.5,
              what + "the arrows as a keyboard has them: up over left, down and right")
        cell = m["state"]["cell"]
        if h > w:
            check(cell["h"] / dpr >= 10, what + "cells %d x %d device pixels: glyphs %.1f CSS pixels tall"
                  % (cell["w"], cell["h"], cell["h"] / dpr))
        tap(page, "touch-1")
        page.wait(lambda: page.at(62, 3, 7) == "gtime: ", what + "a tap on 1: a game")
        tap(page, "touch-down")
        page.wait(lambda: page.rows()[2][1] == "@", what + "a tap on the down arrow: the dweller at (1, 2)")
        time.sleep(0.3)  # the dweller steps at most every quarter of a second
        tap(page, "touch-right")
        page.wait(lambda: page.rows()[2][2] == "@", what + "a tap on the right arrow: (2, 2)")
        check(d.execute_script("return scrollY") == 0, what + "still nothing scrolled")
        name = {(320, 568): "phone-small", (390, 844): "phone", (844, 390): "phone-landscape",
                (568, 320): "phone-small-landscape", (768, 1024): "tablet"}.get((w, h))
        if name:
            page.shot_page(name)
        if (w, h) in ((390, 844), (844, 390)):
            axe_clean(page, "a game on a phone of %d x %d" % (w, h))
        tap(page, "touch-esc")
        menu_shown(page, what + "a tap on Esc: the menu")
        side = m["state"]["side"]
        watch_file(page, short)
        page.wait(lambda: watching(page)["on"], what + "a recording watched")
        time.sleep(0.3)
        m = d.execute_script(PHONE_JS)
        bar = m["bar"]
        apart = all(not overlap(a[1], b[1]) for i, a in enumerate(bar) for b in bar[i + 1:])
        check(len(bar) >= 8 and all(inside(r, w, h) for _, r in bar) and apart and inside(m["screen"], w, h),
              what + "the watch bar's %d controls in the window and apart, to %.0f x %.0f, the screen too"
              % (len(bar), max(r[2] for _, r in bar), max(r[3] for _, r in bar)))
        check(m["state"]["side"] == side and m["scrollW"] <= w,
              what + "the arrangement stays (%s), nothing wider than the window" % ("side" if side else "stacked"))
        if (w, h) in ((320, 568), (844, 390)):
            page.shot_page("phone-watching" if h > w else "phone-landscape-watching")
            axe_clean(page, "watching on a phone of %d x %d" % (w, h))
        page.keys(Keys.ESCAPE)
        page.wait(lambda: not watching(page)["on"], what + "Esc stops watching")
    # A window of a computer's: watching takes its room, the arrangement stays.
    clear_phone(page)
    d.set_window_size(1280, 800)
    page.open()
    side = page.state()["side"]
    cell = page.state()["cell"]
    watch_file(page, short)
    page.wait(lambda: watching(page)["on"], "1280 x 800: a recording watched")
    time.sleep(0.3)
    st = page.state()
    check(st["side"] == side and st["cell"]["w"] <= cell["w"],
          "1280 x 800: the arrangement stays as it was (%s), cells %d then %d wide"
          % ("side" if side else "stacked", cell["w"], st["cell"]["w"]))
    page.keys(Keys.ESCAPE)
    page.wait(lambda: not watching(page)["on"], "Esc stops watching")
    d.set_window_size(1000, 660)
    os.unlink(short)


def help_opens_at_its_heading(page):
    """The help opens scrolled to its heading, which has the focus, on
    phones too; Close gives the focus back to the screen."""
    d = page.driver
    for w, h, dpr in [(360, 640, 3), (390, 844, 3), (844, 390, 3), (1000, 660, 1)]:
        if dpr == 1:
            clear_phone(page)
        else:
            set_phone(page, w, h, dpr)
        page.open()
        d.find_element(By.ID, "help-button").click()
        at = d.execute_script("const g = document.getElementById('help'), t = document.getElementById('help-title');"
                              "return [g.scrollTop, t.getBoundingClientRect().top - g.getBoundingClientRect().top,"
                              " document.activeElement.id];")
        check(at[0] == 0 and 0 <= at[1] < 40 and at[2] == "help-title",
              "%d x %d: the help opens at its heading (scrolled %d px, heading at %d px), which has the focus (%s)"
              % (w, h, at[0], at[1], at[2]))
        if (w, h) == (390, 844):
            page.shot_page("help-phone")
            axe_clean(page, "the help on a phone")
        d.find_element(By.ID, "help-close").click()
        page.wait(lambda: page.active() == "screen", "%d x %d: Close gives the focus to the screen" % (w, h))
    clear_phone(page)


# The layout shifts of a page's load, as Chromium tells them, from its start.
CLS_JS = """
window.shifts = [];
new PerformanceObserver(list => {
    for (const e of list.getEntries())
        if (!e.hadRecentInput)
            window.shifts.push([Math.round(e.startTime), e.value,
                                (e.sources || []).map(s => (s.node && (s.node.id || s.node.nodeName)) + ' ' +
                                                           JSON.stringify([s.previousRect.y, s.currentRect.y])).join('; ')]);
}).observe({type: 'layout-shift', buffered: true});
"""


def layout_steady(page):
    """On a slow link the page moves nothing while it loads: its layout
    shift stays under 0.1 on phones held both ways and on a computer."""
    d = page.driver
    script = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": CLS_JS})
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 150, "downloadThroughput": 120 * 1024, "uploadThroughput": 60 * 1024})
    for w, h, dpr in [(390, 844, 3), (320, 568, 2), (844, 390, 3), (568, 320, 2), (1000, 660, 1)]:
        if dpr == 1:
            clear_phone(page)
        else:
            set_phone(page, w, h, dpr)
        QuietHandler.program_gate.clear()
        d.get(page.url)
        time.sleep(1.5)
        QuietHandler.program_gate.set()
        page.wait(lambda: page.state()["ready"], "%d x %d on a slow link: the program starts" % (w, h), 40)
        time.sleep(1)
        shifts = d.execute_script("return window.shifts")
        total = sum(v for _, v, _ in shifts)
        check(total < 0.1, "%d x %d: layout shift %.3f while loading %s" % (w, h, total, shifts[:5]))
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})
    clear_phone(page)


def controls_give_the_focus_back(page):
    """Every control gives the focus back to the screen, so that the next
    key is the program's: Fullscreen (a 1 then starts a game), Help,
    Describe, the touch keys and the watch bar's buttons from the keyboard."""
    d = page.driver
    page.open()
    d.find_element(By.ID, "fullscreen").click()
    page.wait(lambda: d.execute_script("return !!document.fullscreenElement"), "a click on Fullscreen")
    check(page.active() == "screen", "the screen has the focus after it")
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "and a 1 starts a game")
    d.execute_script("document.exitFullscreen()")
    page.wait(lambda: not d.execute_script("return !!document.fullscreenElement"), "out of fullscreen")
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: the menu")
    for control in ("describe", "help-button"):
        d.execute_script("document.getElementById(arguments[0]).focus()", control)
        page.keys(Keys.ENTER)
        if control == "help-button":
            page.keys(Keys.ESCAPE)
        page.wait(lambda: page.active() == "screen", "%s used from the keyboard: the screen has the focus again" % control)


def ear_game(page):
    """Playing by ear: after each step the live region says where the
    dweller is, as the screen shows it, and what is near; F2 says the whole
    screen with the clocks, which the steps never say; left alone it says
    something at most once a second; the words can be turned off."""
    d = page.driver
    page.open()
    check("private window only until it is closed" in page.status(),
          "the status line says that a private window keeps the pages until it is closed: " + page.status())
    d.find_element(By.ID, "screen").click()
    page.keys("1")
    page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "a game to play by ear")
    page.wait(lambda: page.spoken("column 1, row 1"), "its start says where the dweller is: column 1, row 1")
    for key, x, y in [(Keys.ARROW_RIGHT, 2, 1), (Keys.ARROW_DOWN, 2, 2), (Keys.ARROW_DOWN, 2, 3), (Keys.ARROW_LEFT, 1, 3)]:
        page.keys(key)
        page.wait(lambda: page.rows()[y][x] == "@", "a step to (%d, %d)" % (x, y))
        page.wait(lambda: page.spoken("column %d, row %d" % (x, y)), "the live region says column %d, row %d" % (x, y))
    check(page.spoken("column 1, row 3, wall ahead"), "and the wall ahead of the last step")
    steps = [t for t in page.state()["spoken"] if "column" in t]
    check(all("time" not in t for t in steps), "no clock in the words of a step: %s" % steps[-1:])
    check(any("salamander" in t or "gold" in t for t in steps), "what is in sight, which way and how far: %s" % steps[-1:])
    page.keys(Keys.F2)
    page.wait(lambda: page.spoken("ctime: ") and page.spoken("gtime: "), "F2: the whole screen, with the clocks")
    full = [t for t in page.state()["spoken"] if "gtime: " in t][-1]
    check("column 1, row 3; wall left" in full, "where the dweller is and what stands in its way: " + full[:90])
    check(page.rows()[3][1] == "@" and page.at(62, 3, 7) == "gtime: ", "F2 is the page's: the game did not take it")
    # Left alone: at most one announcement a second.
    st = page.state()
    since = st["now"]
    time.sleep(8)
    st = page.state()
    times = [t for t in st["spokenAt"] if t > since + 50]
    gaps = [b - a for a, b in zip(times, times[1:])]
    check(len(times) <= 9 and all(g >= 950 for g in gaps),
          "left alone 8 s: %d announcements, %s ms apart at least" % (len(times), min(gaps) if gaps else "-"))
    print("announcements while idle: %s" % [t for t, at in zip(st["spoken"], st["spokenAt"]) if at > since + 50][:3])
    axe_clean(page, "a game played by ear")
    d.execute_script("document.getElementById('by-ear').focus()")
    check(d.find_element(By.ID, "ear").is_displayed(), "the listener's controls show while one has the focus")
    page.shot_page("by-ear")
    axe_clean(page, "the listener's controls focused")
    page.keys(Keys.SPACE)
    check(page.active() == "screen" and not d.execute_script("return document.getElementById('by-ear').checked"),
          "Play by ear turned off, the focus back on the screen")
    count = len([t for t in page.state()["spoken"] if "column" in t])
    page.keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.rows()[3][2] == "@", "a step with the words off")
    time.sleep(1)
    check(len([t for t in page.state()["spoken"] if "column" in t]) == count, "is not said")
    d.execute_script("document.getElementById('by-ear').click()")
    d.find_element(By.ID, "screen").click()
    page.keys(Keys.ESCAPE)
    menu_shown(page, "Esc: the menu")


def ear_watch(page, replay, source, downloads):
    """Watching says the same as playing: the steps of the watched game."""
    game = os.path.join(downloads, "ear.keys")
    write_script(game, [(300, 49), (1500, 224), (1500, 77), (2500, 224), (2500, 77), (3500, 224), (3500, 80)])
    watch_file(page, game)
    page.wait(lambda: watching(page)["on"], "a recording watched by ear")
    page.wait(lambda: page.spoken("column 2, row 1") and page.spoken("column 3, row 1") and page.spoken("column 3, row 2"),
              "the live region says the watched dweller's steps as a game's", 10)
    page.keys(Keys.END)
    page.wait(lambda: watching(page)["atEnd"], "its end")
    seek = page.driver.execute_script("const s = document.getElementById('watch-seek'); return [s.value, s.max];")
    check(seek[0] == seek[1], "the seek bar at its end with the time: %s of %s" % tuple(seek))
    page.driver.find_element(By.ID, "screen").click()
    page.keys(Keys.TAB)
    check(page.active() == "watch-play", "while watching, Tab from the screen goes on to the watch bar: %s" % page.active())
    page.driver.find_element(By.ID, "screen").click()
    page.keys("q")
    page.wait(lambda: not watching(page)["on"], "q stops watching")
    os.unlink(game)


# A stand-in for the browser's file picker that gives a file of the page's
# own storage (the origin's private file system), which the test writes to
# as a recorder would.
FOLLOW_JS = {
    "pick": """
const [name, done] = arguments;
navigator.storage.getDirectory().then(root => root.getFileHandle(name, {create: true})).then(handle => {
    window.showOpenFilePicker = async () => [handle];
    done('ok');
}, e => done(String(e)));
""",
    "write": """
const [name, text, keep, done] = arguments;
navigator.storage.getDirectory().then(root => root.getFileHandle(name, {create: true}))
    .then(h => h.createWritable({keepExistingData: keep}))
    .then(async w => { if (keep) { const f = await (await navigator.storage.getDirectory()).getFileHandle(name);
                                   await w.seek((await f.getFile()).size); }
                       await w.write(text); await w.close(); done('ok'); }, e => done(String(e)));
""",
    "move": """
const [name, text, x, done] = arguments;
navigator.storage.getDirectory().then(root => root.getFileHandle(name))
    .then(h => h.createWritable({keepExistingData: true}))
    .then(async w => {
        const f = await (await navigator.storage.getDirectory()).getFileHandle(name);
        await w.seek((await f.getFile()).size);
        await w.write(text);
        await w.close();
        const written = performance.now();
        const look = () => {
            if (window.dwellerHook.screen().text.split('\\n')[1][x] === '@')
                done(performance.now() - written);
            else if (performance.now() - written > 3000)
                done(-1);
            else
                setTimeout(look, 5);
        };
        look();
    }, e => done(String(e)));
""",
    "cut": """
const [name, size, done] = arguments;
navigator.storage.getDirectory().then(root => root.getFileHandle(name))
    .then(h => h.createWritable({keepExistingData: true}))
    .then(async w => { await w.truncate(size); await w.close(); done('ok'); }, e => done(String(e)));
""",
}


def follow_in_page(page):
    """Follow a recording: where the page can read a chosen file again as
    it grows (Chromium's file picker, here given a file the test writes), it
    watches a recording still written from where it has come to, each move
    shown within half a second of being written, and says when it ends or
    is cut short."""
    d = page.driver
    page.open()
    if not check(page.state()["canFollow"] and d.find_element(By.ID, "follow-button").is_displayed(),
                 "Chromium can follow a recording: the Follow button"):
        return
    head = "# dweller 1.0.0, recorded 2026-01-01 00:00:00 UTC\n"
    for ending in ("end", "cut"):
        name = "live-%s.keys" % ending
        # Each key stamped with the time since the recording's start, as
        # the recorder stamps it.
        begun = time.time()
        check(d.execute_async_script(FOLLOW_JS["write"], name, head + "300 49\n", False) == "ok",
              "a recording being written: its first key")
        check(d.execute_async_script(FOLLOW_JS["pick"], name) == "ok", "the picker gives it")
        d.find_element(By.ID, "follow-button").click()
        page.wait(lambda: watching(page)["on"] and watching(page)["follows"], "Follow: it is followed")
        check("following" in d.find_element(By.ID, "watch-times").text, "the times say so: " +
              d.find_element(By.ID, "watch-times").text)
        page.wait(lambda: page.at(62, 3, 7) == "gtime: ", "its game shows, at the newest key")
        lags = []
        for x in range(2, 6):
            time.sleep(0.4)
            ms = 300 + int(1000 * (time.time() - begun))
            lag = d.execute_async_script(FOLLOW_JS["move"], name, "%d 224\n%d 77\n" % (ms, ms), x)
            if check(isinstance(lag, (int, float)) and lag >= 0, "a move written: the dweller at (%d, 1)" % x):
                lags.append(lag / 1000)
        # The terminal's bound is half a second; the page adds its look at
        # the file (every 50 ms) and the browser's timers.
        check(lags and max(lags) < 0.75, "each shown within 0.75 s of being written: %s s"
              % ["%.2f" % t for t in lags])
        if ending == "end":
            d.execute_async_script(FOLLOW_JS["write"], name, "%d 27\n# end\n" % (ms + 400), True)
            page.wait(lambda: "the recording is over" in page.status(), "its end line: the page says it is over: " +
                      page.status(), 5)
        else:
            d.execute_async_script(FOLLOW_JS["cut"], name, len(head) + 7)
            page.wait(lambda: "cut short" in page.status(), "cut short under it: the page says so: " + page.status(), 5)
        page.keys(Keys.ESCAPE)
        page.wait(lambda: not watching(page)["on"], "Esc stops following")
        menu_shown(page, "the menu afresh")


def ended_is_modal(page):
    """The end's box is modal: Tab stays in it; the status line is clear."""
    d = page.driver
    page.keys(Keys.TAB, Keys.TAB, Keys.TAB)
    inside_box = d.execute_script("return document.getElementById('ended').contains(document.activeElement)")
    check(inside_box and page.status() == "", "the end's box keeps the focus (%s), the status line is clear: %r"
          % (page.active(), page.status()))
    axe_clean(page, "the end")


def compressed(url):
    """The site's server sends compressed files to a browser that takes them."""
    import gzip
    import urllib.request
    for name in ("dweller.wasm", "dweller.js", "page.js", "index.html"):
        req = urllib.request.Request(url.replace("index.html", name), headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(req) as r:
            body = r.read()
            enc = r.headers.get("Content-Encoding")
        plain = urllib.request.urlopen(url.replace("index.html", name)).read()
        check(enc == "gzip" and gzip.decompress(body) == plain,
              "%s sent compressed: %d bytes for %d" % (name, len(body), len(plain)))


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
    port = server.server_address[1]
    url = "http://127.0.0.1:%d/index.html" % port
    QuietHandler.program_gate.set()
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as downloads:
        driver = start_browser(profile, downloads)
        try:
            page = Page(driver, url, args.shots)
            before_start(page, downloads, args.source)
            menu_shown(page, "the menu")
            axe_clean(page, "the menu")
            menu_read(page)
            page.shot("menu")
            page.shot_page("page")
            idle_and_resized(page)
            same_game(page, records)
            recorded = record_and_replay(page, args.replay, args.source, downloads)
            watch_in_page(page, args.replay, args.source, downloads, recorded)
            page.open()  # a new program: the generator starts again
            play_a_move(page)
            touch_row(page)
            phone_layouts(page)
            phones_play(page, downloads)
            help_opens_at_its_heading(page)
            layout_steady(page)
            escape_held(page)
            controls_give_the_focus_back(page)
            ear_game(page)
            ear_watch(page, args.replay, args.source, downloads)
            follow_in_page(page)
            page.open()
            keyboard_path(page, downloads, args.source)
            edit_a_page(page, "web.scr")
            axe_clean(page, "the editor, after a save")
            reopen_the_page(page, "web.scr", args.source)
            second_tab(page, "web.scr")
            load_and_download(page, downloads, args.source)
            storage_fails(page, "full", "full.scr", "full")
            storage_fails(page, "stuck", "stuck.scr", None)
            storage_stuck_at_start(page)
            leave(page, downloads)
            compressed(url)
            for entry in driver.get_log("browser"):
                check(entry["level"] != "SEVERE", "browser console: " + entry["message"])
        finally:
            driver.quit()
        site_data_refused(url, args.shots)
    server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
