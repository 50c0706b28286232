// A phone on the church's network, for tst_SundayService: Debian's headless
// Chromium opens the program's remote page, logs in with the PIN the
// operator reads out, and taps "다음" once.
//
//   node phone-next.mjs MODULES_FOLDER BASE_URL PIN CHROMIUM
//
// MODULES_FOLDER holds node_modules with puppeteer-core (the phone pages'
// browser test installs it). It judges nothing itself: it prints
//   fact NAME JSON
// for what the phone saw, and ends with status 0; a failure of the script
// ends it with "error MESSAGE" and status 1.

import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [modules, base, pin, chromium] = process.argv.slice(2);
const puppeteer = createRequire(path.join(modules, "package.json"))("puppeteer-core");
const { launchPhoneBrowser, phoneScreen } = await import(pathToFileURL(path.join(modules, "headless-phone.mjs")).href);

function fact(name, value) {
  process.stdout.write(`fact ${name} ${JSON.stringify(value === undefined ? null : value)}\n`);
}

const liveIndex = (page) =>
  page.evaluate(() => {
    const live = document.querySelector("#slides .slide.live");
    return live ? Number(live.dataset.index) : null;
  });

async function run() {
  const browser = await launchPhoneBrowser(puppeteer, chromium);
  try {
    const page = await browser.newPage();
    await page.setViewport(phoneScreen);
    page.on("pageerror", (error) => fact("pageError", String(error)));
    await page.goto(`${base}/`, { waitUntil: "load" });
    await page.waitForSelector("#pin", { visible: true, timeout: 30000 });
    await page.type("#pin", pin);
    await page.tap("#connect");
    await page.waitForFunction(() => document.querySelectorAll("#slides .slide.live").length > 0,
                               { timeout: 30000, polling: 50 });
    const before = await liveIndex(page);
    fact("liveBefore", before);
    await page.tap("#next");
    await page.waitForFunction((old) => {
      const live = document.querySelector("#slides .slide.live");
      return live && Number(live.dataset.index) !== old;
    }, { timeout: 30000, polling: 50 }, before);
    fact("liveAfter", await liveIndex(page));
  } finally {
    await browser.close();
  }
}

run().then(
  () => process.exit(0),
  (error) => {
    process.stdout.write(`error ${String(error && error.stack ? error.stack : error).replace(/\n/g, " | ")}\n`);
    process.exit(1);
  });
