// The web build end to end, in headless Chromium: the page served from a
// local static server, the programs driven by real key events, the canvas and
// the text screen read back from the page.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, openFile, openPage, siteDir, startServer } from "./harness.mjs";

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The colour table, band by band: 16 entries each, i = 0..15.
const BANDS = [
  (i) => [4 * i, 4 * i, 4 * i],
  (i) => [63, 63 - 4 * i, 63 - 4 * i],
  (i) => [63, 2 * i, 0],
  (i) => [63, 31 + 2 * i, 0],
  (i) => [63 - 4 * i, 63, 0],
  (i) => [0, 63 - 2 * i, 4 * i],
  (i) => [0, 32 - 2 * i, 60],
  (i) => [3 * i, 0, 60],
  (i) => [45 - 3 * i, 0, 60],
  (i) => [0, 2 * i, 60],
  (i) => [0, 30 + 2 * i, 60 - 4 * i],
  (i) => [4 * i, 63, 0],
  (i) => [63, 60 - 2 * i, 0],
  (i) => [63, 30 - 2 * i, 0],
  (i) => [60 - 2 * i, 2 * i, 2 * i],
  (i) => [30 - 2 * i, 30 - 2 * i, 30 - 2 * i],
];
const TABLE = Array.from({ length: 256 }, (_, k) => BANDS[k >> 4](k & 15));
const widen = (v) => (v << 2) | (v >> 4);

// DAC entry k after n rotation steps (k = 1..255); entry 0 stays black.
function dacAfter(k, n) {
  return k === 0 ? [0, 0, 0] : TABLE[((k - 1 + n) % 255) + 1];
}

// Points of the picture and the colour index the rings leave there.
const POINTS = [
  { x: 0, y: 0, index: 179 },
  { x: 319, y: 0, index: 178 },
  { x: 0, y: 199, index: 183 },
  { x: 319, y: 199, index: 182 },
  { x: 161, y: 92, index: 0 },
  { x: 162, y: 92, index: 0 },
  { x: 163, y: 92, index: 0 },
];

const waitFor = (page, predicate, arg, timeout = 15000) =>
  page.waitForFunction(predicate, arg, { timeout, polling: 20 });

// The rows of the text screen, without trailing blanks.
const textRows = (page) => page.evaluate(() => whirl.textRows().map((r) => r.trimEnd()));

// The canvas shows the rings in the table's colours, each row rotated by the
// number of steps done when the beam scanned it, none after the frame was
// presented, and the DAC agrees with that number. Returns the rows' steps.
async function checkRings(page) {
  // One evaluation sees one presented frame: the canvas and its step counts.
  const frame = await page.evaluate(() => ({ pixels: whirl.pixels(), steps: whirl.stats.steps,
                                             rowSteps: whirl.stats.rowSteps, dac: whirl.dac() }));
  assert.ok(frame.steps > 0, "the palette has rotated");
  assert.equal(frame.rowSteps.length, 200);
  assert.ok(frame.rowSteps.every((n) => n <= frame.steps), "no row is ahead of the DAC");
  for (const p of POINTS) {
    const at = (p.y * 320 + p.x) * 4;
    const shown = frame.pixels.slice(at, at + 3);
    const steps = frame.rowSteps[p.y];
    const expected = dacAfter(p.index, steps).map(widen);
    assert.deepEqual(shown, expected, `pixel (${p.x}, ${p.y}) of index ${p.index} after ${steps} steps`);
  }
  const dac = Array.from({ length: 256 }, (_, k) => frame.dac.slice(3 * k, 3 * k + 3));
  for (let k = 0; k < 256; k++) assert.deepEqual(dac[k], dacAfter(k, frame.steps), `DAC entry ${k}`);
  return frame.rowSteps;
}

describe("WHIRL1", () => {
  test("shows the rings in the colours of the table after some rotation, then a key ends it", async () => {
    // Started from the menu with a click, after the window has changed size.
    const { page, requests, errors } = await openPage(browser, server, "", { width: 800, height: 600 });
    await waitFor(page, () => whirl.state === "menu");
    await page.setViewportSize({ width: 1024, height: 700 });
    await page.click("a[data-program=whirl1]");
    await waitFor(page, () => whirl.stats.frames >= 5 && whirl.stats.steps > 0);

    // Row by row as the beam met the DAC in one whole refresh: about 12
    // steps from top to bottom, and no row older than the one above it.
    for (let i = 0; i < 10; i++) {
      const rowSteps = await checkRings(page);
      const spread = rowSteps[199] - rowSteps[0];
      assert.ok(spread >= 10 && spread <= 14, `the rows span ${spread} steps`);
      for (let y = 1; y < 200; y++)
        assert.ok(rowSteps[y] >= rowSteps[y - 1] && rowSteps[y] <= rowSteps[y - 1] + 1,
          `row ${y} shows ${rowSteps[y]} steps, row ${y - 1} ${rowSteps[y - 1]}`);
      await waitFor(page, (n) => whirl.stats.frames > n, await page.evaluate(() => whirl.stats.frames));
    }

    // The canvas is what the page shows, and it moves.
    assert.equal(await page.evaluate(() => whirl.graphics()), true);
    // A whole number of colour cycles (255 steps) apart, two frames look the
    // same; a few tries make that chance negligible.
    const first = await page.screenshot();
    let differs = false;
    for (let i = 0; i < 5 && !differs; i++) {
      await waitFor(page, (n) => whirl.stats.frames > n + 3, await page.evaluate(() => whirl.stats.frames));
      differs = !first.equals(await page.screenshot());
    }
    assert.ok(differs, "two screenshots differ");

    // The 4:3 picture, as large as the window allows with room for the pause
    // control beside or below it, centred across; the control outside it.
    const box = await page.locator("#screen").boundingBox();
    const view = page.viewportSize();
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `4:3, got ${box.width} x ${box.height}`);
    assert.ok(box.width === view.width || box.height === view.height || box.height === view.height - 56,
      `as large as the window allows, got ${box.width} x ${box.height}`);
    assert.ok(Math.abs(box.x * 2 + box.width - view.width) <= 1, "centred");
    const control = await page.locator("#pause").boundingBox();
    assert.ok(control && control.height >= 44, "the pause control shows");
    assert.ok(control.x >= box.x + box.width || control.y >= box.y + box.height, "the pause control is outside the picture");

    // A modifier alone is no key; a letter is.
    await page.keyboard.press("Shift");
    await page.keyboard.press("Control");
    const framesBefore = await page.evaluate(() => whirl.stats.frames);
    await waitFor(page, (n) => whirl.stats.frames > n + 3, framesBefore);
    assert.equal(await page.evaluate(() => whirl.state), "running");
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);
    // The last frame showed the state of that moment whole: every row at the
    // steps the DAC had made by the end.
    const last = await page.evaluate(() => ({ steps: whirl.stats.steps, rowSteps: whirl.stats.rowSteps }));
    assert.ok(last.rowSteps.every((n) => n === last.steps),
      `the last frame's rows show ${Math.min(...last.rowSteps)}-${Math.max(...last.rowSteps)} steps, the DAC ${last.steps}`);
    assert.equal(await page.evaluate(() => whirl.graphics()), false, "back on the text screen");
    const rows = await textRows(page);
    assert.ok(rows.includes("WHIRL1 ended with exit code 0."), rows.join("\n"));

    // The end screen is deaf for its first 300 ms, so that the key that ended
    // the program (or its repeat) does not start it again; then Enter runs it
    // again, in a fresh instance.
    await page.evaluate(() => document.addEventListener("keydown", () => { window.lastKeyAt = performance.now(); }));
    await page.keyboard.press("Enter");
    const early = await page.evaluate(() => ({ after: window.lastKeyAt - whirl.endedAt, state: whirl.state }));
    assert.ok(early.after < 300, `the key came ${early.after} ms after the end`);
    assert.equal(early.state, "ended", "a key in the first 300 ms does nothing");
    await waitFor(page, () => performance.now() - whirl.endedAt > 300);
    await page.keyboard.press("Enter");
    await waitFor(page, () => whirl.state === "running" && whirl.graphics() && whirl.stats.frames > 2);
    await page.keyboard.press("F1");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);

    assert.deepEqual(errors, []);
    const foreign = requests.filter((url) => !url.startsWith(server.url));
    assert.deepEqual(foreign, [], "no request leaves the local server");
    await page.close();
  });

  test("with ?scanout=frame shows one palette a frame; a bad value is refused", async () => {
    const { page } = await openPage(browser, server, "whirl1", undefined, "", true, "frame");
    await waitFor(page, () => whirl.stats.frames >= 5 && whirl.stats.steps > 0);
    const rowSteps = await checkRings(page);
    assert.ok(rowSteps.every((n) => n === rowSteps[0]), "every row one phase");
    await page.close();
    const bad = (await openPage(browser, server, "whirl1", undefined, "", true, "sideways")).page;
    await waitFor(bad, () => whirl.state === "ended");
    assert.equal(await bad.evaluate(() => whirl.exitCode), 2);
    assert.ok((await textRows(bad)).some((r) => r.includes("WHIRL_SCANOUT=sideways is not a scan-out")));
    await bad.close();
  });

  test("runs at the pace of the PC it was made for", async () => {
    // One rotation step: 2,040 DAC port accesses of 0.5 us each.
    const model = 1 / (2040 * 0.5e-6);
    const { page } = await openPage(browser, server, "whirl1");
    await waitFor(page, () => whirl.stats.frames >= 10);
    const a = await page.evaluate(() => ({ ...whirl.stats }));
    await waitFor(page, (t) => whirl.stats.lastFrameAt > t + 2000, a.lastFrameAt);
    const b = await page.evaluate(() => ({ ...whirl.stats }));
    const rate = (b.steps - a.steps) / ((b.lastFrameAt - a.lastFrameAt) / 1000);
    assert.ok(Math.abs(rate - model) < model * 0.1, `${rate.toFixed(0)} steps a second, the model ${model.toFixed(0)}`);
    await page.close();
  });

  test("shows a long step in every row once it is made", async () => {
    // WHIRL1B at 100000000: about 1.06 s a step. Soon after a step the DAC
    // has rotated, every row shows that step, and the page stops presenting
    // frames that would look the same.
    const { page } = await openPage(browser, server, "whirl1b");
    await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
    await typeKeys(page, [..."100000000", "Enter"]);
    await waitFor(page, () => whirl.graphics() && whirl.stats.steps >= 1);
    const made = await page.evaluate(() => whirl.stats.steps);
    await waitFor(page, (n) => whirl.stats.steps > n, made);
    await page.waitForTimeout(150);
    const frame = await page.evaluate(() => ({ steps: whirl.stats.steps, rowSteps: whirl.stats.rowSteps,
                                               frames: whirl.stats.frames }));
    assert.ok(frame.rowSteps.every((n) => n === frame.steps), `rows ${frame.rowSteps[0]}-${frame.rowSteps[199]}, the step ${frame.steps}`);
    await page.waitForTimeout(300);
    const later = await page.evaluate(() => ({ steps: whirl.stats.steps, frames: whirl.stats.frames }));
    if (later.steps === frame.steps) assert.ok(later.frames - frame.frames <= 2, `${later.frames - frame.frames} frames of one state`);
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");
    await page.close();
  });

  test("shows WHIRL1B's seams where the beam met its steps, at every step length", async () => {
    // Each animation frame's rows, counted in the page: the share of frames
    // with a seam, and of the steps, how many first showed below a seam (in
    // the refresh that was scanning when they were made). A refresh's
    // visible scan is 12.65 ms: a step of 22 ms (2000000) lands in 57 % of
    // the frames; one of 1.06 s (100000000; the page's own delay loop some
    // 30 ms of it) lands in a 60 Hz frame's scan 76 % of the time.
    const seams = (page, ms) => page.evaluate((ms) => new Promise((resolve) => {
      const r = { frames: 0, seamed: 0, shown: 0, firstSeamed: 0, steps: whirl.stats.steps };
      let presented = whirl.stats.frames, bottom = whirl.stats.rowSteps[199];
      const end = performance.now() + ms, start = performance.now();
      const tick = () => {
        const { frames, rowSteps } = whirl.stats;
        r.frames++;
        if (frames !== presented) {
          presented = frames;
          if (rowSteps[0] !== rowSteps[199]) r.seamed++;
          if (rowSteps[199] > bottom) {
            r.shown += rowSteps[199] - bottom;
            r.firstSeamed += rowSteps[199] - Math.max(bottom, rowSteps[0]);
            bottom = rowSteps[199];
          }
        }
        if (performance.now() < end) return requestAnimationFrame(tick);
        r.stepsPerMs = (whirl.stats.steps - r.steps) / (performance.now() - start);
        resolve(r);
      };
      requestAnimationFrame(tick);
    }), ms);
    for (const [speed, ms] of [[2000000, 5000], [100000000, 17000]]) {
      const { page } = await openPage(browser, server, "whirl1b");
      await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
      await typeKeys(page, [...String(speed), "Enter"]);
      await waitFor(page, () => whirl.graphics() && whirl.stats.frames > 0);
      await page.waitForTimeout(500);
      const r = await seams(page, ms);
      if (speed === 2000000) {
        const share = r.seamed / r.frames, model = 12.647 * r.stepsPerMs;
        assert.ok(Math.abs(share - model) <= 0.05, `${share.toFixed(3)} of frames with a seam, the model ${model.toFixed(3)}`);
      } else {
        assert.ok(r.shown >= 10, `${r.shown} steps shown`);
        assert.ok(r.firstSeamed >= 0.4 * r.shown, `${r.firstSeamed} of ${r.shown} steps first showed below a seam`);
      }
      await page.keyboard.press("x");
      await waitFor(page, () => whirl.state === "ended");
      await page.close();
    }
  });

  test("keeps a pace however tiny the factor", async () => {
    // At ?pace=1e-13 the second step is due long after any clock: one step,
    // and the page waits for a key instead of running unpaced.
    const { page } = await openPage(browser, server, "whirl1", undefined, "1e-13");
    await waitFor(page, () => whirl.stats.frames >= 1);
    await page.waitForTimeout(1500);
    const steps = await page.evaluate(() => whirl.stats.steps);
    assert.ok(steps <= 2, `${steps} steps in 1.5 s`);
    assert.equal(await page.evaluate(() => whirl.state), "running");
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);
    await page.close();
  });

  test("maps browser keys onto the keyboard's key codes", async () => {
    const { page } = await openPage(browser, server, "whirl1");
    await waitFor(page, () => whirl.stats.frames >= 1);
    const SHIFT = 1, ALT = 2, CTRL = 4;
    const cases = [
      ["a", 0, 0x1e61], ["A", SHIFT, 0x1e41], ["1", 0, 0x0231], ["!", SHIFT, 0x0221], [" ", 0, 0x3920],
      ["Enter", 0, 0x1c0d], ["Enter", CTRL, 0x1c0a], ["Escape", 0, 0x011b], ["Backspace", 0, 0x0e08],
      ["Tab", 0, 0x0f09], ["Tab", SHIFT, 0x0f00],
      ["ArrowLeft", 0, 0x4b00], ["ArrowRight", 0, 0x4d00], ["ArrowLeft", CTRL, 0x7300], ["ArrowRight", CTRL, 0x7400],
      ["Home", 0, 0x4700], ["End", 0, 0x4f00], ["End", CTRL, 0x7500], ["Insert", 0, 0x5200], ["Delete", 0, 0x5300],
      ["F1", 0, 0x3b00], ["F10", 0, 0x4400], ["F11", 0, 0x8500], ["F12", 0, 0x8600], ["F1", SHIFT, 0x5400],
      ["c", CTRL, 0x2e03], ["C", CTRL | SHIFT, 0x2e03], ["[", CTRL, 0x1a1b], ["]", CTRL, 0x1b1d], ["\\", CTRL, 0x2b1c],
      ["Pause", CTRL, 0x0000], ["Cancel", CTRL, 0x0000], ["Pause", 0, -1],
      ["x", ALT, 0x2d00], ["1", ALT, 0x7800],
      ["é", 0, 0x0082], ["ü", 0, 0x0081], ["€", 0, 0x353f], ["→", 0, 0x353f],
      ["Shift", SHIFT, -1], ["Control", CTRL, -1], ["Alt", ALT, -1], ["Meta", 0, -1], ["CapsLock", 0, -1],
      ["Dead", 0, -1], ["Unidentified", 0, -1], ["ContextMenu", 0, -1],
    ];
    const results = await page.evaluate((c) => c.map(([key, m]) => whirl.mapKey(key, m)), cases);
    cases.forEach(([key, m, expected], i) =>
      assert.equal(results[i], expected, `${key} with modifiers ${m}: got ${results[i]?.toString(16)}`));
    await page.close();
  });
});

const PROMPT = "Enter speed value: (300000 works good for my P3-850mhz machine";

// Opens WHIRL1B from the page's menu and waits for its question mark.
async function startWhirl1b() {
  const opened = await openPage(browser, server);
  const { page } = opened;
  await waitFor(page, () => whirl.state === "menu");
  await page.keyboard.press("2");
  await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
  return opened;
}

// Types `keys` (Playwright key names; single characters are typed) and returns
// the screen's rows from the prompt on and the cursor.
async function typeKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
  // The program handles each key when it next runs; wait for the last one.
  await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate(() => ({ rows: whirl.textRows().map((r) => r.trimEnd()), cursor: whirl.cursor() }));
}

describe("WHIRL1B", () => {
  test("asks for the speed, refuses lines that do not convert, then cycles at the value given", async () => {
    const { page, errors } = await startWhirl1b();
    let { rows, cursor } = await typeKeys(page, []);
    const top = rows.indexOf(PROMPT);
    assert.ok(top >= 0, "the prompt, exactly:\n" + rows.join("\n"));
    assert.equal(rows[top + 1], "?");
    assert.deepEqual(cursor, { row: top + 1, col: 2, shape: "underline", visible: true });
    assert.equal(await page.evaluate(() => whirl.graphics()), false, "still on the text screen");

    // Each refused line: what the screen shows below it, then a new question mark.
    const refused = [
      ["40000%", ["", "Type mismatch", "Redo from start"]],
      ["12abc", ["", "Redo from start"]],
      ["2147483648", ["", "Overflow", "Redo from start"]],
      ["5,6", ["", "Redo from start"]],
    ];
    let row = top + 1;
    for (const [line, answer] of refused) {
      ({ rows } = await typeKeys(page, [...line, "Enter"]));
      assert.deepEqual(rows.slice(row, row + answer.length + 2), ["? " + line, ...answer, "?"], `after "${line}"`);
      row += answer.length + 1;
    }
    assert.equal(await page.evaluate(() => whirl.graphics()), false);

    await typeKeys(page, [..."0", "Enter"]);
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 5 && whirl.stats.steps > 0);
    await checkRings(page);
    await page.keyboard.press("q");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);
    assert.ok((await textRows(page)).includes("WHIRL1B ended with exit code 0."));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("edits the line with the console's keys", async () => {
    const { page } = await startWhirl1b();
    const { rows: before } = await typeKeys(page, []);
    const row = before.indexOf(PROMPT) + 1;
    // Keys typed into a fresh line; the line shown and where the cursor stands
    // in it. Esc after each case erases the line for the next.
    const cases = [
      { keys: [..."123", "Home", "9"], line: "923", at: 1, shape: "underline" },
      { keys: [..."123", "Home", "Insert", "9"], line: "9123", at: 1, shape: "block" },
      { keys: [..."123", "Home", "Insert", "Insert", "9"], line: "923", at: 1, shape: "underline" },
      { keys: [..."123", "Backspace"], line: "12", at: 2 },
      { keys: [..."123", "Home", "Backspace"], line: "23", at: 0 },
      { keys: [..."123", "ArrowLeft", "ArrowLeft", "Delete"], line: "13", at: 1 },
      { keys: [..."123", "ArrowLeft", "ArrowLeft", "ArrowRight"], line: "123", at: 2 },
      { keys: [..."1", "ArrowRight", "2"], line: "1 2", at: 3 },
      { keys: [..."123", "Home", "End"], line: "123", at: 3 },
      { keys: [..."123", "Escape"], line: "", at: 0 },
      { keys: [..."12 34 56", "Control+ArrowLeft"], line: "12 34 56", at: 6 },
      { keys: [..."12 34 56", "Control+ArrowLeft", "Control+ArrowLeft", "Control+ArrowRight"], line: "12 34 56", at: 6 },
      { keys: [..."12345", "Home", "ArrowRight", "ArrowRight", "Control+End"], line: "12", at: 2 },
      { keys: [..."1", "Tab", "2"], line: "1       2", at: 9 },
      { keys: [..."1", "Shift", "Control", "Alt", "2"], line: "12", at: 2 },
      { keys: [..."12", "Control+k", "3"], line: "32", at: 1 },
      { keys: [..."12", "Control+b", "Control+n", "3"], line: "123", at: 3 },
      { keys: [..."1", "F1", "F12", "2"], line: "12", at: 2 },
    ];
    for (const c of cases) {
      const { rows, cursor } = await typeKeys(page, c.keys);
      const label = c.keys.join(" ");
      assert.equal(rows[row], ("? " + c.line).trimEnd(), label);
      assert.equal(rows[row + 1], "", `${label}: nothing below the line`);
      assert.deepEqual([cursor.row, cursor.col], [row, 2 + c.at], `${label}: the cursor`);
      assert.equal(cursor.shape, c.shape ?? "underline", `${label}: the cursor's shape`);
      await typeKeys(page, ["Escape"]);
    }
    await page.close();
  });

  test("takes pasted text key by key, line ends as Enter", async () => {
    const { page } = await startWhirl1b();
    const { rows: before } = await typeKeys(page, []);
    const row = before.indexOf(PROMPT) + 1;
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "40000%\r\n12");
      document.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
    });
    const { rows } = await typeKeys(page, []);
    assert.deepEqual(rows.slice(row, row + 5), ["? 40000%", "", "Type mismatch", "Redo from start", "? 12"]);
    await page.close();
  });

  test("keeps the keys typed while the program loads", async () => {
    const { page } = await openPage(browser, server);
    await waitFor(page, () => whirl.state === "menu");
    // Typed at once after choosing, before the program has started.
    await page.keyboard.press("2");
    await page.keyboard.type("12345");
    await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? 12345")));
    await page.close();
  });

  for (const key of ["Control+c", "Control+Pause"]) {
    test(`${key} breaks off the input: *Break*, the pause, exit code 0`, async () => {
      const { page, errors } = await startWhirl1b();
      const { rows: before } = await typeKeys(page, []);
      const row = before.indexOf(PROMPT) + 1;
      const { rows } = await typeKeys(page, [..."123", "Home", key]);
      assert.deepEqual(rows.slice(row, row + 2), ["? 123*Break*", "Hit any key to return to system"]);
      assert.equal(await page.evaluate(() => whirl.state), "running", "waiting in the pause");
      await page.keyboard.press("Enter");
      await waitFor(page, () => whirl.state === "ended");
      assert.equal(await page.evaluate(() => whirl.exitCode), 0);
      assert.equal(await page.evaluate(() => whirl.graphics()), false);
      assert.ok((await textRows(page)).includes("WHIRL1B ended with exit code 0."));
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// The two programs inside one file, opened from disk as a double-click opens it.
describe("whirl.html", () => {
  test("runs from disk: the menu, WHIRL1's rings, a key ends it; nothing is fetched", async () => {
    const { page, url, requests, errors } = await openFile(browser);
    await waitFor(page, () => whirl.state === "menu");
    const menu = await textRows(page);
    for (const line of ["WHIRL1 ", "WHIRL1B ", "full screen", "flash"]) {
      assert.ok(menu.some((r) => r.includes(line)), `the menu offers "${line}":\n${menu.join("\n")}`);
    }
    await page.keyboard.press("1");
    await waitFor(page, () => whirl.stats.frames >= 5 && whirl.stats.steps > 0);
    await checkRings(page);
    await page.keyboard.press("Enter");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);
    assert.ok((await textRows(page)).includes("WHIRL1 ended with exit code 0."));
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter((r) => !r.startsWith(url)), [], "the file needs nothing beside it");
    await page.close();
  });

  test("a copy that is cut short or damaged says why it cannot start", async () => {
    const html = readFileSync(join(siteDir, "whirl.html"), "utf8");
    const wasm = /id="whirl1-wasm" data-bytes="\d+">\n([^<]+)/.exec(html);
    assert.ok(wasm, "whirl.html has WHIRL1's WebAssembly block");
    // Same length, different bytes: the code no longer compiles.
    const garbled = wasm[1].slice(0, 2000) + wasm[1].slice(2000, 2400).replace(/[^\n]/g, "A") + wasm[1].slice(2400);
    const cases = [
      { name: "cut in WHIRL1's code", content: html.slice(0, wasm.index + 5000), key: "1",
        says: /WHIRL1 could not start: this file is incomplete: the block "whirl1-wasm" is cut short/ },
      { name: "cut before WHIRL1B's code", content: html.slice(0, html.indexOf('id="whirl1b-js"')), key: "2",
        says: /WHIRL1B could not start: this file is incomplete: its block "whirl1b-js" is missing/ },
      { name: "damaged", content: html.replace(wasm[1], garbled), key: "1", says: /WHIRL1 could not start: CompileError/ },
      { name: "cut before the page's script ends", content: html.slice(0, html.indexOf("<script>") + 2000), key: null,
        says: /has not run: JavaScript is switched off here, or the file is incomplete/ },
      { name: "cut in the page's style", content: html.slice(0, html.indexOf("<style>") + 300), key: null,
        says: /has not run: JavaScript is switched off here, or the file is incomplete/ },
    ];
    const dir = mkdtempSync(join(tmpdir(), "whirl-web-"));
    try {
      for (const c of cases) {
        const path = join(dir, "whirl.html");
        writeFileSync(path, c.content);
        const { page } = await openFile(browser, { path });
        let shown;
        if (c.key) {
          await waitFor(page, () => whirl.state === "menu");
          await page.keyboard.press(c.key);
          await waitFor(page, () => whirl.state === "failed");
          shown = (await textRows(page)).join(" ").replace(/ +/g, " ");
        } else {
          await page.waitForLoadState("load");
          shown = (await page.evaluate(() => document.body.innerText)).replace(/\s+/g, " ");
        }
        assert.match(shown, c.says, c.name);
        await page.close();
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test("on a touch screen: a tap ends WHIRL1, the device's keyboard answers WHIRL1B", async () => {
    const { page, errors } = await openFile(browser,
      { options: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 } });
    await waitFor(page, () => whirl.state === "menu");
    await page.tap("a[data-program=whirl1]");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);
    await page.tap("#screen");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);

    // The end screen's choices are tapped too (after its deaf first 300 ms).
    await waitFor(page, () => performance.now() - whirl.endedAt > 300);
    await page.tap("a[data-action=menu]");
    await waitFor(page, () => whirl.state === "menu");
    await page.tap("a[data-program=whirl1b]");
    await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
    const { rows: before } = await typeKeys(page, []);
    const row = before.findIndex((r) => r.startsWith("?"));

    // A tap at the prompt focuses the field that takes the on-screen
    // keyboard afresh (which brings a keyboard that was put away back); what
    // it types, its backspace and its line break reach the line editor as keys.
    await page.evaluate(() => {
      window.fieldFocused = 0;
      document.getElementById("keys").addEventListener("focus", () => window.fieldFocused++);
    });
    await page.tap("#monitor");
    assert.equal(await page.evaluate(() => [window.fieldFocused > 0, document.activeElement.id].join()), "true,keys");
    await page.keyboard.insertText("3000009");
    await page.evaluate(() => document.execCommand("delete"));  // the field's own backspace
    const { rows } = await typeKeys(page, []);
    assert.equal(rows[row], "? 300000");
    await page.keyboard.insertText("\n");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);
    await checkRings(page);
    await page.tap("#monitor");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the address is live: a hash starts a program, Back returns to the menu", async () => {
    const { page, url, errors } = await openFile(browser);
    await waitFor(page, () => whirl.state === "menu");
    await page.keyboard.press("1");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 2);
    assert.equal(page.url(), url + "#whirl1");
    await page.goBack();
    await waitFor(page, () => whirl.state === "menu");
    assert.equal(page.url(), url);

    // Typed into the address of the open page; then another while the first runs.
    await page.evaluate(() => { location.hash = "#whirl1b"; });
    await waitFor(page, () => whirl.program === "WHIRL1B" && whirl.textRows().some((r) => r.startsWith("? ")));
    await page.evaluate(() => { location.hash = "#whirl1"; });
    await waitFor(page, () => whirl.program === "WHIRL1" && whirl.graphics() && whirl.stats.frames >= 3);
    await checkRings(page);
    // The program that was left has been ended, not left running.
    await waitFor(page, () => whirl.stopping === 0);
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");
    // The page's screen holds nothing of the program that was left.
    const rows = (await textRows(page)).filter(Boolean);
    assert.deepEqual(rows, ["WHIRL1 ended with exit code 0.", "Press Enter to run it again, or Esc to choose a program."]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("F at the menu goes full screen; in a program F is the program's key", async () => {
    const { page } = await openFile(browser);
    await waitFor(page, () => whirl.state === "menu");
    await page.keyboard.press("f");
    await waitFor(page, () => document.fullscreenElement !== null && whirl.textRows().some((r) => r.includes("leave full screen")));
    await page.keyboard.press("2");
    await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
    const { rows } = await typeKeys(page, ["f"]);
    assert.ok(rows.includes("? f"), rows.join("\n"));
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true);
    await page.close();
  });

  test("the text screen fills the window at 4:3, all 80 columns in its width", async () => {
    for (const viewport of [{ width: 500, height: 900 }, { width: 1200, height: 600 }]) {
      const { page } = await openFile(browser, { options: { viewport } });
      await waitFor(page, () => whirl.state === "menu");
      const box = await page.locator("#text").boundingBox();
      const cell = await page.evaluate(() => whirl.cell());
      const label = `${viewport.width} x ${viewport.height}`;
      assert.ok(box.width <= viewport.width + 0.5 && box.height <= viewport.height + 0.5, `${label}: inside the window`);
      assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${label}: 4:3, got ${box.width} x ${box.height}`);
      assert.ok(Math.abs(box.width - viewport.width) <= 1 || Math.abs(box.height - viewport.height) <= 1,
        `${label}: as large as the window allows`);
      assert.ok(Math.abs(cell.w * 80 - box.width) <= 1 && Math.abs(cell.h * 25 - box.height) <= 1, `${label}: 80 x 25 cells`);
      // A glyph stands as high as its cell, as the PC's 16 scan lines do.
      const glyph = await page.evaluate(() => {
        const range = document.createRange();
        const node = document.getElementById("text").firstChild;
        range.setStart(node, 0); range.setEnd(node, 1);
        return range.getBoundingClientRect().height;
      });
      assert.ok(glyph > cell.h * 0.9 && glyph < cell.h * 1.1, `${label}: a glyph ${glyph} px in a cell ${cell.h} px high`);
      await page.close();
    }
  });

  test("characters outside the keyboard's keys are typed as the code page has them, else as ?", async () => {
    const { page } = await openFile(browser, { hash: "whirl1b" });
    await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
    const { rows: before } = await typeKeys(page, []);
    const row = before.indexOf(PROMPT) + 1;
    // Playwright types these through the text field, as a composing or
    // on-screen keyboard does: no key event, only the text.
    await page.keyboard.type("é€ü");
    const { rows } = await typeKeys(page, []);
    assert.equal(rows[row], "? é?ü");
    await page.close();
  });
});

// Rotation steps a second over two seconds of presented frames.
async function stepRate(page) {
  await waitFor(page, () => whirl.stats.frames >= 10);
  const a = await page.evaluate(() => ({ ...whirl.stats }));
  await waitFor(page, (t) => whirl.stats.lastFrameAt > t + 2000, a.lastFrameAt);
  const b = await page.evaluate(() => ({ ...whirl.stats }));
  return (b.steps - a.steps) / ((b.lastFrameAt - a.lastFrameAt) / 1000);
}
// One rotation step at the period pace: 2,040 DAC port accesses of 0.5 us each.
const PERIOD_STEPS = 1 / (2040 * 0.5e-6);
const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
const screenText = async (page) => (await textRows(page)).join("\n");

// Nothing moves: no frame has been shown, the text screen is up.
async function assertStill(page, label) {
  await page.waitForTimeout(400);
  const still = await page.evaluate(() => ({ frames: whirl.stats.frames, graphics: whirl.graphics(), state: whirl.state }));
  assert.deepEqual(still, { frames: 0, graphics: false, state: "warning" }, label);
}

describe("for everyone", () => {
  test("a first visit is warned before anything flashes, on every way in; a later one goes straight in", async () => {
    const { page, url, errors } = await openFile(browser, { hash: "whirl1", returning: false });
    await waitFor(page, () => whirl.state === "warning");
    const warning = await screenText(page);
    for (const says of ["WARNING: FLASHING COLOURS", "flashes", "seizures", "To stop it, press any key or click"]) {
      assert.ok(warning.includes(says), `the warning says "${says}":\n${warning}`);
    }
    await assertStill(page, "a direct link waits for the warning");
    // Modifiers alone start nothing; any key does.
    await page.keyboard.press("Shift");
    await assertStill(page, "Shift alone");
    await page.keyboard.press("a");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);
    await checkRings(page);
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");

    // A later visit, in the same browser: straight in, and the menu offers to forget.
    const again = await page.context().newPage();
    await again.goto(url + "#whirl1b");
    await waitFor(again, () => whirl.textRows().some((r) => r.startsWith("? ")));
    await again.goto(url);
    await waitFor(again, () => whirl.state === "menu");
    assert.ok((await screenText(again)).includes("W   warn me again before a program starts"));
    await again.keyboard.press("w");
    await waitFor(again, () => !whirl.textRows().some((r) => r.includes("warn me again")));

    // Forgotten: the menu warns again, and so do Back and Forward; Esc goes back.
    await again.keyboard.press("1");
    await waitFor(again, () => whirl.state === "warning");
    await again.keyboard.press("Escape");
    await waitFor(again, () => whirl.state === "menu");
    await again.goForward();
    await waitFor(again, () => whirl.state === "warning");
    await assertStill(again, "Forward waits for the warning");
    await again.click("a[data-action='start:period']");
    await waitFor(again, () => whirl.graphics() && whirl.stats.frames >= 3);
    await again.goBack();
    await waitFor(again, () => whirl.state === "menu");
    await again.goForward();
    await waitFor(again, () => whirl.state === "running", null);  // accepted again: straight in
    assert.deepEqual(errors, []);
    await again.close();
    await page.close();
  });

  test("with reduced motion, nothing moves until a pace is chosen; the gentle one is an eighth", async () => {
    // Accepted before, yet asked for reduced motion: warned, and asked for a pace.
    const { page, errors } = await openFile(browser, { hash: "whirl1", options: { reducedMotion: "reduce" } });
    await waitFor(page, () => whirl.state === "warning");
    const warning = await screenText(page);
    assert.ok(warning.includes("gentle: an eighth of the period pace") && warning.includes("Enter  the period pace"), warning);
    await page.keyboard.press("x");
    await assertStill(page, "a key that chooses nothing starts nothing");
    await page.keyboard.press("g");
    const rate = await stepRate(page);
    const gentle = PERIOD_STEPS / 8;
    assert.ok(Math.abs(rate - gentle) < gentle * 0.1, `${rate.toFixed(1)} steps a second, an eighth is ${gentle.toFixed(1)}`);
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");

    // The preference is followed as it changes: the menu, and a program that animates pauses.
    await waitFor(page, () => performance.now() - whirl.endedAt > 300);
    await page.keyboard.press("Escape");
    await waitFor(page, () => whirl.state === "menu");
    assert.ok((await screenText(page)).includes("Reduced motion"));
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await waitFor(page, () => !whirl.textRows().some((r) => r.includes("Reduced motion")));
    await page.keyboard.press("1");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);
    await page.emulateMedia({ reducedMotion: "reduce" });
    await waitFor(page, () => whirl.paused);
    assert.equal(await page.evaluate(() => whirl.state), "running");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("Pause holds the machine until the next key, which it swallows; the page does nothing meanwhile", async () => {
    const { page, errors } = await openFile(browser, { hash: "whirl1" });
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 5);
    // Every frame and timer the page asks for, counted from here on.
    await page.evaluate(() => {
      window.asked = 0;
      for (const name of ["requestAnimationFrame", "setTimeout", "setInterval"]) {
        const real = window[name].bind(window);
        window[name] = (...args) => { window.asked++; return real(...args); };
      }
    });
    await page.keyboard.press("Pause");
    await waitFor(page, () => whirl.paused);
    await page.waitForTimeout(100);  // the frame under way ends
    const held = await page.evaluate(() => ({ steps: whirl.stats.steps, frames: whirl.stats.frames, asked: window.asked }));
    const picture = await page.screenshot();
    await page.waitForTimeout(600);
    const later = await page.evaluate(() => ({ steps: whirl.stats.steps, frames: whirl.stats.frames, asked: window.asked }));
    assert.deepEqual(later, held, "the steps, the frames and the page's own work stand still");
    assert.ok(picture.equals(await page.screenshot()), "the picture stands still");
    const dac = await page.evaluate(() => whirl.dac());

    // The next key ends the hold and is not the program's; the one after ends it.
    await page.keyboard.press("x");
    await waitFor(page, (n) => whirl.stats.steps > n + 50, held.steps);
    assert.equal(await page.evaluate(() => whirl.state), "running", "the key that ended the hold did not end the program");
    assert.notDeepEqual(await page.evaluate(() => whirl.dac()), dac);
    // The pace clock stood still too: no burst of steps to catch up after the hold.
    const rate = await stepRate(page);
    assert.ok(Math.abs(rate - PERIOD_STEPS) < PERIOD_STEPS * 0.1, `${rate.toFixed(0)} steps a second after the hold`);
    await page.keyboard.press("y");
    await waitFor(page, () => whirl.state === "ended");
    assert.equal(await page.evaluate(() => whirl.exitCode), 0);

    // The pause control, for mouse and touch: pauses, then resumes.
    await waitFor(page, () => performance.now() - whirl.endedAt > 300);
    await page.keyboard.press("Enter");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);
    await page.click("#pause");
    await waitFor(page, () => whirl.paused);
    assert.equal(await page.getAttribute("#pause", "aria-label"), "Resume");
    await page.click("#pause");
    await waitFor(page, (n) => !whirl.paused && whirl.stats.frames > n + 3, await page.evaluate(() => whirl.stats.frames));
    assert.equal(await page.evaluate(() => whirl.state), "running");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("on a phone held upright: 40 columns of text twice the size, tap targets of 44 px, texts that say tap", async () => {
    const { page, errors } = await openFile(browser, { options: PHONE, returning: false });
    await waitFor(page, () => whirl.state === "menu");
    // Every block of text (rows of a paragraph together) and every button,
    // as boxes on the page: at least 8 px from each other and from the
    // screen's edges.
    const checkSpacing = async (label) => {
      const boxes = await page.evaluate(() => {
        const cell = whirl.cell();
        const origin = document.getElementById("monitor").getBoundingClientRect();
        const out = [];
        const buttons = Array.from(document.querySelectorAll("#text a")).map((a) => a.getBoundingClientRect());
        let block = null;
        whirl.textRows().forEach((row, r) => {
          const top = origin.top + r * cell.h;
          const button = buttons.some((b) => b.top <= top + cell.h / 2 && b.bottom >= top + cell.h / 2);
          const first = row.search(/\S/), last = row.trimEnd().length;
          if (first < 0 || button) { block = null; return; }
          const box = { left: origin.left + first * cell.w, right: origin.left + last * cell.w, top, bottom: top + cell.h, what: row.trim() };
          if (block) Object.assign(block, { left: Math.min(block.left, box.left), right: Math.max(block.right, box.right), bottom: box.bottom });
          else out.push(block = box);
        });
        for (const b of buttons) out.push({ left: b.left, right: b.right, top: b.top, bottom: b.bottom, what: "button" });
        return { boxes: out, width: innerWidth, height: innerHeight };
      });
      const apart = (a, b) => Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
      for (const [i, a] of boxes.boxes.entries()) {
        const edge = Math.min(a.left, a.top, boxes.width - a.right, boxes.height - a.bottom);
        assert.ok(edge >= 8, `${label}: "${a.what}" is ${edge.toFixed(1)} px from the screen's edge`);
        for (const b of boxes.boxes.slice(i + 1)) {
          assert.ok(apart(a, b) >= 8, `${label}: "${a.what}" and "${b.what}" are ${apart(a, b).toFixed(1)} px apart`);
        }
      }
    };
    const checkTargets = async (label) => {
      await checkSpacing(label);
      const cell = await page.evaluate(() => whirl.cell());
      assert.equal(await page.evaluate(() => whirl.columns), 40, label);
      assert.ok(cell.h >= 18, `${label}: a line pitch of ${cell.h} px`);
      const boxes = await page.locator("#text a").evaluateAll((links) => links.map((a) => {
        const r = a.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, text: a.textContent, outline: getComputedStyle(a).outlineStyle };
      }));
      assert.ok(boxes.length >= 2, label);
      for (const b of boxes) {
        assert.ok(b.bottom - b.top >= 44, `${label}: "${b.text}" is ${b.bottom - b.top} px high`);
        assert.equal(b.outline, "solid", `${label}: "${b.text}" looks like a button`);
      }
      boxes.sort((x, y) => x.top - y.top);
      for (let i = 1; i < boxes.length; i++) assert.ok(boxes[i].top >= boxes[i - 1].bottom - 0.5, `${label}: targets overlap`);
      const shown = await screenText(page);
      assert.ok(!/Press|click|Enter|Esc/.test(shown), `${label}: no keys named on a touch screen:\n${shown}`);
      assert.ok(/[Tt]ap/.test(shown), label);
    };
    await checkTargets("the menu");
    await page.tap("a[data-program=whirl1b]");
    await waitFor(page, () => whirl.state === "warning");
    await checkTargets("the warning");
    await page.tap("a[data-action='start:period']");
    // The prompt wraps as in the 40-column mode.
    await waitFor(page, () => whirl.textRows().some((r) => r.startsWith("? ")));
    const rows = await textRows(page);
    assert.deepEqual(rows.slice(0, 4), ["C:\\>WHIRL1B", PROMPT.slice(0, 40), PROMPT.slice(40), "?"]);
    await checkSpacing("the prompt");
    await page.keyboard.insertText("0\n");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);
    const screen = await page.locator("#screen").boundingBox();
    assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01 && screen.width === 390, "the picture keeps 4:3");
    await page.tap("#screen");
    await waitFor(page, () => whirl.state === "ended");
    await checkTargets("the end");

    // Turned sideways, the program's 40 columns keep their shape; the menu
    // then has 80 columns again, as on the desktop.
    const shape = () => page.evaluate(() => ({ cell: whirl.cell().w / whirl.cell().h, glyph: document.getElementById("text").style.transform }));
    const upright = await shape();
    await page.setViewportSize({ width: 844, height: 390 });
    await waitFor(page, () => innerWidth === 844);
    const sideways = await shape();
    assert.ok(Math.abs(sideways.cell / upright.cell - 1) < 0.01, `cells ${upright.cell} wide for their height upright, ${sideways.cell} sideways`);
    assert.equal(sideways.glyph, upright.glyph, "the glyphs keep their shape");
    await waitFor(page, () => performance.now() - whirl.endedAt > 300);
    await page.tap("a[data-action=menu]");
    await waitFor(page, () => whirl.state === "menu" && whirl.columns === 80);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("on a phone or a narrow window the warning stays whole, and each tap does what its label says", async () => {
    const NARROW = { viewport: { width: 400, height: 800 } };
    for (const [device, options] of [["a phone", PHONE], ["a narrow window", NARROW]]) {
      for (const reducedMotion of ["no-preference", "reduce"]) {
        for (const id of ["whirl1", "whirl1b"]) {
          const label = `${id} on ${device}, reduced motion ${reducedMotion}`;
          const { page, errors } = await openFile(browser, { hash: id, options: { ...options, reducedMotion }, returning: false });
          const press = (selector) => (options.hasTouch ? page.tap(selector) : page.click(selector));
          await waitFor(page, () => whirl.state === "warning");
          // Nothing scrolled: the name and the banner are on the screen's
          // first rows, and every choice's box is around its own label.
          const layout = await page.evaluate(() => {
            const origin = document.getElementById("text").getBoundingClientRect(), cell = whirl.cell();
            const rows = whirl.textRows();
            const links = Array.from(document.querySelectorAll("#text a")).map((a) => {
              const r = a.getBoundingClientRect();
              const row = rows.findIndex((line) => line.includes(a.textContent));
              return { text: a.textContent, action: a.dataset.action, top: r.top, bottom: r.bottom,
                       rowTop: origin.top + row * cell.h, rowBottom: origin.top + (row + 1) * cell.h };
            });
            return { top: rows.slice(0, 4).join("\n"), links, columns: whirl.columns };
          });
          assert.equal(layout.columns, 40, label);
          assert.ok(layout.top.includes(id.toUpperCase()) && layout.top.includes("WARNING: FLASHING COLOURS"), `${label}:\n${layout.top}`);
          assert.ok(layout.links.length >= 2, label);
          for (const l of layout.links) {
            const off = Math.abs((l.top + l.bottom) / 2 - (l.rowTop + l.rowBottom) / 2);
            assert.ok(off < (l.rowBottom - l.rowTop) / 4, `${label}: the box of "${l.text}" is ${off} px off its label`);
            if (options.hasTouch) assert.ok(l.top <= l.rowTop && l.bottom >= l.rowBottom, `${label}: the box of "${l.text}" cuts its label`);
          }
          // A tap on the text, away from the choices, starts nothing.
          await page.mouse.click(20, layout.links[0].rowTop - 60);
          await assertStill(page, `${label}: a tap beside the choices`);
          // "Back to the menu" goes back to the menu, and only there.
          await press("#text a[data-action='back']");
          await waitFor(page, () => whirl.state === "menu");
          await page.waitForTimeout(300);
          assert.deepEqual(await page.evaluate(() => ({ state: whirl.state, frames: whirl.stats.frames })), { state: "menu", frames: 0 }, label);
          // The start choices start it, at the pace they name.
          assert.deepEqual(errors, [], label);
          await page.close();
          for (const start of layout.links.filter((l) => l.action.startsWith("start")).map((l) => l.action)) {
            const again = await openFile(browser, { hash: id, options: { ...options, reducedMotion }, returning: false });
            await waitFor(again.page, () => whirl.state === "warning");
            await (options.hasTouch ? again.page.tap(`#text a[data-action='${start}']`) : again.page.click(`#text a[data-action='${start}']`));
            await waitFor(again.page, () => whirl.state === "running");
            assert.deepEqual(again.errors, [], `${label}: ${start}`);
            await again.page.close();
          }
        }
      }
    }
  });

  test("the warning's rate of flashing follows the pace the address asks for", async () => {
    const cases = [
      ["whirl1", "", { width: 1024, height: 768 }, "about four times a second."],
      ["whirl1", "4", { width: 1024, height: 768 }, "about 15 times a second."],
      ["whirl1", "unlimited", { width: 1024, height: 768 }, "on every frame the display shows."],
      ["whirl1b", "", { width: 1024, height: 768 }, "about four times a second at the fastest (about once a second at the 300000"],
      ["whirl1", "unlimited", { width: 400, height: 800 }, "on every frame the display shows."],
      ["whirl1b", "unlimited", { width: 400, height: 800 }, "on every frame the display shows at most."],
    ];
    for (const [id, pace, viewport, says] of cases) {
      const label = `${id}, pace "${pace}", ${viewport.width} x ${viewport.height}`;
      const { page, errors } = await openPage(browser, server, id, viewport, pace, false);
      await waitFor(page, () => whirl.state === "warning");
      const rows = await textRows(page);
      const shown = rows.map((r) => r.trim()).join(" ").replace(/ +/g, " ");
      assert.ok(shown.includes(says), `${label}: the warning does not say "${says}":\n${rows.join("\n")}`);
      assert.ok(rows.slice(0, 4).join("\n").includes("WARNING: FLASHING COLOURS"), `${label}: the banner scrolled away`);
      assert.ok(shown.includes("Back to the menu") || shown.includes("back to the menu"), `${label}: the choices are cut off`);
      assert.deepEqual(errors, [], label);
      await page.close();
    }
  });

  test("by keyboard alone: Tab reaches every choice in order with its focus shown, and the pause control", async () => {
    const { page, errors } = await openFile(browser, { returning: false });
    await waitFor(page, () => whirl.state === "menu");
    // Tab through the screen: the choices in order, each with a visible ring,
    // and never the hidden text field.
    const tabThrough = async (label) => {
      const choices = await page.locator("#text a").evaluateAll((links) => links.map((a) => a.textContent));
      assert.ok(choices.length >= 2, label);
      const reached = [];
      for (let i = 0; i < choices.length; i++) {
        await page.keyboard.press("Tab");
        reached.push(await page.evaluate(() => {
          const a = document.activeElement, style = getComputedStyle(a);
          return { text: a.textContent, ring: a.matches("#text a") && style.outlineStyle === "solid" && parseFloat(style.outlineWidth) >= 2 };
        }));
      }
      assert.deepEqual(reached.map((r) => r.text), choices, `${label}: Tab reaches the choices in order`);
      assert.ok(reached.every((r) => r.ring), `${label}: every focus shows a ring`);
      return choices;
    };
    const menu = await tabThrough("the menu");
    // Back to the first choice, WHIRL1, and Enter takes it: the warning.
    for (let i = 1; i < menu.length; i++) await page.keyboard.press("Shift+Tab");
    assert.match(await page.evaluate(() => document.activeElement.textContent), /WHIRL1 /);
    await page.keyboard.press("Enter");
    await waitFor(page, () => whirl.state === "warning");
    await tabThrough("the warning");
    await assertStill(page, "Tab moves the focus and starts nothing");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await waitFor(page, () => whirl.graphics() && whirl.stats.frames >= 3);

    // No Pause key: Tab reaches the pause control, shown with its ring, and
    // Space pauses and resumes; the program runs on.
    await page.keyboard.press("Tab");
    const control = await page.evaluate(() => {
      const a = document.activeElement;
      return { id: a.id, ring: getComputedStyle(a).outlineStyle === "solid" };
    });
    assert.deepEqual(control, { id: "pause", ring: true });
    await page.keyboard.press("Space");
    await waitFor(page, () => whirl.paused);
    await page.waitForTimeout(100);  // the frame under way ends
    const held = await page.evaluate(() => whirl.stats.steps);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => whirl.stats.steps), held, "paused, no step is made");
    await page.keyboard.press("Space");
    await waitFor(page, (n) => !whirl.paused && whirl.stats.steps > n + 50, held);
    assert.equal(await page.evaluate(() => whirl.state), "running", "pausing and resuming ended nothing");
    await page.keyboard.press("x");
    await waitFor(page, () => whirl.state === "ended");

    // The end screen's choices too; Enter takes the focused one.
    await waitFor(page, () => performance.now() - whirl.endedAt > 300);
    const end = await tabThrough("the end");
    assert.match(end[end.length - 1], /Esc to choose a program/);
    await page.keyboard.press("Enter");
    await waitFor(page, () => whirl.state === "menu");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the file keeps the rings' icon inside, and stays under 350 KB", async () => {
    const { page } = await openFile(browser);
    const icon = await page.evaluate(async () => {
      const link = document.querySelector("link[rel=icon]");
      const image = new Image();
      image.src = link.href;
      await image.decode();
      return { href: link.href.slice(0, 22), width: image.naturalWidth, height: image.naturalHeight };
    });
    assert.deepEqual(icon, { href: "data:image/png;base64,", width: 48, height: 48 });
    const bytes = statSync(join(siteDir, "whirl.html")).size;
    assert.ok(bytes <= 350 * 1024, `whirl.html is ${bytes} bytes`);
    await page.close();
  });
});
