// The browser build in Chromium: a new player's first session by pointer events, reloads that
// continue from the last commit, frames as the desktop's CPU renderer draws them, time away paid
// on return, and a console without errors. Run by `make test-web`; the tests run in order, each
// going on from the browser profile the first one leaves.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import * as h from "./harness.mjs";

let services;
let profile;
before(async () => { services = await h.startServices(); });
after(() => h.stopServices());

// As the desktop player's tests run: the fixed clock 2026-01-01 12:00:00, seed 7, no network.
const fixed = { clock: "2026-01-01 12:00:00", seed: "7", network: "0" };

// The desktop's first-session test, line for line: the welcome pages, the spinner to 6 gold, the
// gift, the box and its prizes, the upgrade held to its end, the spinner to 101 gold, slot 0
// bought, a spinner dragged into it, the two looks.
const firstSession = `
wait 17
swipe 600 700 300 700 0.1
wait 6
tap 500 250
wait 0.3
tap 384 1320
wait 0.5
tap 384 783
wait 3
tap 384 243
wait 0.5
tap 230.4 1320
wait 0.5
down 384 180
wait 5
wait 5.5
up 384 180
wait 0.5
tap 76.8 1320
wait 0.5
swipe 600 700 300 700 0.1
wait 8
tap 76.8 50
wait 0.3
tap 242 583
wait 0.5
down 228 324
move 180 380
move 120 420
move 76.8 450
up 76.8 450
wait 0.5
tap 384 683
wait 1.5
wait 3
`;

function slotZero(dir) {
  const text = fs.readFileSync(path.join(dir, "Cardslot.plist"), "utf8");
  const first = /<key>Cardslot_1<\/key>\s*<dict>([\s\S]*?)<\/dict>/.exec(text)[1];
  const id = /<key>currentSlotSpinnerId<\/key>\s*<string>([^<]*)<\/string>/.exec(first);
  const unlocked = /<key>isSlotUnLocked<\/key>\s*<(true|false)\s*\/>/.exec(first);
  return { id: id && id[1], unlocked: unlocked && unlocked[1] === "true" };
}

const gold = (dir) => Number(h.preference(dir, "_HistoryAllGoldNum"));

/// Holds the game, waits until IndexedDB holds the writable directory, and copies it out.
async function settled(page) {
  await page.evaluate(() => { Module.whirligoStopAt = Module.whirligoFrames.count; });
  await page.waitForFunction(() => !Module.whirligoPersist.dirty && !Module.whirligoPersist.running);
  return h.copyData(page);
}

async function withBrowser(body) {
  const browser = await h.openBrowser(profile);
  try {
    await body(browser.page);
    assert.deepEqual(browser.problems, [], "the page's console shows no error");
  } finally {
    await browser.context.close();
  }
}

test("a new player's first session by pointer events finishes the guide", async () => {
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "whirligo-chromium-"));
  await withBrowser(async (page) => {
    await h.load(page, h.pageUrl(services, fixed));
    await h.play(page, firstSession);
    await settled(page);
    // What IndexedDB holds, read back by a new page.
    await h.load(page, h.pageUrl(services, fixed));
    const dir = await h.copyData(page);
    assert.equal(h.preference(dir, "_isGuideFinish"), "1");
    assert.deepEqual(slotZero(dir), { id: "10002", unlocked: true });
    // As on the desktop: 195 from the prizes and the spinning, less the upgrade's 100 and the slot's 100.
    assert.equal(gold(dir) - Number(h.preference(dir, "_spinner_all_gold")), 200);
  });
});

test("a reload in the middle of a session continues from the last commit, nothing torn", async () => {
  await withBrowser(async (page) => {
    await h.load(page, h.pageUrl(services, fixed));
    const start = await settled(page);
    // Spinning earns gold; the page goes away mid-swipe, without waiting for IndexedDB.
    await h.play(page, "wait 1\nswipe 600 700 300 700 0.1\nwait 2\ndown 600 700\nmove 500 700");
    const seen = await h.copyData(page);
    await h.load(page, h.pageUrl(services, fixed));
    const back = await h.copyData(page);
    assert.ok(gold(back) >= gold(start) && gold(back) <= gold(seen), `gold ${gold(start)} <= ${gold(back)} <= ${gold(seen)}`);
    for (const name of fs.readdirSync(back).filter((n) => n.endsWith(".plist"))) {
      assert.match(fs.readFileSync(path.join(back, name), "utf8"), /<\/plist>\s*$/, `${name} whole`);
    }
    assert.ok(!fs.existsSync(path.join(back, "commit.journal")), "no journal left over");
  });
});

test("a reload right after a purchase keeps it", async () => {
  // A player past the guide with 389 gold, slot 2 on offer: the desktop's first session and
  // forty swipes, flat out.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "whirligo-web-purchase-"));
  const data = path.join(work, "data");
  fs.mkdirSync(data);
  const run = (clock, script) => {
    fs.writeFileSync(path.join(work, "script.txt"), script);
    h.desktopPlayer(["--headless", "--data-dir", data, "--clock", clock, "--seed", fixed.seed, "--network", "off",
      "--size", `${h.WIDTH}x${h.HEIGHT}`, "--script", path.join(work, "script.txt")]);
  };
  run(fixed.clock, firstSession);
  run("2026-01-01 12:10:00", "wait 1\ntap 525 584\nwait 0.5\n" + "swipe 600 700 300 700 0.1\nwait 4\n".repeat(40));
  const browser = await h.openBrowser();
  try {
    const { page } = browser;
    await h.importData(page, services, data);
    // The import's page was the server's answer for a missing file, which the console reports.
    browser.problems.length = 0;
    const settings = { ...fixed, clock: "2026-01-01 12:20:00" };
    await h.load(page, h.pageUrl(services, settings));
    const before = await h.copyData(page);
    // The offline dialog first ("No"), then slot 2's unlock for 100 gold ("Yes").
    await h.play(page, "wait 1\ntap 525 584\nwait 0.5\ntap 230.4 50\nwait 0.5\ntap 242 583\nwait 0.1\n");
    const bought = await settled(page);
    // The gold on hand (the counter's) paid it.
    assert.equal(Number(h.preference(before, "_spinner_all_gold")) - Number(h.preference(bought, "_spinner_all_gold")), 100);
    await h.load(page, h.pageUrl(services, settings));
    const after = await h.copyData(page);
    assert.match(/<key>Cardslot_2<\/key>\s*<dict>[\s\S]*?<key>isSlotUnLocked<\/key>\s*<(\w+)/.exec(fs.readFileSync(path.join(after, "Cardslot.plist"), "utf8"))[1], /^true$/);
    assert.equal(fs.readFileSync(path.join(after, "Cardslot.plist"), "utf8"), fs.readFileSync(path.join(bought, "Cardslot.plist"), "utf8"));
    assert.equal(h.preference(after, "_spinner_all_gold"), h.preference(bought, "_spinner_all_gold"));
    assert.deepEqual(browser.problems, []);
  } finally {
    await browser.context.close();
  }
});

/// The desktop player's CPU frame and the page's after the same script on the same data.
async function compareWithDesktop(page, name, script) {
  const data = await settled(page);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "whirligo-web-frames-"));
  const desktopData = path.join(work, "data");
  fs.cpSync(data, desktopData, { recursive: true });
  const scriptFile = path.join(work, "script.txt");
  fs.writeFileSync(scriptFile, script);
  const desktopShot = path.join(work, "desktop.png");
  h.desktopPlayer(["--headless", "--data-dir", desktopData, "--clock", fixed.clock, "--seed", fixed.seed, "--network", "off",
    "--size", `${h.WIDTH}x${h.HEIGHT}`, "--renderer", "cpu", "--script", scriptFile, "--screenshot", desktopShot]);
  await h.load(page, h.pageUrl(services, fixed));
  await h.play(page, script);
  const webShot = path.join(work, "web.png");
  await h.canvasShot(page, webShot);
  const difference = h.compareFrames(h.readPng(desktopShot), h.readPng(webShot));
  const artefacts = process.env.WHIRLIGO_WEB_ARTEFACTS;
  if (artefacts) {
    fs.mkdirSync(artefacts, { recursive: true });
    fs.copyFileSync(desktopShot, path.join(artefacts, `${name}-desktop.png`));
    fs.copyFileSync(webShot, path.join(artefacts, `${name}-web.png`));
  }
  assert.ok(difference.unmatched <= h.UNMATCHED_ALLOWED && difference.mean <= h.MEAN_ALLOWED,
    `${name}: ${JSON.stringify(difference)} (frames in ${work})`);
}

test("Home, a feature screen and a dialog as the desktop's CPU renderer draws them", async () => {
  await withBrowser(async (page) => {
    await h.load(page, h.pageUrl(services, fixed));
    await compareWithDesktop(page, "home", "wait 2\n");
    await compareWithDesktop(page, "upgrade", "wait 1\ntap 230.4 1320\nwait 1\n");
    await compareWithDesktop(page, "settings", "wait 1\ntap 40 1166\nwait 1\n");
    await compareWithDesktop(page, "about-dialog", "wait 1\ntap 40 1166\nwait 1\ntap 384 436\nwait 1\n");
  });
});

test("pictures read before rest.data is in wait for it and draw as the desktop's", async () => {
  await withBrowser(async (page) => {
    // The fetch after the first frame is held until the page has asked for rest.data itself:
    // Home's first read of a later picture brings it.
    let release;
    const asked = new Promise((resolve) => { release = resolve; });
    await page.route("**/rest.data", async (route) => {
      if (route.request().resourceType() !== "fetch") release();
      else await asked;
      await route.continue().catch(() => {});
    });
    await h.load(page, h.pageUrl(services, fixed));
    await compareWithDesktop(page, "home-late-pictures", "wait 2\n");
    const rest = await page.evaluate(() => ({ waits: Module.whirligoRest.waits, installed: Module.whirligoRest.installed }));
    assert.deepEqual(rest, { waits: 1, installed: true });
  });
});

test("hidden and shown again: the time away is paid", async () => {
  // The service tells 12:00:00 first; while the page is hidden and offline it is started again
  // on its port, an hour later.
  const first = await h.startTimeService(["--fixed", "2026-01-01 12:00:00"]);
  await withBrowser(async (page) => {
    const url = h.pageUrl(services, { clock: fixed.clock, seed: fixed.seed, time: first.url });
    await h.load(page, url);
    await h.frames(page, 120);
    await page.waitForFunction(() => true);
    await page.context().setOffline(true);
    await first.stop();
    const later = await h.startTimeService(["--port", String(first.port), "--fixed", "2026-01-01 13:00:01"]);
    try {
      await h.setHidden(page, true);
      await h.frames(page, 60);
      await page.context().setOffline(false);
      await h.setHidden(page, false);
      await h.frames(page, 120);
      const shown = await settled(page);
      const profit = Number(h.preference(shown, "_HangUpProfit"));
      assert.ok(profit > 0, `offline profit owed: ${profit}`);
      await h.play(page, "tap 384 583\nwait 1\n");
      const paid = await settled(page);
      assert.ok(gold(paid) - gold(shown) >= profit, `paid ${gold(paid) - gold(shown)} of ${profit}`);
      console.log(`offline: owed ${profit}, gold ${gold(shown)} -> ${gold(paid)}`);
    } finally {
      await later.stop();
    }
  });
});
