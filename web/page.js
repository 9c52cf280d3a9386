// The page around the game (vortuxe.js, vortuxe.wasm, vortuxe.data): the
// canvas, the keys, the sound's AudioWorklet, the player's folder kept in
// IndexedDB, replays to download and to open, and the game's output in
// #log. Nothing here needs a server: any static host serves the folder.
"use strict";

const HOME = "/home/web_user";
const PLAYER_DIR = HOME + "/.vortuxe";
const OPENED_REPLAY = "/tmp/opened.vrp";
const SESSION_REPLAY = "vortuxe-opened-replay";
const LOG_LINES = 400;

const canvas = document.getElementById("screen");
const logBox = document.getElementById("log");
const ctx2d = canvas.getContext("2d");

// ---- the game's output ------------------------------------------------------

function logLine(text) {
  logBox.textContent += text + "\n";
  const lines = logBox.textContent.split("\n");
  if (lines.length > LOG_LINES) logBox.textContent = lines.slice(-LOG_LINES).join("\n");
  logBox.scrollTop = logBox.scrollHeight;
}

function note(text) {
  document.getElementById("status").textContent = text;
}

// ---- the picture ------------------------------------------------------------

// The canvas holds the game's pixels; the page enlarges it by the largest
// whole factor that fits, with sharp pixels.
function fitCanvas() {
  const full = document.fullscreenElement === canvas;
  const room = full ? window.innerHeight : window.innerHeight - 140;
  const k = Math.max(1, Math.floor(Math.min(window.innerWidth / canvas.width, room / canvas.height)));
  canvas.style.width = canvas.width * k + "px";
  canvas.style.height = canvas.height * k + "px";
}
window.addEventListener("resize", fitCanvas);
document.addEventListener("fullscreenchange", fitCanvas);

function present(ptr, w, h, x, y, rw, rh) {
  const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, ptr, w * h * 4);
  ctx2d.putImageData(new ImageData(pixels, w, h), 0, 0, x, y, rw, rh);
}

function canvasSize(w, h) {
  canvas.width = w;
  canvas.height = h;
  fitCanvas();
}

function download(name, blob) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function screenshot() {
  const stamp = new Date().toISOString().replace(/[:.]/g, "-");
  canvas.toBlob((blob) => download("vortuxe-" + stamp + ".png", blob), "image/png");
}

// ---- keys -------------------------------------------------------------------

// Key codes of the browser to SDL 1.2's key numbers, which the options
// file names.
const KEYS = {
  Backspace: 8, Tab: 9, Enter: 13, Pause: 19, Escape: 27, Space: 32, Quote: 39,
  Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
  BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96, Delete: 127,
  NumpadDecimal: 266, NumpadDivide: 267, NumpadMultiply: 268, NumpadSubtract: 269,
  NumpadAdd: 270, NumpadEnter: 271, NumpadEqual: 272,
  ArrowUp: 273, ArrowDown: 274, ArrowRight: 275, ArrowLeft: 276,
  Insert: 277, Home: 278, End: 279, PageUp: 280, PageDown: 281,
  NumLock: 300, CapsLock: 301, ScrollLock: 302, ShiftRight: 303, ShiftLeft: 304,
  ControlRight: 305, ControlLeft: 306, AltRight: 307, AltLeft: 308,
  MetaRight: 309, MetaLeft: 310, PrintScreen: 316,
};
for (let i = 0; i < 26; i++) KEYS["Key" + String.fromCharCode(65 + i)] = 97 + i;
for (let i = 0; i < 10; i++) KEYS["Digit" + i] = 48 + i;
for (let i = 0; i < 10; i++) KEYS["Numpad" + i] = 256 + i;
for (let i = 1; i <= 15; i++) KEYS["F" + i] = 281 + i;

const held = new Set();

function sendKey(code, down) {
  const sym = KEYS[code];
  if (!sym || !Module._webKey) return;
  if (down) held.add(code);
  else held.delete(code);
  Module._webKey(sym, down ? 1 : 0);
}

function keyDown(e) {
  startSound();
  if (e.code === "F11") {
    e.preventDefault();
    if (document.fullscreenElement) document.exitFullscreen();
    else canvas.requestFullscreen();
    return;
  }
  if (e.code === "F12") {
    e.preventDefault();
    screenshot();
    return;
  }
  if (!(e.code in KEYS) || e.target.tagName === "INPUT") return;
  e.preventDefault();
  if (!e.repeat) sendKey(e.code, true);
}

function keyUp(e) {
  if (!(e.code in KEYS) || e.code === "F11" || e.code === "F12") return;
  e.preventDefault();
  sendKey(e.code, false);
}

window.addEventListener("keydown", keyDown);
window.addEventListener("keyup", keyUp);
// Keys held when the page loses the focus would stay down.
window.addEventListener("blur", () => [...held].forEach((code) => sendKey(code, false)));
window.addEventListener("pointerdown", startSound);

// ---- sound ------------------------------------------------------------------

// The worklet plays the blocks the game's mixer hands over, in order, and
// silence when they run out.
const WORKLET = `
class VortuxeSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.at = 0;
    this.port.onmessage = (e) => this.blocks.push(e.data);
  }
  process(inputs, outputs) {
    const out = outputs[0];
    for (let i = 0; i < out[0].length; i++) {
      let v = 0;
      while (this.blocks.length && this.at >= this.blocks[0].length) {
        this.blocks.shift();
        this.at = 0;
      }
      if (this.blocks.length) v = this.blocks[0][this.at++];
      for (const ch of out) ch[i] = v;
    }
    return true;
  }
}
registerProcessor("vortuxe-sound", VortuxeSound);
`;

const sound = {
  ctx: null,
  node: null,
  rate: 22050,
  channels: 1,
  made: 0, // frames handed to the worklet since it started
  start: 0, // the context's time at which frame 0 played
  lead: 0.1, // seconds of sound kept ahead

  open(rate, channels) {
    if (typeof AudioContext === "undefined" || typeof AudioWorkletNode === "undefined") return 0;
    this.rate = rate;
    this.channels = channels;
    try {
      this.ctx = new AudioContext({ sampleRate: rate });
    } catch (err) {
      logLine("No sound: " + err.message);
      return 0;
    }
    const url = URL.createObjectURL(new Blob([WORKLET], { type: "text/javascript" }));
    this.ctx.audioWorklet.addModule(url).then(() => {
      this.node = new AudioWorkletNode(this.ctx, "vortuxe-sound", { outputChannelCount: [2] });
      this.node.connect(this.ctx.destination);
    });
    return 1;
  },

  // How many blocks of `samples` frames the mixer should make now.
  want(samples) {
    if (!this.node || this.ctx.state !== "running") return 0;
    const now = this.ctx.currentTime;
    let ahead = this.made - (now - this.start) * this.rate;
    if (ahead < 0) {
      // Ran dry: the worklet plays the next block as it comes.
      this.start = now;
      this.made = 0;
      ahead = 0;
    }
    const short = this.lead * this.rate - ahead;
    return short > 0 ? Math.min(8, Math.ceil(short / samples)) : 0;
  },

  push(ptr, samples, channels) {
    const s16 = new Int16Array(Module.HEAPU8.buffer, ptr, samples * channels);
    const block = new Float32Array(samples);
    for (let i = 0; i < samples; i++) {
      let v = 0;
      for (let c = 0; c < channels; c++) v += s16[i * channels + c];
      block[i] = v / (32768 * channels);
    }
    this.node.port.postMessage(block, [block.buffer]);
    this.made += samples;
  },

  close() {
    if (this.ctx) this.ctx.close();
    this.ctx = this.node = null;
  },
};

// Browsers let a page sound only after a key or a click.
function startSound() {
  if (sound.ctx && sound.ctx.state === "suspended") sound.ctx.resume();
}

// ---- the player's folder ----------------------------------------------------

let syncing = false;
let syncAgain = false;

// The folder is written back to IndexedDB a moment after the game saves.
function saveFolder() {
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  FS.syncfs(false, (err) => {
    syncing = false;
    if (err) logLine("Cannot keep your files in this browser: " + err);
    if (syncAgain) {
      syncAgain = false;
      saveFolder();
    }
  });
}

function folderStamp() {
  try {
    return FS.readdir(PLAYER_DIR)
      .filter((n) => n !== "." && n !== "..")
      .map((n) => n + ":" + FS.stat(PLAYER_DIR + "/" + n).mtime.getTime())
      .join(",");
  } catch (err) {
    return "";
  }
}

let lastStamp = "";
function watchFolder() {
  const stamp = folderStamp();
  if (stamp === lastStamp) return;
  lastStamp = stamp;
  saveFolder();
  listReplays();
}

function listReplays() {
  const list = document.getElementById("replays");
  list.textContent = "";
  let names = [];
  try {
    names = FS.readdir(PLAYER_DIR).filter((n) => n.endsWith(".vrp")).sort();
  } catch (err) {}
  for (const name of names) {
    const a = document.createElement("a");
    a.href = "#";
    a.textContent = name;
    a.className = "replay";
    a.onclick = (e) => {
      e.preventDefault();
      download(name, new Blob([FS.readFile(PLAYER_DIR + "/" + name)]));
    };
    list.appendChild(a);
  }
  if (!names.length) list.textContent = "none yet";
}

// ---- replays opened -----------------------------------------------------------

function toBase64(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
  return btoa(s);
}

function fromBase64(text) {
  const s = atob(text);
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

// A replay opened from a file: the page starts again with it, the game
// reading it as its --replay.
function openReplayFile(file) {
  file.arrayBuffer().then((buf) => {
    sessionStorage.setItem(SESSION_REPLAY, toBase64(new Uint8Array(buf)));
    location.hash = "#opened";
    location.reload();
  });
}

document.getElementById("open").addEventListener("change", (e) => {
  if (e.target.files.length) openReplayFile(e.target.files[0]);
});
window.addEventListener("dragover", (e) => e.preventDefault());
window.addEventListener("drop", (e) => {
  e.preventDefault();
  if (e.dataTransfer.files.length) openReplayFile(e.dataTransfer.files[0]);
});

// The replay the page was asked to play: #replay=URL or a file opened.
function askedReplay() {
  const hash = decodeURIComponent(location.hash.slice(1));
  if (hash.startsWith("replay=")) {
    const url = hash.slice(7);
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(r.status + " " + r.statusText);
      return r.arrayBuffer();
    }).then((buf) => new Uint8Array(buf)).catch((err) => {
      logLine("Cannot fetch replay " + url + ": " + err.message);
      return null;
    });
  }
  if (hash === "opened" && sessionStorage.getItem(SESSION_REPLAY))
    return Promise.resolve(fromBase64(sessionStorage.getItem(SESSION_REPLAY)));
  return Promise.resolve(null);
}

// ---- the game -----------------------------------------------------------------

let gameArgs = [];

var Module = {
  canvas: canvas,
  thisProgram: "./vortuxe",
  print: logLine,
  printErr: logLine,
  webPresent: present,
  webCanvasSize: canvasSize,
  webAudio: sound,
  webEnded: () => {
    note("The game has ended: reload the page to play again.");
    saveFolder();
  },
  setStatus: (text) => note(text || "Playing: the keys as on the desktop, F11 fullscreen, F12 a screenshot."),
  preRun: [
    () => {
      FS.mkdirTree(PLAYER_DIR);
      FS.mount(IDBFS, {}, PLAYER_DIR);
      Module.addRunDependency("player-folder");
      FS.syncfs(true, (err) => {
        if (err) logLine("Cannot read your files from this browser: " + err);
        lastStamp = folderStamp();
        Module.removeRunDependency("player-folder");
      });
      Module.addRunDependency("replay");
      askedReplay().then((bytes) => {
        if (bytes) {
          FS.mkdirTree("/tmp");
          FS.writeFile(OPENED_REPLAY, bytes);
          gameArgs = ["--replay", OPENED_REPLAY];
        }
        Module.removeRunDependency("replay");
      });
    },
  ],
  onRuntimeInitialized: () => {
    // The data folder is read-only, as an installed game's: the game then
    // keeps the scores and replays in the player's folder.
    FS.chmod("/data", 0o555);
    listReplays();
    setInterval(watchFolder, 500);
    window.addEventListener("pagehide", saveFolder);
    canvas.focus();
    Module.callMain(gameArgs);
  },
};
window.Module = Module;
