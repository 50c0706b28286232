// The phone that the browser tests hold: Debian's Chromium, headless, with a
// phone's screen. Shared by the phone pages' test and the Sunday service walk.

// A phone of today, held upright.
export const phoneScreen = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

export function launchPhoneBrowser(puppeteer, chromium) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // As root, without a GPU, and without the background traffic that a
    // closed network answers with refusals.
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}
