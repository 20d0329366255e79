// The page around dweller's WebAssembly program (dweller.js): draws its
// 80 x 25 screen on a canvas, turns keydown events into its key codes, keeps
// the page files in the browser's storage and offers loading and downloading
// them. The program calls in through Module.dweller (src/platform/web.cpp).
"use strict";

var Module = (function () {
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
    const blank = new Set([0, 32, 255]);
    const keyNameCap = 31;          // bytes of a key's name that web_key_name holds
    const fileCap = 1024 * 1024;    // far more than any page file

    const canvas = document.getElementById("screen");
    const ctx = canvas.getContext("2d", { alpha: false });
    const statusLine = document.getElementById("status");
    const loadInput = document.getElementById("load");
    const storedList = document.getElementById("stored");
    const downloadButton = document.getElementById("download");
    const endedBox = document.getElementById("ended");
    const endedText = document.getElementById("ended-text");

    const shown = new Uint16Array(cellCount * 2);  // glyph, attribute of each cell as presented
    let glyphs = [];                               // the Unicode text of each glyph byte
    let cursor = { at: 0, size: 25, visible: false };
    let cell = { w: 9, h: 18, baseline: 14 };
    let fs = null;
    let idbfs = null;
    let dir = "";
    let storageKept = false;
    let started = false;
    let hasEnded = false;
    let keyWaiter = null;
    let syncing = Promise.resolve(0);
    const frames = { count: 0, last: 0, max: 0, total: 0 };

    function say(text) {
        statusLine.textContent = text;
    }

    // --- drawing -------------------------------------------------------------

    function drawCell(i) {
        const ch = shown[2 * i];
        const attr = shown[2 * i + 1];
        const x = (i % cols) * cell.w;
        const y = Math.floor(i / cols) * cell.h;
        ctx.fillStyle = palette[(attr >> 4) & 15];
        ctx.fillRect(x, y, cell.w, cell.h);
        ctx.fillStyle = palette[attr & 15];
        const b = blocks[ch];
        if (b) {
            const xs = [0, Math.floor(cell.w / 2), cell.w];
            const ys = [0, Math.floor(cell.h / 2), cell.h];
            ctx.fillRect(x + xs[b[0]], y + ys[b[1]], xs[b[2]] - xs[b[0]], ys[b[3]] - ys[b[1]]);
        } else if (!blank.has(ch)) {
            ctx.fillText(glyphs[ch], x + cell.w / 2, y + cell.baseline, cell.w);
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

    // Sizes the canvas to the largest whole number of device pixels a cell
    // that lets the 80 x 25 grid fit the window, keeping its aspect.
    function layout() {
        const dpr = window.devicePixelRatio || 1;
        const controls = document.getElementById("controls");
        const roomW = Math.max(160, window.innerWidth - 16);
        const roomH = Math.max(100, window.innerHeight - controls.offsetHeight - 24);
        ctx.font = "100px " + fonts;
        const m = ctx.measureText("\u2588");
        const ascent = m.fontBoundingBoxAscent || 93;
        const descent = m.fontBoundingBoxDescent || 24;
        const advance = ctx.measureText("M").width || 60;
        const ratio = (ascent + descent) / advance;
        const w = Math.max(4, Math.floor(Math.min(roomW * dpr / cols, roomH * dpr / rows / ratio)));
        const h = Math.round(w * ratio);
        canvas.width = cols * w;
        canvas.height = rows * h;
        canvas.style.width = cols * w / dpr + "px";
        canvas.style.height = rows * h / dpr + "px";
        const px = h * 100 / (ascent + descent);
        cell = { w: w, h: h, baseline: ascent * px / 100 };
        ctx.font = px + "px " + fonts;
        ctx.textAlign = "center";
        ctx.textBaseline = "alphabetic";
        drawAll();
    }

    function titleText(ptr) {
        const heap = Module.HEAPU8;
        let text = "";
        for (let i = 0; i < 256 && heap[ptr + i]; i++)
            text += glyphs[heap[ptr + i]];
        return text;
    }

    // The program is about to block: shows what changed since last time.
    function present(cellsPtr, titlePtr, at, size, visible) {
        const t0 = performance.now();
        // A cell of the program's screen is 8 bytes: the glyph's byte, then
        // the attribute as a 32-bit number at byte 4 (its low 16 bits).
        const bytes = Module.HEAPU8;
        const halves = Module.HEAPU16;
        const before = cursor.at;
        const cursorChanged = before !== at || cursor.size !== size || cursor.visible !== !!visible;
        cursor = { at: Math.min(at, cellCount - 1), size: size, visible: !!visible };
        for (let i = 0; i < cellCount; i++) {
            const ch = bytes[cellsPtr + 8 * i];
            const attr = halves[(cellsPtr + 8 * i + 4) >> 1];
            if (ch !== shown[2 * i] || attr !== shown[2 * i + 1] || (cursorChanged && (i === before || i === cursor.at))) {
                shown[2 * i] = ch;
                shown[2 * i + 1] = attr;
                drawCell(i);
            }
        }
        document.title = titleText(titlePtr) || "dweller";
        const took = performance.now() - t0;
        frames.count++;
        frames.last = took;
        frames.total += took;
        frames.max = Math.max(frames.max, took);
    }

    // --- keys ----------------------------------------------------------------

    const encoder = new TextEncoder();

    function isControl(target) {
        return target instanceof HTMLElement && target.matches("input, select, button, textarea, a");
    }

    // Hands a key to the program, waking it if it waits for one; true if the
    // key gave codes (and so is the program's, not the browser's).
    function press(key, mods) {
        const name = encoder.encode(key);
        if (name.length > keyNameCap)
            return false;  // no key of the table has so long a name
        const at = Module._web_key_name();
        Module.HEAPU8.set(name, at);
        Module.HEAPU8[at + name.length] = 0;
        if (Module._web_key(mods) === 0)
            return false;
        if (keyWaiter) {
            const wake = keyWaiter;
            keyWaiter = null;
            wake();
        }
        return true;
    }

    function onKeyDown(e) {
        if (!started || hasEnded || e.isComposing || isControl(e.target))
            return;
        let mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
        if (e.getModifierState && e.getModifierState("AltGraph"))
            mods &= ~(2 | 4);
        if (press(e.key, mods))
            e.preventDefault();
    }

    // The keys of a touch screen's row: the same names as keydown events.
    function onTouchKey(e) {
        const key = e.target.closest("[data-key]");
        if (!key || !started || hasEnded)
            return;
        e.preventDefault();  // the screen keeps the focus
        press(key.dataset.key, 0);
    }

    function keyArrival() {
        return new Promise(resolve => { keyWaiter = resolve; });
    }

    // --- storage -------------------------------------------------------------

    function sync(populate) {
        return new Promise(resolve => fs.syncfs(populate, err => resolve(err ? 1 : 0)));
    }

    function storedNames() {
        return fs.readdir(dir)
            .filter(n => !n.startsWith(".") && fs.isFile(fs.stat(dir + "/" + n).mode))
            .sort();
    }

    function refreshList() {
        const keep = storedList.value;
        storedList.replaceChildren();
        for (const name of storedNames()) {
            const option = document.createElement("option");
            option.textContent = name;
            option.value = name;
            storedList.append(option);
        }
        if (storedNames().includes(keep))
            storedList.value = keep;
        downloadButton.disabled = storedList.options.length === 0;
    }

    // One tab at a time keeps the page files: writing its files back makes
    // the storage equal to them, which would drop what another tab saved.
    function claimStorage() {
        if (!navigator.locks)
            return Promise.resolve(true);
        return new Promise(resolve => {
            navigator.locks.request("dweller page files", { ifAvailable: true }, lock => {
                resolve(lock !== null);
                return lock ? new Promise(() => {}) : undefined;  // held while the tab lives
            });
        });
    }

    // A tab that does not keep the files works on copies of them in memory.
    async function copyStored(path) {
        fs.mount(idbfs, {}, path);
        const failed = await sync(true);
        const files = failed ? [] : storedNames().map(n => [n, fs.readFile(path + "/" + n)]);
        fs.unmount(path);
        for (const [name, bytes] of files)
            fs.writeFile(path + "/" + name, bytes);
    }

    async function openStorage(path) {
        dir = path;
        fs.mkdir(path);
        const owner = await claimStorage();
        try {
            if (owner) {
                fs.mount(idbfs, {}, path);
                storageKept = (await sync(true)) === 0;
            } else {
                await copyStored(path);
            }
        } catch (e) {
            storageKept = false;
        }
        if (!owner)
            say("dweller is open in another tab, which keeps the page files: pages saved here last only " +
                "until this tab is closed (download them to keep them).");
        else if (!storageKept)
            say("This browser keeps no storage for this page: saved page files last only until it is closed (download them).");
        refreshList();
        return storageKept ? 0 : 1;
    }

    // Writes the files back to the browser's storage, one write after another.
    async function saveStorage() {
        if (!storageKept) {
            refreshList();
            return 0;  // the files are in memory only, as the page has said
        }
        syncing = syncing.then(() => sync(false));
        const failed = await syncing;
        if (failed)
            say("The browser's storage refused the page files; download them to keep them.");
        refreshList();
        return failed;
    }

    function fitName(name) {
        // The editor opens a file by one typed word of at most 31 characters.
        return /^[!-.0-~][!-.0-~]{0,30}$/.test(name) && !name.startsWith(".");
    }

    async function loadFiles() {
        for (const file of loadInput.files) {
            if (!fitName(file.name)) {
                say("Not loaded: " + file.name + ": a page file's name must be 1 to 31 letters, digits or signs, " +
                    "without spaces or slashes, so that the editor can open it.");
                continue;
            }
            if (file.size > fileCap) {
                say("Not loaded: " + file.name + " is far too large for a page file.");
                continue;
            }
            const path = dir + "/" + file.name;
            if (storedNames().includes(file.name) && !window.confirm("Replace the stored page file " + file.name + "?"))
                continue;
            const bytes = new Uint8Array(await file.arrayBuffer());
            fs.writeFile(path, bytes);
            const failed = await saveStorage();
            if (!failed)
                say("Loaded " + file.name + ": open it in the editor by that name.");
        }
        loadInput.value = "";
        canvas.focus();
    }

    function download() {
        const name = storedList.value;
        if (!name)
            return;
        const blob = new Blob([fs.readFile(dir + "/" + name)], { type: "application/octet-stream" });
        const url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.href = url;
        a.download = name;
        document.body.append(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        canvas.focus();
    }

    // --- start and end -------------------------------------------------------

    function start(theFs, theIdbfs, glyphsPtr) {
        fs = theFs;
        idbfs = theIdbfs;
        glyphs = [];
        for (let i = 0; i < 256; i++)
            glyphs.push(String.fromCharCode(Module.HEAPU16[(glyphsPtr >> 1) + i]));
        layout();
        window.addEventListener("resize", layout);
        started = true;
        canvas.focus();
    }

    function showEnd(text) {
        hasEnded = true;
        endedText.textContent = text;
        endedBox.hidden = false;
        document.getElementById("again").focus();
    }

    window.addEventListener("keydown", onKeyDown);
    document.getElementById("touch-keys").addEventListener("pointerdown", onTouchKey);
    canvas.addEventListener("mousedown", () => canvas.focus());
    loadInput.addEventListener("change", loadFiles);
    downloadButton.addEventListener("click", download);
    storedList.addEventListener("focus", () => { if (fs) refreshList(); });
    document.getElementById("again").addEventListener("click", () => window.location.reload());
    canvas.focus();

    // What the browser test reads: the screen as last presented, in the form
    // of dweller-replay's record (text lines, then attributes in hex).
    window.dwellerHook = {
        screen() {
            let text = "";
            let attrs = "";
            for (let y = 0; y < rows; y++) {
                for (let x = 0; x < cols; x++) {
                    const i = y * cols + x;
                    text += glyphs[shown[2 * i]] || " ";
                    attrs += shown[2 * i + 1].toString(16).padStart(4, "0");
                }
                text += "\n";
                attrs += "\n";
            }
            return { text: text, attrs: attrs, title: document.title, cursor: cursor };
        },
        state() {
            return { started: started, ended: hasEnded, storageKept: storageKept, frames: frames };
        },
    };

    return {
        dweller: { start, present, keyArrival, openStorage, saveStorage, ended: () => showEnd("dweller has ended.") },
        print: text => console.log(text),
        printErr: text => console.warn(text),
        onAbort: what => showEnd("dweller has stopped after an error (" + what + ")."),
    };
})();
