// The page's checks in headless Chromium (Debian's chromium), one line a
// check. It serves the build folder itself on 127.0.0.1 and stops after.
//
//   node web/check.mjs BUILD_WEB REPLAY "EXPECTED END LINE" [SHOTS_DIR]
//
// REPLAY is served as /check.vrp and played through #replay=; its end line
// in #log must be EXPECTED END LINE (the native driver's). SHOTS_DIR, when
// given, receives pictures of the title and of the game.
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const [buildDir, replayFile, expectedEnd, shots] = process.argv.slice(2);
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".png": "image/png", ".data": "application/octet-stream", ".vrp": "application/octet-stream" };
// WEB_BENCH names the benchmark's page folder (build-web-obj/bench).
const benchDir = process.env.WEB_BENCH;
const TITLE = 0, IN_GAME = 1, PAUSE = 4;
let failed = 0;

function report(what, ok, detail) {
  console.log(`web: ${what} ... ${ok ? "ok" : "FAILED"}${detail ? " (" + detail + ")" : ""}`);
  if (!ok) failed++;
}

function serve() {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(req.url.split(/[?#]/)[0]);
    const root = url.startsWith("/bench/") && benchDir ? benchDir : buildDir;
    const rel = url.startsWith("/bench/") ? url.slice(7) : url === "/" ? "index.html" : url;
    const file = url === "/check.vrp" ? replayFile : path.join(root, rel);
    if (!path.resolve(file).startsWith(path.resolve(root)) && file !== replayFile) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The game's phase (-1 starting up, -2 not loaded yet) or the ship's place.
const probe = (page, what) => page.evaluate((w) => {
  try {
    return Module._webProbe(w);
  } catch (err) {
    return -2;
  }
}, what);

async function waitPhase(page, phase, ms) {
  const end = Date.now() + ms;
  while ((await probe(page, 0)) !== phase) {
    if (Date.now() > end) throw new Error(`phase ${phase} not reached in ${ms} ms`);
    await page.waitForTimeout(100);
  }
}

// Holds a key across a few passes of the game, then lets it go.
async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  await page.keyboard.up(key);
}

// The player's folder: every file's name and bytes (base64).
const folder = (page) => page.evaluate(() => {
  const dir = "/home/web_user/.vortuxe";
  const out = {};
  for (const n of FS.readdir(dir)) {
    if (n === "." || n === "..") continue;
    const bytes = FS.readFile(dir + "/" + n);
    let s = "";
    for (const b of bytes) s += String.fromCharCode(b);
    out[n] = btoa(s);
  }
  return out;
});

// The game's "Replay ended" line once it is in #log.
async function replayEnd(page) {
  await page.waitForFunction(() => /Replay ended.*\n/.test(document.getElementById("log").textContent),
    null, { timeout: 120000, polling: 250 });
  return (await page.locator("#log").textContent()).split("\n").find((l) => l.startsWith("Replay ended"));
}

async function shoot(page, name) {
  if (shots) await page.locator("#screen").screenshot({ path: path.join(shots, name) });
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
const chromiumPath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
});
try {
  // A game: the title, a stage started and the ship moved by held keys.
  const context = await browser.newContext();
  const page = await context.newPage();
  const t0 = Date.now();
  await page.goto(base + "index.html");
  try {
    await waitPhase(page, TITLE, 60000);
    await page.waitForTimeout(1500);
    await shoot(page, "title.png");
    report("the title appears", true, ((Date.now() - t0) / 1000).toFixed(1) + " s");
  } catch (err) {
    report("the title appears", false, err.message.split("\n")[0]);
  }
  try {
    await page.locator("#screen").focus();
    await hold(page, "Control", 300);
    await waitPhase(page, IN_GAME, 10000);
    await page.waitForTimeout(1500);
    const x0 = await probe(page, 1), y0 = await probe(page, 2);
    await hold(page, "ArrowLeft", 500);
    await hold(page, "ArrowUp", 500);
    const x1 = await probe(page, 1), y1 = await probe(page, 2);
    await shoot(page, "game.png");
    report("held keys start a stage and move the ship", x1 < x0 && y1 < y0,
      `ship from ${x0},${y0} to ${x1},${y1}`);
  } catch (err) {
    report("held keys start a stage and move the ship", false, err.message.split("\n")[0]);
  }

  // A tap (down and up at once) still counts: Return pauses, fire picks
  // the pause menu's first line, which resumes.
  try {
    await page.keyboard.press("Enter");
    await waitPhase(page, PAUSE, 3000);
    await page.keyboard.press("Control");
    await waitPhase(page, IN_GAME, 3000);
    report("a short tap of a key counts", true);
  } catch (err) {
    report("a short tap of a key counts", false, err.message.split("\n")[0]);
  }

  // A pad through the Gamepad API: its stick pushed right moves the ship.
  try {
    const x0 = await probe(page, 1);
    await page.evaluate(() => {
      window.testPad = { axes: [1, 0], buttons: [] };
      navigator.getGamepads = () => [window.testPad];
    });
    await page.waitForTimeout(500);
    await page.evaluate(() => (window.testPad.axes = [0, 0]));
    const x1 = await probe(page, 1);
    report("a pad's stick moves the ship", x1 > x0, `x from ${x0} to ${x1}`);
  } catch (err) {
    report("a pad's stick moves the ship", false, err.message.split("\n")[0]);
  }

  // Sound: the mixer's blocks reach the AudioWorklet once a key was pressed.
  const made = await page.evaluate(() => (sound.ctx ? sound.ctx.state + " " + sound.made : "none"));
  report("sound plays through the AudioWorklet", /^running [1-9]/.test(made), made + " frames");

  // F12 downloads the picture.
  try {
    const [shot] = await Promise.all([page.waitForEvent("download", { timeout: 5000 }), page.keyboard.press("F12")]);
    report("F12 downloads a screenshot", /^vortuxe-.*\.png$/.test(shot.suggestedFilename()), shot.suggestedFilename());
  } catch (err) {
    report("F12 downloads a screenshot", false, err.message.split("\n")[0]);
  }

  // F11 shows the canvas fullscreen and back.
  await page.keyboard.press("F11");
  await page.waitForTimeout(500);
  const full = await page.evaluate(() => (document.fullscreenElement || {}).id || "none");
  await page.keyboard.press("F11");
  await page.waitForTimeout(500);
  const back = await page.evaluate(() => (document.fullscreenElement || {}).id || "none");
  report("F11 toggles fullscreen", full === "screen" && back === "none", `${full}, then ${back}`);

  // The game kept and its score, after a reload.
  try {
    // Play a moment, then the pause menu's last line, QUIT.
    await hold(page, "Control", 2000);
    await page.keyboard.press("Escape");
    await waitPhase(page, PAUSE, 3000);
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press("ArrowDown");
      await page.waitForTimeout(200);
    }
    await page.keyboard.press("Control");
    await page.waitForFunction(() => document.getElementById("log").textContent.includes("The game has ended"),
      null, { timeout: 10000 });
    await page.waitForTimeout(1500);
    const before = await folder(page);
    await page.reload();
    await waitPhase(page, -1, 20000);
    const after = await folder(page);
    const names = Object.keys(before).sort().map((n) => n + (before[n] === after[n] ? "" : " (changed)")).join(" ");
    const same = names === Object.keys(after).sort().join(" ") &&
      Object.keys(before).every((n) => before[n] === after[n]);
    const tail = (await page.locator("#log").textContent()).trim().split("\n").slice(-3).join(" / ");
    report("a kept replay and the scores survive a reload", same && "last.vrp" in before,
      names || "no file; the log ends: " + tail);
  } catch (err) {
    report("a kept replay and the scores survive a reload", false, err.message.split("\n")[0]);
  }

  // A kept replay downloads from the list; a file opened plays.
  try {
    const link = page.locator("#replays a", { hasText: "last.vrp" });
    const [got] = await Promise.all([page.waitForEvent("download", { timeout: 5000 }), link.click()]);
    const saved = await got.path();
    report("a kept replay downloads", fs.statSync(saved).size > 0, got.suggestedFilename());
  } catch (err) {
    report("a kept replay downloads", false, err.message.split("\n")[0]);
  }
  try {
    await Promise.all([page.waitForEvent("load"), page.locator("#open").setInputFiles(replayFile)]);
    const line = await replayEnd(page);
    report("a replay file opened plays to the native end line", line === expectedEnd, line);
  } catch (err) {
    report("a replay file opened plays to the native end line", false, err.message.split("\n")[0]);
  }
  await context.close();

  // A replay from a link.
  const replayContext = await browser.newContext();
  const watch = await replayContext.newPage();
  try {
    await watch.goto(base + "index.html#replay=check.vrp");
    const line = await replayEnd(watch);
    report("#replay= plays to the native end line", line === expectedEnd, line);
  } catch (err) {
    report("#replay= plays to the native end line", false, err.message.split("\n")[0]);
  }
  await replayContext.close();

  // The crowded scene's cost in the browser: two runs, the difference of
  // 1000 steps, start-up and loading left out.
  if (benchDir) {
    const ms = {};
    for (const n of [100, 1100]) {
      const context = await browser.newContext();
      const bench = await context.newPage();
      await bench.goto(base + "bench/bench.html?steps=" + n);
      await bench.waitForFunction(() => window.benchMs !== undefined, null, { timeout: 300000, polling: 200 });
      ms[n] = await bench.evaluate(() => window.benchMs);
      await context.close();
    }
    console.log("web-bench " + (ms[1100] - ms[100]).toFixed(0));
  }
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
