// The web build in headless Chromium (`make bench-web`): what the page downloads (whole and
// gzip-compressed; before the first frame, and rest.data after it), page load to the first
// frame and to the rest's arrival, Home's
// frames with the spinner turning (the animation-frame intervals and the main thread's time in
// the game per frame) and memory. Chromium's WebGL draws on a software rasteriser here.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import * as h from "../web/test/harness.mjs";

const runs = Number(process.env.WHIRLIGO_BENCH_RUNS || 5);
const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const percentile = (values, p) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

const sizes = { first: [0, 0], after: [0, 0] };
for (const name of fs.readdirSync(h.site)) {
  const bytes = fs.readFileSync(path.join(h.site, name));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  const part = sizes[name === "rest.data" ? "after" : "first"];
  part[0] += bytes.length;
  part[1] += packed;
  console.log(`download ${name}: ${bytes.length} bytes, ${packed} gzipped`);
}
const mb = ([raw, packed]) => `${(raw / 1e6).toFixed(2)} MB, ${(packed / 1e6).toFixed(2)} MB gzipped`;
console.log(`download before the first frame: ${mb(sizes.first)}`);
console.log(`download after the first frame: ${mb(sizes.after)}`);
console.log(`download total: ${mb([sizes.first[0] + sizes.after[0], sizes.first[1] + sizes.after[1]])}`);

const services = await h.startServices();
try {
  const loads = [], rests = [];
  let waits = 0;
  for (let i = 0; i < runs; i++) {
    const browser = await h.openBrowser();
    await browser.page.goto(h.pageUrl(services, { network: "0" }));
    await browser.page.waitForFunction(() => window.Module && Module.whirligoFrames && Module.whirligoFrames.count >= 1, null, { polling: "raf" });
    loads.push(await browser.page.evaluate(() => performance.now()));
    await browser.page.waitForFunction(() => Module.whirligoRest.installed, null, { polling: "raf" });
    rests.push(await browser.page.evaluate(() => performance.now()));
    waits += await browser.page.evaluate(() => Module.whirligoRest.waits);
    await browser.context.close();
  }
  const list = (values) => values.map((v) => v.toFixed(0)).join(", ");
  console.log(`page load to first frame: median ${median(loads).toFixed(0)} ms of ${runs} (${list(loads)})`);
  console.log(`page load to rest.data in: median ${median(rests).toFixed(0)} ms of ${runs} (${list(rests)}); reads that waited for it: ${waits}`);

  // Home with the spinner turning: a player past the guide, one swipe, then 600 frames.
  const browser = await h.openBrowser();
  const { page } = browser;
  const script = fs.readFileSync(new URL("../web/test/web.test.mjs", import.meta.url), "utf8");
  const session = /const firstSession = `([\s\S]*?)`;/.exec(script)[1];
  await h.load(page, h.pageUrl(services, { clock: "2026-01-01 12:00:00", seed: "7", network: "0" }));
  await h.play(page, session);
  const writes = await page.evaluate(() => Module.whirligoPersist.milliseconds);
  console.log(`IndexedDB writes during the first session: median ${median(writes).toFixed(1)} ms, 95th ${percentile(writes, 0.95).toFixed(1)} ms, longest ${Math.max(...writes).toFixed(1)} ms`);
  await page.evaluate(() => { Module.whirligoStopAt = Module.whirligoFrames.count; });
  await page.waitForFunction(() => !Module.whirligoPersist.dirty && !Module.whirligoPersist.running);
  // Real time from here on.
  await h.load(page, h.pageUrl(services, { network: "0" }));
  // The real clock is a year past the session's: the offline dialog asks first ("No").
  await h.play(page, "wait 1\ntap 525 584\nwait 0.5\nswipe 600 700 300 700 0.1\nwait 0.2\n");
  await page.evaluate(() => { Module.whirligoStopAt = undefined; });
  const sample = await page.evaluate(() => new Promise((resolve) => {
    const f = Module.whirligoFrames;
    const count0 = f.count, busy0 = f.busy;
    f.intervals.length = 0;
    const wait = () => (f.count - count0 >= 600 ? resolve({ intervals: [...f.intervals], busy: (f.busy - busy0) / (f.count - count0), memory: Module.whirligoMemory(), heap: performance.memory ? performance.memory.usedJSHeapSize : 0 }) : requestAnimationFrame(wait));
    requestAnimationFrame(wait);
  }));
  console.log(`Home, spinner turning: frame interval median ${median(sample.intervals).toFixed(2)} ms, 95th ${percentile(sample.intervals, 0.95).toFixed(2)} ms; game time per frame ${sample.busy.toFixed(2)} ms (main thread)`);
  console.log(`memory: WebAssembly heap ${(sample.memory / 1048576).toFixed(0)} MiB, JavaScript heap ${(sample.heap / 1048576).toFixed(1)} MiB`);
  await page.screenshot({ path: process.env.WHIRLIGO_BENCH_SHOT || "/dev/null" }).catch(() => {});
  await browser.context.close();
} finally {
  h.stopServices();
}
