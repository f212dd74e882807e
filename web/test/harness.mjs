// What the browser tests share: the loopback services, Chromium through Playwright, a
// scenario runner that plays the desktop player's scripts by pointer events, frame by frame,
// and readers of the page's writable directory.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);

export const root = path.resolve(process.env.WHIRLIGO_SOURCE_DIR || path.join(path.dirname(new URL(import.meta.url).pathname), "../.."));
export const build = process.env.WHIRLIGO_BUILD_DIR || path.join(root, "build/default");
export const site = process.env.WHIRLIGO_WEB_SITE || path.join(root, "build/web/site");
const nodeModules = process.env.WHIRLIGO_WEB_NODE_MODULES || path.join(root, "build/web/node/node_modules");
const { chromium } = require(path.join(nodeModules, "playwright-core"));

// The design is 768 wide; frames of this size show it at scale 1.
export const WIDTH = 768;
export const HEIGHT = 1366;

const children = [];

/// Starts a program that prints its address (or port) as its first line; resolves to it.
function startService(program, args) {
  const child = spawn(program, args, { stdio: ["ignore", "pipe", "inherit"] });
  children.push(child);
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", (line) => resolve(line.trim()));
    child.once("exit", (code) => reject(new Error(`${program} ended (${code}) before it listened`)));
  });
}

export async function startServices() {
  return { site: await startService(path.join(root, "scripts/serve-web"), ["--port", "0", "--site", site]) };
}

/// The loopback time service (HTTPS, the build's certificate); `args` as its command line.
export async function startTimeService(args = []) {
  const withPort = args.includes("--port") ? args : ["--port", "0", ...args];
  const port = Number(await startService(path.join(build, "tools/timeserver/whirligo-timeserver"), withPort));
  const child = children[children.length - 1];
  return {
    port,
    url: `https://127.0.0.1:${port}`,
    stop: () => {
      child.kill("SIGTERM");
      return new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}

/// What a hidden tab tells the page: its visibility state, and the event.
export async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

export function stopServices() {
  for (const child of children.splice(0)) child.kill("SIGTERM");
}

/// The time service's certificate, as Chromium's flag that trusts one key names it.
function timeServiceKey() {
  const pem = path.join(build, "tools/timeserver/certs/server.pem");
  const der = execFileSync("sh", ["-c", `openssl x509 -in '${pem}' -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64`]);
  return der.toString().trim();
}

/// Chromium headless on a fresh profile; `profile` reuses one (a browser restarted).
export async function openBrowser(profile) {
  const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), "whirligo-chromium-"));
  const executablePath = process.env.WHIRLIGO_CHROMIUM || "/usr/bin/chromium";
  const context = await chromium.launchPersistentContext(dir, {
    executablePath,
    headless: true,
    viewport: { width: WIDTH, height: HEIGHT },
    deviceScaleFactor: 1,
    args: [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader",
      `--ignore-certificate-errors-spki-list=${timeServiceKey()}`,
    ],
  });
  const page = context.pages()[0] || (await context.newPage());
  const problems = [];
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  return { context, page, problems, profile: dir };
}

export function pageUrl(services, settings = {}) {
  const query = new URLSearchParams({ size: `${WIDTH}x${HEIGHT}`, ...settings });
  return `${services.site}?${query}`;
}

/// Loads the page and holds the game before its first frame.
export async function load(page, url) {
  await page.addInitScript(() => { window.Module = { whirligoStopAt: 0 }; });
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.whirligoStarted, null, { timeout: 60000 });
}

export async function frames(page, n) {
  if (n <= 0) return;
  await page.evaluate((k) => { Module.whirligoStopAt = Module.whirligoFrames.count + k; }, n);
  await page.waitForFunction(() => Module.whirligoFrames.count >= Module.whirligoStopAt, null, { timeout: 600000, polling: "raf" });
}

/// Design coordinates (y up) to the page's pixels.
async function toPage(page, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  const scale = box.width / WIDTH;
  return [box.x + x * scale, box.y + box.height - y * scale];
}

/// Plays a desktop scenario script: wait, tap, swipe, down, move, up, with the desktop
/// player's frame timing; `hooks[name]` runs at a "mark NAME" line.
export async function play(page, script, hooks = {}) {
  const framesFor = (seconds) => Math.round(seconds * 60);
  const mouse = page.mouse;
  for (const line of script.split("\n").map((l) => l.trim()).filter((l) => l && !l.startsWith("#"))) {
    const [command, ...rest] = line.split(/\s+/);
    const n = rest.map(Number);
    if (command === "wait") {
      await frames(page, Math.max(1, framesFor(n[0])));
    } else if (command === "tap") {
      const [x, y] = await toPage(page, n[0], n[1]);
      await mouse.move(x, y);
      await mouse.down();
      await frames(page, 1);
      await mouse.up();
    } else if (command === "swipe") {
      const count = Math.max(1, framesFor(n[4]));
      let [x, y] = await toPage(page, n[0], n[1]);
      await mouse.move(x, y);
      await mouse.down();
      await frames(page, 1);
      for (let i = 1; i <= count; i++) {
        [x, y] = await toPage(page, n[0] + ((n[2] - n[0]) * i) / count, n[1] + ((n[3] - n[1]) * i) / count);
        await mouse.move(x, y);
        if (i === count) await mouse.up();
        await frames(page, 1);
      }
    } else if (command === "down" || command === "move" || command === "up") {
      const [x, y] = await toPage(page, n[0], n[1]);
      await mouse.move(x, y);
      if (command === "down") await mouse.down();
      if (command === "up") await mouse.up();
    } else if (command === "mark") {
      if (hooks[rest[0]]) await hooks[rest[0]]();
    } else {
      throw new Error(`unknown script line: ${line}`);
    }
  }
}

/// The page's writable directory, copied into a new folder of this machine.
export async function copyData(page) {
  const files = await page.evaluate(() => {
    const out = {};
    for (const name of Module.FS.readdir("/data")) {
      const full = "/data/" + name;
      if (name === "." || name === ".." || Module.FS.isDir(Module.FS.stat(full).mode)) continue;
      const bytes = Module.FS.readFile(full);
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out[name] = btoa(text);
    }
    return out;
  });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "whirligo-web-data-"));
  for (const [name, data] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), Buffer.from(data, "base64"));
  return dir;
}

/// One preference of a copied writable directory, through the sqlite3 program.
export function preference(dir, key) {
  const out = execFileSync("sqlite3", [path.join(dir, "preferences.sqlite3"), `SELECT value FROM preferences WHERE key='${key}'`]);
  return out.toString().trim();
}

/// The desktop player, headless, on a copy of `data`; resolves when it ends.
export function desktopPlayer(args) {
  return execFileSync(path.join(build, "desktop/whirligo-player"), args, { stdio: ["ignore", "pipe", "pipe"] });
}

/// The pixels of the canvas, as PNG bytes.
export async function canvasShot(page, file) {
  return page.locator("#canvas").screenshot({ path: file });
}

/// A PNG's pixels as RGBA bytes (8-bit, not interlaced: what Chromium and cairo write).
export function readPng(file) {
  const zlib = require("node:zlib");
  const data = fs.readFileSync(file);
  let width = 0, height = 0, type = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const kind = data.toString("latin1", at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error(`${file}: not an 8-bit, non-interlaced PNG`);
      type = body[9];
    } else if (kind === "IDAT") {
      idat.push(body);
    }
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[type];
  if (!channels) throw new Error(`${file}: colour type ${type} not read`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 3; k++) rgba[i * 4 + k] = rows[i * channels + k];
    rgba[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}

// The back-ends' comparison (tests/support/FrameCompare.h): each pixel within 16 levels of the
// range the other frame spans within one pixel of it; at most 16 pixels outside, and a mean
// difference of at most 0.5 levels.
export const CHANNEL_TOLERANCE = 16;
export const UNMATCHED_ALLOWED = 16;
export const MEAN_ALLOWED = 0.5;

export function compareFrames(a, b) {
  if (a.width !== b.width || a.height !== b.height) return { sizes: [a.width, a.height, b.width, b.height], unmatched: Infinity, mean: Infinity };
  const { width, height } = a;
  let unmatched = 0, sum = 0;
  const outside = (p, q, x, y) => {
    for (let k = 0; k < 3; k++) {
      let lo = 255, hi = 0;
      for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) {
        const nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const v = q.rgba[(ny * width + nx) * 4 + k];
        lo = Math.min(lo, v); hi = Math.max(hi, v);
      }
      const v = p.rgba[(y * width + x) * 4 + k];
      if (v < lo - CHANNEL_TOLERANCE || v > hi + CHANNEL_TOLERANCE) return true;
    }
    return false;
  };
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) {
    const i = (y * width + x) * 4;
    for (let k = 0; k < 3; k++) sum += Math.abs(a.rgba[i + k] - b.rgba[i + k]);
    if (outside(a, b, x, y) || outside(b, a, x, y)) unmatched++;
  }
  return { unmatched, mean: sum / (width * height * 3) };
}

/// Puts the files of `dir` into the page origin's IndexedDB as the page's /data/, in the form
/// emscripten's IDBFS keeps them: what a player's earlier game left. Call before the game's page
/// is opened in this browser.
export async function importData(page, services, dir) {
  const files = {};
  for (const name of fs.readdirSync(dir)) {
    const full = path.join(dir, name);
    if (fs.statSync(full).isFile()) files[name] = fs.readFileSync(full).toString("base64");
  }
  // Any page of the origin will do; the server's answer for a missing file is one.
  await page.goto(`${services.site}import`);
  await page.evaluate((entries) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data", 21);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore("FILE_DATA");
      store.createIndex("timestamp", "timestamp", { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("FILE_DATA", "readwrite");
      const store = tx.objectStore("FILE_DATA");
      for (const [name, data] of Object.entries(entries)) {
        const text = atob(data);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
        store.put({ timestamp: new Date(), mode: 0o100644, contents: bytes }, "/data/" + name);
      }
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), files);
}
