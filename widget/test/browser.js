'use strict';
// Headless Chromium (Debian's, found on PATH) with the harness page loaded.
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch (e) { /* next */ }
    }
  }
  throw new Error('chromium is not on PATH (scripts/setup-widget.sh installs it)');
}

async function launch(pixelRatio = 1) {
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-gpu-sandbox',
    '--window-size=1280,720', '--hide-scrollbars', '--mute-audio'];
  // Chromium's sandbox refuses to start as root; elsewhere it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args,
    defaultViewport: { width: 1280, height: 720, deviceScaleFactor: pixelRatio } });
}

// Opens the page, collects console errors and the movies' trace lines,
// waits for the stand-in HUD.
async function openHud(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  const traces = [];
  page.on('console', (m) => {
    // Ruffle logs its errors (an ActionScript error in an event handler, a
    // failed load) through console.log with an "ERROR" level tag, and the
    // movies' trace() output as INFO lines of its log adapter.
    const text = m.text();
    const trace = /^%cINFO%c web\/src\/log_adapter\.rs:\d+%c (.*) color: whitesmoke; .*$/s.exec(text);
    if (trace) traces.push(trace[1]);
    else if (m.type() === 'error' || /^(%c)?ERROR\b/.test(text)) errors.push(text.replace(/%c/g, '').replace(/ color: .*$/, ''));
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.hud.ready !== null, { timeout: 30000 });
  return { page, errors, traces };
}

module.exports = { launch, openHud };
