// Drives the phone remote's two pages in headless Chromium as a phone would,
// for tests/RemoteKit/tst_PhonePagesInBrowser, which runs the server.
//
//   node phone-pages.mjs BASE_URL PIN CHROMIUM SCREENSHOT_FOLDER
//
// It judges nothing itself: each thing it sees goes to standard output as
//   fact NAME JSON
// and when the program on the computer has to act (put a slide on air, stop
// or restart the remote), it writes
//   ask WHAT
// and waits for one line on standard input before it goes on. A failure of
// the script itself ends it with "error MESSAGE" and exit status 1.

import puppeteer from "puppeteer-core";
import { launchPhoneBrowser, phoneScreen } from "./headless-phone.mjs";
import readline from "node:readline";
import path from "node:path";

const [base, pin, chromium, shots] = process.argv.slice(2);

const answers = [];
let waiting = null;
readline.createInterface({ input: process.stdin }).on("line", (line) => {
  if (waiting) {
    const resolve = waiting;
    waiting = null;
    resolve(line);
  } else {
    answers.push(line);
  }
});

function fact(name, value) {
  process.stdout.write(`fact ${name} ${JSON.stringify(value === undefined ? null : value)}\n`);
}

function ask(what) {
  process.stdout.write(`ask ${what}\n`);
  return new Promise((resolve) => {
    if (answers.length) resolve(answers.shift());
    else waiting = resolve;
  });
}

// Waits for a condition in the page; false when it did not come within the
// limit, so that the facts after it still tell what the page showed.
async function until(page, condition, ...args) {
  try {
    await page.waitForFunction(condition, { timeout: 20000, polling: 50 }, ...args);
    return true;
  } catch (error) {
    if (error.name !== "TimeoutError") throw error;
    return false;
  }
}

const shown = (page, selector) =>
  page.$eval(selector, (element) => !element.classList.contains("hidden") && element.getClientRects().length > 0);
const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);
const liveIndex = (page) =>
  page.evaluate(() => {
    const live = document.querySelector("#slides .slide.live");
    return live ? Number(live.dataset.index) : null;
  });
const programPicture = (page) =>
  page.evaluate(() => {
    const img = document.querySelector("#programPane img");
    return img ? { src: img.getAttribute("src"), width: img.naturalWidth } : null;
  });
// Whether any markup from a song's words came alive.
const markupRan = (page) =>
  page.evaluate(() => window.markupRan === true || document.querySelectorAll('img[src="x"]').length > 0);

async function setPIN(page, value) {
  await page.$eval("#pin", (input, text) => { input.value = text; input.focus(); }, value);
}

async function stageBlocks(page) {
  return page.evaluate(() => {
    const area = document.getElementById("stage");
    const frame = area.getBoundingClientRect();
    return {
      shape: area.className,
      width: frame.width,
      height: frame.height,
      blocks: Array.from(area.children).map((block) => {
        const box = block.getBoundingClientRect();
        return {
          kind: block.className.replace(/^block /, "").split(" ")[0],
          x: box.left - frame.left,
          y: box.top - frame.top,
          w: box.width,
          h: box.height,
          text: block.querySelector(".text").textContent,
        };
      }),
    };
  });
}

async function run() {
  const browser = await launchPhoneBrowser(puppeteer, chromium);
  try {
    const page = await browser.newPage();
    const phone = phoneScreen;
    await page.setViewport(phone);
    const requests = [];
    page.on("request", (request) => requests.push(`${request.method()} ${new URL(request.url()).pathname}`));
    page.on("pageerror", (error) => fact("pageError", String(error)));
    const count = (what) => requests.filter((request) => request === what).length;

    // The remote page asks for the PIN.
    const loaded = await page.goto(`${base}/`, { waitUntil: "load" });
    fact("remoteStatus", loaded.status());
    fact("remoteTitle", await page.title());
    fact("loginShown", await shown(page, "#login"));

    // Not four digits: refused on the phone, no request.
    await page.type("#pin", "12");
    await page.keyboard.press("Enter");
    fact("shortPINMessage", await textOf(page, "#loginMessage"));
    fact("shortPINLogins", count("POST /api/login"));

    // A wrong PIN: the server's words.
    await setPIN(page, pin === "0000" ? "1111" : "0000");
    await page.click("#connect");
    await until(page, () => document.getElementById("loginMessage").textContent !== "숫자 4자리를 넣으세요");
    fact("wrongPINMessage", await textOf(page, "#loginMessage"));

    // The right PIN with spaces around it, sent with Enter.
    await setPIN(page, ` ${pin} `);
    await page.keyboard.press("Enter");
    await until(page, () => document.querySelectorAll("#slides .slide").length > 0);
    fact("mainShown", await shown(page, "#main"));
    fact("loginShownAfterLogin", await shown(page, "#login"));
    fact("storedToken", await page.evaluate(() => localStorage.getItem("vesperonRemoteToken")));
    fact("title", await textOf(page, "#title"));
    fact("captions", await page.$$eval("#slides .caption span:last-child", (spans) => spans.map((span) => span.textContent)));

    // Polling follows what the computer puts on air.
    await ask("live 1");
    await until(page, () => document.querySelector('#slides .slide.live[data-index="1"]') !== null);
    fact("liveAfterPoll", await liveIndex(page));
    await until(page, () => {
      const img = document.querySelector("#programPane img");
      return img && img.complete && img.naturalWidth > 0;
    });
    const before = await programPicture(page);
    fact("programPictureWidth", before ? before.width : null);
    await page.screenshot({ path: path.join(shots, "phone-remote.png") });

    // A tap on "다음" puts the next slide on air and brings a new picture.
    await page.tap("#next");
    await until(page, () => document.querySelector('#slides .slide.live[data-index="2"]') !== null);
    fact("liveAfterTap", await liveIndex(page));
    await ask("record afterTap");
    await until(page, (old) => {
      const img = document.querySelector("#programPane img");
      return img && img.getAttribute("src") !== old && img.complete && img.naturalWidth > 0;
    }, before ? before.src : "");
    const after = await programPicture(page);
    fact("programPictureChanged", Boolean(before && after && after.src !== before.src));

    // Two taps in quick succession: one request while the first is on its way.
    const nextPosts = count("POST /api/next");
    await page.$eval("#next", (button) => { button.click(); button.click(); });
    await until(page, () => document.querySelector('#slides .slide.live[data-index="3"]') !== null);
    await new Promise((resolve) => setTimeout(resolve, 300));
    fact("nextPostsForDoubleTap", count("POST /api/next") - nextPosts);
    await ask("record afterDoubleTap");

    // A slide's words that look like markup stay words.
    fact("programPaneWords", await textOf(page, "#programPane .text"));
    fact("listWords", await page.$eval('#slides .slide[data-index="3"] .text', (element) => element.textContent));
    fact("markupRanOnRemote", await markupRan(page));

    // The stage page, logged in through the same storage: a grid when the
    // phone lies on its side, stacked blocks when it stands.
    await page.setViewport({ ...phone, width: 844, height: 390 });
    await page.goto(`${base}/stage`, { waitUntil: "load" });
    fact("stageTitle", await page.title());
    await until(page, () => {
      const current = document.querySelector("#stage .currentLyric .text");
      return current && current.textContent !== "";
    });
    fact("stageAcross", await stageBlocks(page));
    await page.screenshot({ path: path.join(shots, "phone-stage-across.png") });
    await page.setViewport(phone);
    await until(page, () => document.getElementById("stage").className === "stacked");
    fact("stageUpright", await stageBlocks(page));
    fact("markupRanOnStage", await markupRan(page));
    await page.screenshot({ path: path.join(shots, "phone-stage-upright.png") });

    // A video on air with nothing else current: its thumbnail in the current panel.
    await ask("video");
    await until(page, () => {
      const img = document.querySelector("#stage .currentLyric img");
      return img && img.complete && img.naturalWidth > 0;
    });
    fact("stageVideo", await page.evaluate(() => {
      const img = document.querySelector("#stage .currentLyric img");
      return img ? { width: img.naturalWidth, tag: new URL(img.src).searchParams.get("v") } : null;
    }));
    await page.screenshot({ path: path.join(shots, "phone-stage-video.png") });

    // Back on the remote page: the remote goes off (the offline bar), then
    // on again with a new PIN, which forgets every phone (back to the login).
    await page.goto(`${base}/`, { waitUntil: "load" });
    await until(page, () => document.querySelectorAll("#slides .slide").length > 0);
    await ask("stop");
    await until(page, () => !document.getElementById("offline").classList.contains("hidden"));
    fact("offlineBar", (await shown(page, "#offline")) ? await textOf(page, "#offline") : null);
    fact("mainShownWhileOffline", await shown(page, "#main"));
    await ask("restart");
    await until(page, () => !document.getElementById("login").classList.contains("hidden"));
    fact("loginShownAfterRestart", await shown(page, "#login"));
    fact("offlineShownAfterRestart", await shown(page, "#offline"));
    fact("tokenAfterRestart", await page.evaluate(() => localStorage.getItem("vesperonRemoteToken")));
  } finally {
    await browser.close();
  }
}

try {
  await run();
  process.stdout.write("done\n");
  process.exit(0);
} catch (error) {
  process.stdout.write(`error ${String(error && error.stack ? error.stack : error).replace(/\n/g, " | ")}\n`);
  process.exit(1);
}
