// The page around dweller's WebAssembly program (dweller.js): draws its
// 80 x 25 screen on a canvas, gives the screen's text to assistive
// technology, turns keydown events into its key codes, keeps the page files
// in the browser's storage and offers loading and downloading them, offers
// the recording of the run, and watches a recording with controls of its
// own. The program calls in through Module.dweller (src/platform/web.cpp).
"use strict";

var Module = (function () {
    // The screen the page draws, the size of the program's (start checks).
    const cols = 80;
    const rows = 25;
    const cellCount = cols * rows;
    // The 16 console colours, by number (bit 0 blue, 1 green, 2 red, 3 bright).
    const palette = [
        "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
        "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
    ];
    // Fonts of the computer itself that have the block, shade and box glyphs.
    const fonts = '"DejaVu Sans Mono", "Liberation Mono", "Cascadia Mono", Consolas, Menlo, monospace';
    // Block glyphs are filled rectangles, so that neighbouring cells meet
    // without a seam: the left, top, right and bottom edges in halves of a cell.
    const blocks = {
        219: [0, 0, 2, 2],  // full block
        220: [0, 1, 2, 2],  // lower half
        221: [0, 0, 1, 2],  // left half
        222: [1, 0, 2, 2],  // right half
        223: [0, 0, 2, 1],  // upper half
    };
    // The smiling faces (1 and 2, the second filled) are drawn too: the
    // fonts' are small and thin, the console's fill the cell's width.
    const faces = { 1: false, 2: true };
    const blank = new Set([0, 32, 255]);
    const ring = 4;                 // CSS pixels around the screen for its focus ring
    const fileCap = 1024 * 1024;    // far more than any page file
    const readerPause = 400;        // ms at least between two updates of the screen's text
    const heldPause = 1000;         // ms after which words the program held back are asked for again
    const stretch = 1.5;            // how much taller than the font's a cell may be where the window is tall
    const storageWait = 5000;       // ms before a storage that does not answer is given up
    // The program records each run here from its start (dweller --record),
    // in memory; a recording to watch goes into watchDir.
    const recordingPath = "/recording.keys";
    const endLine = "# end\n";      // the last line of a whole recording
    const watchDir = "/watch";
    const watchCap = 32 * 1024 * 1024;  // far more than hours of play

    const page = document.getElementById("page");
    const screenBox = document.getElementById("screen-box");
    const screenCol = document.getElementById("screen-col");
    const canvas = document.getElementById("screen");
    const ctx = canvas.getContext("2d", { alpha: false });
    const loading = document.getElementById("loading");
    const screenText = document.getElementById("screen-text");
    const announcer = document.getElementById("announce");
    const statusLine = document.getElementById("status");
    const loadButton = document.getElementById("load-button");
    const loadInput = document.getElementById("load");
    const storedList = document.getElementById("stored");
    const downloadButton = document.getElementById("download");
    const helpButton = document.getElementById("help-button");
    const helpDialog = document.getElementById("help");
    const fullscreenButton = document.getElementById("fullscreen");
    const touchKeys = document.getElementById("touch-keys");
    const endedBox = document.getElementById("ended");
    const endedText = document.getElementById("ended-text");
    const watchButton = document.getElementById("watch-button");
    const watchInput = document.getElementById("watch-file");
    const recordButton = document.getElementById("record");
    const followButton = document.getElementById("follow-button");
    const byEar = document.getElementById("by-ear");
    const describeButton = document.getElementById("describe");
    const helpTitle = document.getElementById("help-title");
    const watchBar = document.getElementById("watch-bar");
    const watchPlay = document.getElementById("watch-play");
    const watchSlower = document.getElementById("watch-slower");
    const watchFaster = document.getElementById("watch-faster");
    const watchSpeed = document.getElementById("watch-speed");
    const watchSeek = document.getElementById("watch-seek");
    const watchTimes = document.getElementById("watch-times");

    // Each cell as presented, and as the program's buffer holds it now.
    const shownGlyph = new Uint8Array(cellCount);
    const shownAttr = new Int32Array(cellCount);
    const nextGlyph = new Uint8Array(cellCount);
    const nextAttr = new Int32Array(cellCount);
    let glyphs = [];                               // the Unicode text of each glyph byte
    const glyphCodes = new Uint16Array(256).fill(32);  // and its UTF-16 code
    let cursor = { at: 0, size: 25, visible: false };
    let cell = { w: 9, h: 18, baseline: 14 };
    let fs = null;
    let memory = null;  // how the program's screen buffer lies in its memory (start)
    let dir = "";
    let started = false;
    let isReady = false;
    let hasEnded = false;
    let keyWaiter = null;
    let programTitle = "";  // the program's own title, which a watched one's replaces
    let markReady;
    const whenReady = new Promise(resolve => { markReady = resolve; });
    const frames = { count: 0, last: 0, max: 0, total: 0 };

    function say(text) {
        statusLine.textContent = text;
    }

    // --- drawing -------------------------------------------------------------

    // Fills, row by row in whole pixels so that it stays crisp, the part of
    // the ellipse around (cx, cy) with half axes a and b that lies between
    // the rows from and to (relative to cy); a ring of thickness t, or the
    // whole ellipse where t is 0.
    function ellipseRows(cx, cy, a, b, t, from, to) {
        for (let py = Math.floor(cy + from); py < Math.ceil(cy + to); py++) {
            const dy = py + 0.5 - cy;
            if (Math.abs(dy) >= b)
                continue;
            const outer = a * Math.sqrt(1 - (dy / b) * (dy / b));
            const left = Math.round(cx - outer);
            const right = Math.round(cx + outer);
            const ib = b - t;
            if (t === 0 || Math.abs(dy) >= ib) {
                ctx.fillRect(left, py, right - left, 1);
                continue;
            }
            const inner = (a - t) * Math.sqrt(1 - (dy / ib) * (dy / ib));
            const innerLeft = Math.max(left + 1, Math.round(cx - inner));
            const innerRight = Math.min(right - 1, Math.round(cx + inner));
            ctx.fillRect(left, py, innerLeft - left, 1);
            ctx.fillRect(innerRight, py, right - innerRight, 1);
        }
    }

    // A smiling face across the cell's width, as the console draws glyphs 1
    // and 2: an outline, or a filled face whose eyes and mouth are holes.
    function drawFace(x, y, filled, bg) {
        const w = cell.w;
        const h = cell.h;
        const t = Math.max(1, Math.round(w / 9));
        const a = w * 0.45;
        const b = h * 0.28;
        const cx = x + w / 2;
        const cy = y + Math.round(h * 0.41);
        ellipseRows(cx, cy, a, b, filled ? 0 : t, -b, b);
        if (filled)
            ctx.fillStyle = bg;
        const eye = Math.max(t, Math.round(h / 16));
        const eyeY = Math.round(cy - b * 0.45);
        ctx.fillRect(Math.round(cx - a * 0.45) - Math.floor(t / 2), eyeY, t, eye);
        ctx.fillRect(Math.round(cx + a * 0.45) - Math.floor(t / 2), eyeY, t, eye);
        ellipseRows(cx, cy, a * 0.55, b * 0.5, t, b * 0.1, b * 0.5);
    }

    function drawCell(i) {
        const ch = shownGlyph[i];
        const attr = shownAttr[i];
        const x = (i % cols) * cell.w;
        const y = Math.floor(i / cols) * cell.h;
        const fg = palette[attr & 15];
        ctx.fillStyle = palette[(attr >> 4) & 15];
        ctx.fillRect(x, y, cell.w, cell.h);
        ctx.fillStyle = fg;
        const b = blocks[ch];
        if (b) {
            const xs = [0, Math.floor(cell.w / 2), cell.w];
            const ys = [0, Math.floor(cell.h / 2), cell.h];
            ctx.fillRect(x + xs[b[0]], y + ys[b[1]], xs[b[2]] - xs[b[0]], ys[b[3]] - ys[b[1]]);
        } else if (!blank.has(ch)) {
            // A glyph may reach past its cell (the box and shade glyphs do),
            // and what it left in a neighbour's cell would stay there when
            // only this cell is drawn again.
            ctx.save();
            ctx.beginPath();
            ctx.rect(x, y, cell.w, cell.h);
            ctx.clip();
            if (ch in faces)
                drawFace(x, y, faces[ch], palette[(attr >> 4) & 15]);
            else
                ctx.fillText(glyphs[ch], x + cell.w / 2, y + cell.baseline, cell.w);
            ctx.restore();
        }
        if (cursor.visible && i === cursor.at) {
            const h = Math.max(2, Math.round(cell.h * Math.min(100, Math.max(1, cursor.size)) / 100));
            ctx.fillRect(x, y + cell.h - h, cell.w, h);
        }
    }

    function drawAll() {
        for (let i = 0; i < cellCount; i++)
            drawCell(i);
    }

    // The font's line height over its advance: a cell's aspect.
    function fontMetrics() {
        ctx.font = "100px " + fonts;
        const m = ctx.measureText("\u2588");
        const ascent = m.fontBoundingBoxAscent || 93;
        const descent = m.fontBoundingBoxDescent || 24;
        const advance = ctx.measureText("M").width || 60;
        return { ascent: ascent, descent: descent, ratio: (ascent + descent) / advance };
    }

    // The largest cell, in whole device pixels, that lets the grid fit the
    // screen's area as the page is arranged now: { w, h }. Where the window
    // is taller than wide, and the width bounds the cells, they may be
    // taller than the font's (up to stretch times), into the height left.
    // The area may reach past the window where the controls beside it are
    // taller than the window: the window bounds it too, less the watch bar
    // under the screen.
    function largestCell(dpr, ratio) {
        const room = screenBox.getBoundingClientRect();
        const under = screenCol.getBoundingClientRect().bottom - room.bottom;
        const view = document.documentElement;
        const pad = parseFloat(getComputedStyle(page).paddingBottom) || 0;
        const roomW = Math.max(0, Math.min(room.right, view.clientWidth - pad) - room.left - 2 * ring) * dpr;
        const roomH = Math.max(0, Math.min(room.bottom, view.clientHeight - pad - under) - room.top - 2 * ring) * dpr;
        let w = Math.max(1, Math.floor(roomW / cols));
        while (w > 1 && rows * Math.round(w * ratio) > roomH)
            w--;
        let h = Math.round(w * ratio);
        if (view.clientHeight > view.clientWidth)
            h = Math.max(h, Math.min(Math.floor(roomH / rows), Math.round(w * ratio * stretch)));
        return { w: w, h: h };
    }

    // Sizes the canvas to cells of c device pixels.
    function fit(c, dpr) {
        canvas.width = cols * c.w;
        canvas.height = rows * c.h;
        canvas.style.width = cols * c.w / dpr + "px";
        canvas.style.height = rows * c.h / dpr + "px";
        page.classList.add("fitted");
    }

    // Arranges the page the way that gives the screen the larger cells and
    // sizes the canvas to them. The arrangement is the window's, whether a
    // recording is watched or not: the watch bar only takes its room.
    function layout() {
        const dpr = window.devicePixelRatio || 1;
        const m = fontMetrics();
        canvas.style.width = canvas.style.height = "0";
        page.classList.remove("fitted", "side");
        const bar = !watchBar.hidden;
        watchBar.hidden = true;
        const stacked = largestCell(dpr, m.ratio);
        page.classList.add("side");
        const side = largestCell(dpr, m.ratio);
        if (side.w <= stacked.w)
            page.classList.remove("side");
        watchBar.hidden = !bar;
        let c = !bar ? (side.w > stacked.w ? side : stacked) : largestCell(dpr, m.ratio);
        fit(c, dpr);
        // Beside the controls, the watch bar under the screen is only as wide
        // as the screen once it is fitted, and may wrap: it must stay in the
        // window too.
        const bottom = document.documentElement.clientHeight - (parseFloat(getComputedStyle(page).paddingBottom) || 0);
        while (c.w > 1 && bar && watchBar.getBoundingClientRect().bottom > bottom) {
            const natural = Math.round(c.w * m.ratio);
            c = c.h > natural ? { w: c.w, h: c.h - 1 } : { w: c.w - 1, h: Math.round((c.w - 1) * m.ratio) };
            fit(c, dpr);
        }
        const w = c.w;
        const h = c.h;
        const px = h * 100 / (m.ascent + m.descent);
        cell = { w: w, h: h, baseline: m.ascent * px / 100 };
        ctx.font = px + "px " + fonts;
        ctx.textAlign = "center";
        ctx.textBaseline = "alphabetic";
        drawAll();
    }

    // --- presenting ------------------------------------------------------------

    // The view of the program's memory that reads a number of so many bytes,
    // and how far to shift a byte address for its index.
    function heapOf(bytes) {
        const views = { 1: [Module.HEAPU8, 0], 2: [Module.HEAPU16, 1], 4: [Module.HEAPU32, 2] };
        if (!views[bytes])
            throw new Error("a cell's field of " + bytes + " bytes");
        return views[bytes];
    }

    // Copies the program's screen buffer at ptr into nextGlyph and nextAttr,
    // each cell as the program says it lies in its memory (start).
    function readScreen(ptr) {
        const [glyphHeap, glyphShift] = heapOf(memory.symBytes);
        const [attrHeap, attrShift] = heapOf(memory.attrBytes);
        for (let i = 0, at = ptr; i < cellCount; i++, at += memory.cellBytes) {
            nextGlyph[i] = glyphHeap[(at + memory.symAt) >> glyphShift];
            nextAttr[i] = attrHeap[(at + memory.attrAt) >> attrShift];
        }
    }

    function titleText(ptr) {
        const heap = Module.HEAPU8;
        let text = "";
        for (let i = 0; i < memory.titleBytes && heap[ptr + i]; i++)
            text += glyphs[heap[ptr + i]];
        return text;
    }

    // The zero-terminated UTF-8 text at ptr in the program's memory.
    const decoder = new TextDecoder();
    function utf8Text(ptr) {
        const heap = Module.HEAPU8;
        let end = ptr;
        while (heap[end])
            end++;
        return decoder.decode(heap.subarray(ptr, end));
    }

    // The program is about to block: shows what changed since last time.
    function present(cellsPtr, titlePtr, at, size, visible) {
        const t0 = performance.now();
        readScreen(cellsPtr);
        const before = cursor.at;
        const cursorChanged = before !== at || cursor.size !== size || cursor.visible !== !!visible;
        cursor = { at: Math.min(at, cellCount - 1), size: size, visible: !!visible };
        let changed = cursorChanged;
        for (let i = 0; i < cellCount; i++) {
            if (nextGlyph[i] !== shownGlyph[i] || nextAttr[i] !== shownAttr[i]) {
                shownGlyph[i] = nextGlyph[i];
                shownAttr[i] = nextAttr[i];
                drawCell(i);
                changed = true;
            } else if (cursorChanged && (i === before || i === cursor.at)) {
                drawCell(i);
            }
        }
        const title = titleText(titlePtr);
        if (title !== programTitle) {
            programTitle = title;
            changed = true;
        }
        showTitle();
        if (watch.starting && !watch.on)
            watchRefused();
        if (changed)
            readerLater();
        const took = performance.now() - t0;
        frames.count++;
        frames.last = took;
        frames.total += took;
        frames.max = Math.max(frames.max, took);
    }

    // --- the screen for assistive technology -----------------------------------
    //
    // The 25 rows are text in a hidden element, and a polite live region says
    // what a listener must know of a new screen, in the program's words
    // (web_speech: it tells what the screen is and what changed since it was
    // last asked). Both follow the screen at most every readerPause ms, so
    // that a game's 20 frames a second cost little and do not flood a reader.

    const rowNodes = [];
    const readerRows = [];
    for (let y = 0; y < rows; y++) {
        rowNodes.push(screenText.appendChild(document.createElement("div")).appendChild(document.createTextNode("")));
        readerRows.push("");
    }
    let readerTimer = 0;
    let readerLast = -Infinity;
    const spoken = [];   // the last announcements, for the test
    const spokenAt = []; // and when each was made (performance.now())
    let heldTimer = 0;
    const reader = { updates: 0, ms: 0 };

    function readerLater() {
        if (!readerTimer)
            readerTimer = setTimeout(readerNow, Math.max(0, readerLast + readerPause - performance.now()));
    }

    function announce(text) {
        const line = document.createElement("p");
        line.textContent = text;
        announcer.replaceChildren(line);
        spoken.push(text);
        spokenAt.push(performance.now());
        if (spoken.length > 200) {
            spoken.shift();
            spokenAt.shift();
        }
    }

    const rowCodes = new Uint16Array(cols);
    function rowText(y) {
        for (let x = 0; x < cols; x++)
            rowCodes[x] = glyphCodes[shownGlyph[y * cols + x]];
        return String.fromCharCode.apply(null, rowCodes);
    }

    function readerNow() {
        readerTimer = 0;
        const t0 = performance.now();
        readerLast = t0;
        for (let y = 0; y < rows; y++) {
            const text = rowText(y).trimEnd();
            if (text !== readerRows[y]) {
                readerRows[y] = text;
                rowNodes[y].data = text;
            }
        }
        const said = utf8Text(Module._web_speech(byEar.checked ? 1 : 0));
        if (said)
            announce(said);
        clearTimeout(heldTimer);
        heldTimer = Module._web_speech_held() ? setTimeout(readerLater, heldPause) : 0;
        reader.updates++;
        reader.ms += performance.now() - t0;
    }

    // --- keys ----------------------------------------------------------------

    const encoder = new TextEncoder();

    // Hands a key to the program, waking it if it waits for one; true if the
    // key gave codes (and so is the program's, not the browser's).
    function press(key, mods) {
        const name = encoder.encode(key);
        if (name.length >= memory.keyNameBytes)
            return false;  // no key of the table has so long a name
        const at = Module._web_key_name();
        Module.HEAPU8.set(name, at);
        Module.HEAPU8[at + name.length] = 0;
        if (Module._web_key(mods) === 0)
            return false;
        wake();
        return true;
    }

    // Wakes the program if it waits for a key.
    function wake() {
        if (keyWaiter) {
            const waiter = keyWaiter;
            keyWaiter = null;
            waiter();
        }
    }

    // Keys reach the program while the screen has the focus. The function
    // keys stay the browser's (reload, fullscreen, its tools): the program
    // acts on none of them. So do the Ctrl, Alt and Meta combinations and
    // Shift+Tab, which web_key leaves.
    function onKeyDown(e) {
        if (!started || hasEnded || e.isComposing)
            return;
        const plain = !(e.shiftKey || e.ctrlKey || e.altKey || e.metaKey);
        if (e.key === describeKey && plain) {
            e.preventDefault();
            describe();
            return;
        }
        if (/^F\d+$/.test(e.key))
            return;
        // Esc held down is one press: its repeats would leave screen after
        // screen, and end dweller at the menu.
        if (e.key === "Escape" && (e.repeat || escapeHeld())) {
            e.preventDefault();
            if (!e.repeat)
                escapeDown = e.timeStamp;
            return;
        }
        // The watcher takes no Tab: it goes on to the watch bar.
        if (e.key === "Tab" && watch.on)
            return;
        let mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
        if (e.getModifierState && e.getModifierState("AltGraph"))
            mods &= ~(2 | 4);
        if (press(e.key, mods))
            e.preventDefault();
    }

    // In fullscreen the page holds Esc (a keyboard lock), and the browser
    // leaves fullscreen when it is held down: a short press is the
    // program's, given when it is let go.
    const escapeHold = 500;  // ms
    let escapeLocked = false;
    let escapeDown = -1;

    function escapeHeld() {
        return escapeLocked && !!document.fullscreenElement;
    }

    // The page's own key, which the program never gets: the whole screen
    // in words, for a listener.
    const describeKey = "F2";

    function describe() {
        if (!started || hasEnded)
            return;
        const said = utf8Text(Module._web_describe());
        announce(said || "Nothing to describe");
    }

    function onKeyUp(e) {
        if (e.key !== "Escape" || escapeDown < 0)
            return;
        if (e.timeStamp - escapeDown < escapeHold && started && !hasEnded)
            press("Escape", 0);
        escapeDown = -1;
    }

    // The keys of a touch screen's row, and the watcher's buttons: the same
    // names as keydown events. A touch or a click presses at once and leaves
    // the focus on the screen; Enter or Space on a focused button (a click
    // without a pointer) presses too.
    function touchKey(e) {
        const key = e.target.closest("[data-key]");
        if (!key || key.disabled || !started || hasEnded)
            return;
        if (e.type === "pointerdown")
            e.preventDefault();
        else if (e.detail !== 0)
            return;  // the pointer's press has been taken
        press(key.dataset.key, 0);
        if (e.type === "click")
            canvas.focus();  // from the keyboard: the screen has the keys again
    }

    function keyArrival() {
        return new Promise(resolve => { keyWaiter = resolve; });
    }

    // --- storage -------------------------------------------------------------
    //
    // The page files are kept in IndexedDB, as they always have been: one
    // database named for the folder, one store of entries keyed by path, each
    // { timestamp, mode, contents }. The program works on copies in memory,
    // read at the start and written back after every save. Whatever the
    // storage refuses, or does not answer within storageWait, leaves the
    // program running on its copies, and the page says that they are not kept.

    const dbName = "/pages";
    const dbVersion = 21;
    const dbStore = "FILE_DATA";
    const lockName = "dweller page files";
    let database = null;
    let storageKept = false;
    let storage = "";        // "kept", "other tab" or "refused"
    const kept = new Map();  // name -> mtime of each file as the storage holds it
    const keptBytes = new Map();  // name -> its contents there, put back where a save is refused
    let writing = Promise.resolve();

    function within(promise) {
        let timer;
        const late = new Promise((_, reject) => {
            timer = setTimeout(() => reject(new DOMException("the storage did not answer", "TimeoutError")), storageWait);
        });
        return Promise.race([promise, late]).finally(() => clearTimeout(timer));
    }

    function reason(e) {
        return (e && e.name) || String(e);
    }

    // One tab at a time keeps the page files: writing its files back makes
    // the storage equal to them, which would drop what another tab saved.
    // "kept", "other tab", or the browser's refusal.
    function claimStorage() {
        if (!navigator.locks)
            return Promise.resolve("kept");
        return within(new Promise((resolve, reject) => {
            navigator.locks.request(lockName, { ifAvailable: true }, lock => {
                resolve(lock ? "kept" : "other tab");
                return lock ? new Promise(() => {}) : undefined;  // held while the tab lives
            }).catch(reject);
        })).catch(e => e);
    }

    function openDatabase() {
        const opening = new Promise((resolve, reject) => {
            const req = indexedDB.open(dbName, dbVersion);
            req.onupgradeneeded = () => {
                const db = req.result;
                const store = db.objectStoreNames.contains(dbStore) ? req.transaction.objectStore(dbStore)
                                                                    : db.createObjectStore(dbStore);
                if (!store.indexNames.contains("timestamp"))
                    store.createIndex("timestamp", "timestamp", { unique: false });
            };
            req.onsuccess = () => resolve(req.result);
            req.onerror = () => reject(req.error);
        });
        return within(opening).catch(e => {
            opening.then(db => db.close(), () => {});
            throw e;
        });
    }

    // The stored page files of the folder: [path, entry] pairs.
    function readEntries(db) {
        return within(new Promise((resolve, reject) => {
            const tx = db.transaction(dbStore, "readonly");
            const store = tx.objectStore(dbStore);
            const keys = store.getAllKeys();
            const values = store.getAll();
            tx.oncomplete = () => resolve(keys.result.map((key, i) => [key, values.result[i]]));
            tx.onabort = () => reject(tx.error || new DOMException("the storage gave up", "AbortError"));
        }));
    }

    function mtimeOf(name) {
        return fs.stat(dir + "/" + name).mtime.getTime();
    }

    function copyIn(entries) {
        for (const [path, entry] of entries) {
            const name = String(path).slice(dir.length + 1);
            if (!String(path).startsWith(dir + "/") || !fitName(name) || !entry || !fs.isFile(entry.mode))
                continue;
            const to = dir + "/" + name;
            fs.writeFile(to, entry.contents);
            fs.chmod(to, entry.mode);
            fs.utime(to, entry.timestamp, entry.timestamp);
            kept.set(name, mtimeOf(name));
            keptBytes.set(name, fs.readFile(to));
        }
    }

    async function openStorage(path) {
        dir = path;
        fs.mkdir(path);
        const claim = await claimStorage();
        let refusal = typeof claim === "string" ? null : claim;
        try {
            const db = await openDatabase();
            copyIn(await readEntries(db));
            if (claim === "kept") {
                database = db;
                storageKept = true;
            } else {
                db.close();
            }
        } catch (e) {
            refusal = refusal || e;
        }
        storage = storageKept ? "kept" : claim === "other tab" ? claim : "refused";
        if (storage === "other tab")
            say("dweller is open in another tab, which keeps the page files: pages saved here are not kept " +
                "after this tab is closed (download them to keep them).");
        else if (!storageKept)
            say("This browser keeps no data for this page (" + reason(refusal) + "): pages saved here are not " +
                "kept after this tab is closed (download them to keep them).");
        else
            // Nothing tells a private window from another: its storage
            // answers as any does, and is dropped when it closes.
            say("Page files are kept in this browser for this site; in a private window only until it is closed.");
        refreshList();
        return storageKept ? 0 : 1;
    }

    // Writes what changed since the last write back to the storage (if it
    // keeps the files); the names of the files written.
    function writeBack() {
        const names = storedNames();
        const changed = names.filter(n => kept.get(n) !== mtimeOf(n));
        const gone = [...kept.keys()].filter(n => !names.includes(n));
        const note = () => {
            for (const n of changed) {
                kept.set(n, mtimeOf(n));
                keptBytes.set(n, fs.readFile(dir + "/" + n));
            }
            for (const n of gone) {
                kept.delete(n);
                keptBytes.delete(n);
            }
            return changed;
        };
        if (!storageKept || (changed.length === 0 && gone.length === 0))
            return Promise.resolve(note());
        return within(new Promise((resolve, reject) => {
            const tx = database.transaction(dbStore, "readwrite");
            const store = tx.objectStore(dbStore);
            for (const n of changed) {
                const path = dir + "/" + n;
                const st = fs.stat(path);
                store.put({ timestamp: st.mtime, mode: st.mode, contents: fs.readFile(path) }, path);
            }
            for (const n of gone)
                store.delete(dir + "/" + n);
            tx.oncomplete = () => resolve();
            tx.onabort = () => reject(tx.error || new DOMException("the storage gave up", "AbortError"));
        })).then(note);
    }

    // One write after another; the names written, or the storage's refusal.
    function writeInTurn() {
        const run = writing.then(writeBack);
        writing = run.catch(() => {});
        return run;
    }

    // The files of names as the storage holds them, put back in the tab: a
    // save the storage refused is not there either, as on a disk.
    function putBack(names) {
        for (const n of names) {
            const path = dir + "/" + n;
            if (keptBytes.has(n)) {
                fs.writeFile(path, keptBytes.get(n));
                fs.utime(path, kept.get(n), kept.get(n));
            } else {
                fs.unlink(path);
            }
        }
    }

    // After a save of the program: 0, or why the storage refused it: 1, it
    // has no room (the program says so: no space left), 2 otherwise. The
    // file is as it was, in the tab too.
    async function saveStorage() {
        const changing = storageKept ? storedNames().filter(n => kept.get(n) !== mtimeOf(n)) : [];
        let saved;
        try {
            saved = await writeInTurn();
        } catch (e) {
            putBack(changing);
            const names = changing.join(", ");
            const full = e.name === "QuotaExceededError";
            if (full)
                say("The browser's storage for this site is full (" + reason(e) + "): " + names + " was not saved. " +
                    "Make room in the browser's settings for this site's data, or download page files to keep them.");
            else if (e.name === "TimeoutError")
                say("The browser's storage did not answer (" + reason(e) + "): " + names + " was not saved, and pages " +
                    "saved from now on are not kept after this tab is closed (download them to keep them).");
            else
                say("The browser's storage refused " + names + " (" + reason(e) + "): it was not saved.");
            // A storage that has stopped answering is not asked again, so
            // that no later save waits for it.
            if (e.name === "TimeoutError") {
                storageKept = false;
                storage = "refused";
            }
            refreshList();
            return full ? 1 : 2;
        }
        refreshList();
        if (isReady)
            for (const name of saved)
                announce("Saved " + name + (storageKept ? "" : ", in this tab only"));
        return 0;
    }

    // --- loading and downloading -----------------------------------------------

    function storedNames() {
        return fs.readdir(dir)
            .filter(n => !n.startsWith(".") && fs.isFile(fs.stat(dir + "/" + n).mode))
            .sort();
    }

    function refreshList() {
        const keep = storedList.value;
        const names = storedNames();
        storedList.replaceChildren();
        for (const name of names) {
            const option = document.createElement("option");
            option.textContent = name;
            option.value = name;
            storedList.append(option);
        }
        if (names.includes(keep))
            storedList.value = keep;
        downloadButton.disabled = !isReady || storedList.options.length === 0;
    }

    function fitName(name) {
        // The editor opens a file by one typed word of at most 31 characters.
        return /^[!-.0-~][!-.0-~]{0,30}$/.test(name) && !name.startsWith(".");
    }

    async function loadFiles() {
        const files = Array.from(loadInput.files);
        loadInput.value = "";
        await whenReady;
        for (const file of files) {
            if (!fitName(file.name)) {
                say("Not loaded: " + file.name + ": a page file's name must be 1 to 31 letters, digits or signs, " +
                    "without spaces or slashes, so that the editor can open it.");
                continue;
            }
            if (file.size > fileCap) {
                say("Not loaded: " + file.name + " is far too large for a page file.");
                continue;
            }
            if (storedNames().includes(file.name) && !window.confirm("Replace the stored page file " + file.name + "?")) {
                say("Not loaded: " + file.name + "; the stored one is kept.");
                continue;
            }
            const bytes = new Uint8Array(await file.arrayBuffer());
            fs.writeFile(dir + "/" + file.name, bytes);
            try {
                await writeInTurn();
                say("Loaded " + file.name + ": open it in the editor by that name" +
                    (storageKept ? "." : "; it is not kept after this tab is closed."));
            } catch (e) {
                say("Loaded " + file.name + " into this tab only: the browser's storage refused it (" + reason(e) + ").");
            }
            refreshList();
        }
        canvas.focus();
    }

    // Offers bytes as a download named name.
    function offer(bytes, name) {
        const blob = new Blob([bytes], { type: "application/octet-stream" });
        const url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.href = url;
        a.download = name;
        document.body.append(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    async function download() {
        await whenReady;
        const name = storedList.value;
        if (!name)
            return;
        offer(fs.readFile(dir + "/" + name), name);
        canvas.focus();
    }

    // --- the recording of the run ----------------------------------------------
    //
    // The program records each run (dweller --record): from its start, and
    // again from the start of the run after a watched recording. A download
    // is what has been recorded so far, with the end line that makes it a
    // whole recording, named for the time the run started.

    function two(n) {
        return String(n).padStart(2, "0");
    }

    // The recording's name, from its first line "# dweller VERSION, recorded
    // YYYY-MM-DD HH:MM:SS UTC", in local time: dweller-YYYYMMDD-HHMMSS.keys.
    function recordingName(text) {
        const m = text.match(/^# dweller [^\n]*, recorded (\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d) UTC\n/);
        const t = m ? new Date(Date.UTC(+m[1], m[2] - 1, +m[3], +m[4], +m[5], +m[6])) : new Date();
        return "dweller-" + t.getFullYear() + two(t.getMonth() + 1) + two(t.getDate()) + "-" +
            two(t.getHours()) + two(t.getMinutes()) + two(t.getSeconds()) + ".keys";
    }

    function downloadRecording(focus) {
        let text;
        try {
            text = new TextDecoder().decode(fs.readFile(recordingPath));
        } catch (e) {
            say("There is no recording of this run (" + reason(e) + ").");
            return;
        }
        if (!text.endsWith("\n" + endLine))
            text += endLine;
        const name = recordingName(text);
        offer(encoder.encode(text), name);
        const keys = text.split("\n").filter(line => /^\d/.test(line)).length;
        say("Saved " + name + ", the recording of " + (watch.on ? "the run before this watching" : "this run") +
            " (" + keys + (keys === 1 ? " key" : " keys") + ").");
        if (focus)
            focus.focus();
    }

    // --- watching a recording ------------------------------------------------------
    //
    // The page puts the file into watchDir and asks the program to watch it
    // (web_watch); the program leaves what it runs at its next wait, watches,
    // and starts afresh from its menu. The watcher says its state here
    // (watchState); the bar's buttons give it its keys, the seek bar a seek
    // to any second (web_seek).

    const watch = {
        on: false, starting: false, name: "", title: "",
        shown: 0, total: 0, speed: 1, paused: false, atEnd: false, says: "", follows: false,
    };
    let watchErrors = [];   // what the program said while starting to watch
    let seeking = false;    // the seek bar is being dragged

    // "m:ss", or "h:mm:ss" from an hour on, as the watcher writes times.
    function timeText(ms) {
        const s = Math.floor(ms / 1000);
        return s >= 3600 ? Math.floor(s / 3600) + ":" + two(Math.floor(s / 60) % 60) + ":" + two(s % 60)
                         : Math.floor(s / 60) + ":" + two(s % 60);
    }

    function speedText(speed) {
        return speed >= 1 ? speed + "x" : "1/" + Math.round(1 / speed) + "x";
    }

    function showTitle() {
        const title = watch.on ? watch.title : programTitle || "dweller";
        if (document.title !== title)
            document.title = title;
    }

    // A page being edited, which leaving would lose: so the program's words
    // of the screen last said.
    function editing() {
        return Module._web_editing() !== 0;
    }

    async function watchFile() {
        const file = watchInput.files[0];
        watchInput.value = "";
        if (file)
            await startWatch(file, null);
    }

    // Puts the recording file (a File) into watchDir and asks the program to
    // watch it; with handle (the File System Access API's), the program
    // follows it as it grows, and the page copies what is written to it.
    async function startWatch(file, handle) {
        await whenReady;
        if (hasEnded)
            return;
        if (file.size > watchCap) {
            say("Not watched: " + file.name + " is far too large for a recording.");
            return;
        }
        if (editing() && !window.confirm("Leave the page being edited, without saving it, to watch " + file.name + "?"))
            return;
        const bytes = new Uint8Array(await file.arrayBuffer());
        let path = watchDir + "/" + (file.name === "." || file.name === ".." || file.name === "" ? "recording.keys" : file.name);
        if (encoder.encode(path).length >= memory.watchPathBytes)
            path = watchDir + "/recording.keys";
        stopFollowing();
        for (const old of fs.readdir(watchDir))
            if (old !== "." && old !== "..")
                fs.unlink(watchDir + "/" + old);
        fs.writeFile(path, bytes);
        const name = encoder.encode(path);
        const at = Module._web_watch_path();
        Module.HEAPU8.set(name, at);
        Module.HEAPU8[at + name.length] = 0;
        watch.name = path.slice(watchDir.length + 1);
        say((handle ? "Starting to follow " : "Starting to watch ") + watch.name + "…");
        if (handle)
            following = { handle: handle, path: path, size: bytes.length, modified: file.lastModified, timer: 0 };
        Module._web_watch(handle ? 1 : 0);
        wake();
        canvas.focus();
        if (handle)
            following.timer = setTimeout(followOn, followPause);
    }

    // --- following a recording as it is written -----------------------------------
    //
    // Where the browser lets the page read a chosen file again (the File
    // System Access API's file picker), the page copies into the program's
    // file what the recorder writes to the file on the computer, as it comes:
    // what was added at its end is added, a file cut short is cut in the
    // program's too, and one whose bytes are not those read before (another
    // file under the name) is put in its place as a new file, which the
    // watcher says was replaced.

    const canFollow = typeof window.showOpenFilePicker === "function";
    const followPause = 50;    // ms between two looks at the file
    const followCheck = 64;    // bytes before the old end that must be as they were
    let following = null;

    async function followFile() {
        if (!canFollow) {
            say("This browser cannot follow a recording: it lets the page read a file once, not again as it grows.");
            return;
        }
        let handles;
        try {
            handles = await window.showOpenFilePicker({
                types: [{ description: "Recordings", accept: { "text/plain": [".keys"] } }],
            });
        } catch (e) {
            if (e.name !== "AbortError")
                say("The browser did not give the file (" + reason(e) + ").");
            canvas.focus();
            return;
        }
        await startWatch(await handles[0].getFile(), handles[0]);
    }

    function stopFollowing() {
        if (following)
            clearTimeout(following.timer);
        following = null;
    }

    function sameBytes(a, b) {
        return a.length === b.length && a.every((x, i) => x === b[i]);
    }

    async function followOn() {
        const f = following;
        if (!f)
            return;
        try {
            const file = await f.handle.getFile();
            if (f !== following)
                return;
            if (file.size !== f.size || file.lastModified !== f.modified) {
                const ours = fs.readFile(f.path);
                const common = Math.min(file.size, ours.length);
                const from = Math.max(0, common - followCheck);
                const start = new Uint8Array(await file.slice(from, common).arrayBuffer());
                const kept = sameBytes(start, ours.subarray(from, common));
                if (file.size > watchCap) {
                    throw new DOMException("the recording has grown far too large", "QuotaExceededError");
                } else if (kept && file.size >= f.size) {
                    const added = new Uint8Array(await file.slice(f.size).arrayBuffer());
                    const stream = fs.open(f.path, "a");
                    fs.write(stream, added, 0, added.length);
                    fs.close(stream);
                } else if (kept) {
                    fs.truncate(f.path, file.size);
                } else {
                    fs.unlink(f.path);
                    fs.writeFile(f.path, new Uint8Array(await file.arrayBuffer()));
                }
                // Written when the file on the computer was: the watcher
                // keeps its pace to the newest key from then.
                fs.utime(f.path, file.lastModified, file.lastModified);
                f.size = file.size;
                f.modified = file.lastModified;
                wake();
            }
        } catch (e) {
            say("Stopped following " + watch.name + ": the browser no longer gives the file (" + reason(e) + ").");
            following = null;
            return;
        }
        if (f === following)
            f.timer = setTimeout(followOn, followPause);
    }

    // The program leaves what it runs for the watching.
    function watchStarts() {
        watch.starting = true;
        watchErrors = [];
    }

    // The program went back to its menu without watching: it refused the
    // file, and said why.
    function watchRefused() {
        watch.starting = false;
        const why = watchErrors.map(t => t.replace(/^dweller: /, "").split(watchDir + "/").join("")).join(" ");
        say("Not watched: " + (why || watch.name) + ". dweller has started afresh.");
        announce("Not watched: " + (why || watch.name));
    }

    function watchState(title, shown, total, speed, paused, atEnd) {
        paused = !!paused;
        atEnd = !!atEnd;
        if (title === "") {
            watch.on = false;
            stopFollowing();
            watchBar.hidden = true;
            layout();
            showTitle();
            if (!watch.starting) {
                say("Stopped watching " + watch.name + ": dweller has started afresh at its menu.");
                announce("Stopped watching");
            }
            return;
        }
        const was = { ...watch };
        // What the watcher says of a followed recording (it ended, it was
        // cut short or replaced) follows its state in the title.
        const says = title.includes(": ") ? title.slice(title.indexOf(": ") + 2) : "";
        const follows = / following(:|$)/.test(title);
        Object.assign(watch, { on: true, title: title, shown: shown, total: total, speed: speed, paused: paused,
                               atEnd: atEnd, says: says, follows: follows });
        if (!was.on) {
            watch.starting = false;
            watchBar.hidden = false;
            layout();
            const notes = watchErrors.map(t => t.replace(/^dweller: /, "").split(watchDir + "/").join(""));
            say((following ? "Following " : "Watching ") + watch.name + (notes.length ? " (" + notes.join(" ") + ")" : "") +
                ", which writes no page file. Stopping it (q) starts dweller afresh.");
            announce("Watching " + watch.name + ", " + timeText(total) + " long. Space pauses, q stops.");
        } else if (says && says !== was.says) {
            say("Watching " + watch.name + ": " + says + ".");
            announce(says);
        } else if (atEnd && !was.atEnd) {
            announce("The end of the recording. q stops watching.");
        } else if (paused !== was.paused) {
            announce(paused ? "Paused at " + timeText(shown) : "Playing at " + speedText(speed));
        } else if (speed !== was.speed) {
            announce("Speed " + speedText(speed));
        }
        showTitle();
        watchPlay.textContent = paused || atEnd ? "Play" : "Pause";
        watchSlower.disabled = speed <= 0.25;
        watchFaster.disabled = speed >= 64;
        watchSpeed.textContent = speedText(speed);
        const seconds = Math.max(1, Math.ceil(total / 1000));
        if (+watchSeek.max !== seconds)
            watchSeek.max = seconds;
        // At the end, the bar's end, whatever the seconds' rounding.
        if (!seeking)
            watchSeek.value = atEnd || shown >= total ? seconds : Math.floor(shown / 1000);
        watchSeek.setAttribute("aria-valuetext", timeText(shown) + " of " + timeText(total));
        watchTimes.textContent = timeText(shown) + " / " + timeText(total) +
            (atEnd ? " end" : paused ? " paused" : follows ? " following" : "");
    }

    // The seek bar: its time shows while it moves; where it is let go, the
    // watcher seeks to.
    function seekMoves() {
        seeking = true;
        watchTimes.textContent = timeText(watchSeek.value * 1000) + " / " + timeText(watch.total);
    }

    function seekTo() {
        seeking = false;
        if (watch.on && Module._web_seek(watchSeek.value * 1000))
            wake();
    }

    // --- the page's controls ------------------------------------------------------

    async function toggleFullscreen() {
        try {
            if (document.fullscreenElement) {
                await document.exitFullscreen();
            } else {
                await document.documentElement.requestFullscreen();
                if (navigator.keyboard && navigator.keyboard.lock)
                    navigator.keyboard.lock(["Escape"]).then(() => { escapeLocked = true; }, () => {});
            }
        } catch (e) {
            say("The browser refused fullscreen (" + reason(e) + ").");
        }
        canvas.focus();
    }

    // The help opens at its heading, which takes the focus, not at its Close
    // button at the end.
    function showHelp() {
        helpDialog.showModal();
        helpTitle.focus({ preventScroll: true });
        helpDialog.scrollTop = 0;
    }

    // --- start and end -------------------------------------------------------

    // The program starts: its file system, the Unicode text of its glyphs, and
    // how its screen buffer lies in its memory (the screen's size, a cell's
    // bytes, and the place and width of its glyph and attribute) with the
    // sizes of the buffers the page writes and reads.
    function start(theFs, glyphsPtr, given) {
        if (given.cols !== cols || given.rows !== rows)
            throw new Error("a screen of " + given.cols + " x " + given.rows + " cells, not " + cols + " x " + rows);
        memory = given;
        fs = theFs;
        fs.mkdir(watchDir);
        glyphs = [];
        for (let i = 0; i < 256; i++) {
            glyphCodes[i] = Module.HEAPU16[(glyphsPtr >> 1) + i];
            glyphs.push(String.fromCharCode(glyphCodes[i]));
        }
        started = true;
        layout();
        canvas.focus();
    }

    // The page files are in place and the program is about to show its menu.
    function ready() {
        isReady = true;
        loading.hidden = true;
        for (const control of [loadButton, storedList, watchButton, followButton, recordButton,
                               ...touchKeys.querySelectorAll("button")])
            control.disabled = false;
        refreshList();
        markReady();
    }

    // A modal dialog: nothing behind it takes the focus, and the status
    // line under it, of the run that ended, is cleared.
    function showEnd(text) {
        hasEnded = true;
        watchButton.disabled = true;
        followButton.disabled = true;
        loading.hidden = true;
        stopFollowing();
        say("");
        endedText.textContent = text;
        if (!endedBox.open)
            endedBox.showModal();
        document.getElementById("again").focus();
    }

    canvas.addEventListener("keydown", onKeyDown);
    canvas.addEventListener("keyup", onKeyUp);
    touchKeys.addEventListener("pointerdown", touchKey);
    touchKeys.addEventListener("click", touchKey);
    watchBar.addEventListener("pointerdown", touchKey);
    watchBar.addEventListener("click", e => {
        touchKey(e);
        if (e.detail !== 0 && e.target.closest("[data-key]"))
            canvas.focus();  // a pointer's press: the screen keeps the keys
    });
    watchSeek.addEventListener("input", seekMoves);
    watchSeek.addEventListener("change", seekTo);
    watchButton.addEventListener("click", () => watchInput.click());
    if (canFollow)
        followButton.hidden = false;
    else
        document.getElementById("help-follow").textContent = "This browser cannot follow a recording as it is " +
            "written (dweller --watch FILE --follow): it lets the page read a file once, not again as it grows. " +
            "Watch a recording… plays what has been written so far.";
    followButton.addEventListener("click", followFile);
    describeButton.addEventListener("click", () => { describe(); canvas.focus(); });
    byEar.addEventListener("change", () => canvas.focus());
    endedBox.addEventListener("cancel", e => e.preventDefault());
    watchInput.addEventListener("change", watchFile);
    recordButton.addEventListener("click", () => downloadRecording(canvas));
    document.getElementById("ended-record").addEventListener("click", () => downloadRecording(null));
    canvas.addEventListener("mousedown", () => canvas.focus());
    loadButton.addEventListener("click", () => loadInput.click());
    loadInput.addEventListener("change", loadFiles);
    downloadButton.addEventListener("click", download);
    storedList.addEventListener("focus", () => { if (isReady) refreshList(); });
    helpButton.addEventListener("click", showHelp);
    helpDialog.addEventListener("close", () => canvas.focus());
    if (document.fullscreenEnabled && document.documentElement.requestFullscreen) {
        fullscreenButton.hidden = false;
        fullscreenButton.addEventListener("click", toggleFullscreen);
        document.addEventListener("fullscreenchange", () => {
            fullscreenButton.setAttribute("aria-pressed", document.fullscreenElement ? "true" : "false");
            if (!document.fullscreenElement && escapeLocked) {
                navigator.keyboard.unlock();
                escapeLocked = false;
            }
        });
    }
    document.getElementById("again").addEventListener("click", () => window.location.reload());
    window.addEventListener("resize", layout);
    layout();
    canvas.focus();

    // What the browser test reads: the screen as last presented, in the form
    // of dweller-replay's record (text lines, then attributes in hex).
    window.dwellerHook = {
        screen() {
            let text = "";
            let attrs = "";
            for (let y = 0; y < rows; y++) {
                text += rowText(y) + "\n";
                for (let x = 0; x < cols; x++)
                    attrs += shownAttr[y * cols + x].toString(16).padStart(4, "0");
                attrs += "\n";
            }
            return { text: text, attrs: attrs, title: document.title, programTitle: programTitle, cursor: cursor };
        },
        state() {
            return {
                started: started, ready: isReady, ended: hasEnded, storage: storage, storageKept: storageKept,
                frames: frames, reader: reader, spoken: spoken, spokenAt: spokenAt, now: performance.now(),
                side: page.classList.contains("side"), canFollow: canFollow,
                escapeLocked: escapeLocked,
                cell: { w: cell.w, h: cell.h },
                watch: watch,
            };
        },
    };

    return {
        dweller: {
            start, ready, present, keyArrival, openStorage, saveStorage, watchStarts, watchState,
            ended: () => showEnd("dweller has ended."),
        },
        arguments: ["--record", recordingPath],
        print: text => console.log(text),
        printErr: text => {
            console.warn(text);
            if (watch.starting)
                watchErrors.push(text);
        },
        onAbort: what => showEnd("dweller has stopped after an error (" + what + ")."),
    };
})();
