// Rotation steps and presented frames per second of the page in headless
// Chromium, next to the native figures when a desktop build is at hand.
// Run after web/build.sh (and, for the native figures, the desktop build):
//   node web/bench.mjs [seconds]        (from the repository's root)
// playwright-core comes from web/test (npm ci there first).
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, openFile, openPage, startServer } from "./test/harness.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const seconds = Number(process.argv[2] || 5);
const nativeBuild = process.env.WHIRL_BUILD || join(root, "build");

// Steps and frames over `seconds`, after a second of warming up.
async function measure(page) {
  await page.waitForFunction(() => whirl.graphics() && whirl.stats.frames > 0, null, { timeout: 15000 });
  await page.waitForTimeout(1000);
  const sample = () => page.evaluate(() => ({ ...whirl.stats }));
  const a = await sample();
  await page.waitForTimeout(seconds * 1000);
  const b = await sample();
  const span = (b.lastFrameAt - a.lastFrameAt) / 1000;
  return { steps: (b.steps - a.steps) / span, frames: (b.frames - a.frames) / span };
}

// The page's processor time over wall time while it runs, from Chromium's own
// task accounting.
async function cpuShare(page, ms) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const task = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  const t0 = await task();
  await page.waitForTimeout(ms);
  return (await task() - t0) / (ms / 1000);
}

// The processor share of a page whose program the Pause key holds; next to
// it in the table, the same program running.
async function pausedShare(browser, server) {
  const { page } = await openPage(browser, server, "whirl1");
  await page.waitForFunction(() => whirl.graphics() && whirl.stats.frames > 10, null, { timeout: 15000 });
  await page.keyboard.press("Pause");
  await page.waitForFunction(() => whirl.paused);
  await page.waitForTimeout(200);
  const share = await cpuShare(page, 2000);
  await page.close();
  return share;
}

async function web(browser, server, program, speed, pace = "unlimited") {
  const { page } = await openPage(browser, server, program, undefined, pace);
  if (speed !== undefined) {
    await page.waitForFunction(() => whirl.textRows().some((r) => r.startsWith("? ")));
    await page.keyboard.type(String(speed));
    await page.keyboard.press("Enter");
  }
  const result = await measure(page);
  result.cpu = await cpuShare(page, 2000);
  await page.close();
  return result;
}

// Main-loop passes per second of the desktop WHIRL1 with no display, run in
// tmux (it wants a terminal for its keys) and ended with a key.
function nativeHeadless() {
  const program = join(nativeBuild, "whirl1");
  if (!existsSync(program) || spawnSync("sh", ["-c", "command -v tmux"]).status !== 0) return null;
  const dir = mkdtempSync(join(tmpdir(), "whirl-bench-"));
  const socket = join(dir, "tmux");
  const tm = (...args) => execFileSync("tmux", ["-S", socket, ...args]);
  try {
    tm("new-session", "-d", "-x", "80", "-y", "24",
      `env WHIRL_STATS=1 WHIRL_DISPLAY=headless WHIRL_PACE=unlimited ${program} 2>${dir}/stats; touch ${dir}/ended; sleep 5`);
    execFileSync("sleep", [String(seconds + 1)]);
    tm("send-keys", "a");
    for (let i = 0; i < 100 && !existsSync(join(dir, "ended")); i++) execFileSync("sleep", ["0.1"]);
    const m = /\((\d+) per second\)/.exec(readFileSync(join(dir, "stats"), "utf8"));
    return m ? Number(m[1]) : null;
  } finally {
    spawnSync("tmux", ["-S", socket, "kill-server"]);
    rmSync(dir, { recursive: true, force: true });
  }
}

// Rotation steps per second of the step alone, from the Google Benchmark run.
function nativeStepAlone() {
  const bench = join(nativeBuild, "bench", "whirl_bench");
  if (!existsSync(bench)) return null;
  const out = execFileSync(bench, ["--benchmark_filter=BM_rotatePalette$", "--benchmark_format=json"],
    { encoding: "utf8" });
  const run = JSON.parse(out).benchmarks[0];
  const ns = run.time_unit === "ns" ? run.real_time : run.real_time * { us: 1e3, ms: 1e6 }[run.time_unit];
  return 1e9 / ns;
}

// Milliseconds to the first frame of the rings in whirl.html, the median of
// `runs`: on a return visit from the page's start (the navigation), and on a
// first visit from the key that accepts the warning.
async function firstFrame(browser, runs = 7) {
  const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const visit = [], accepted = [];
  for (let i = 0; i < runs; i++) {
    let { page } = await openFile(browser, { hash: "whirl1" });
    await page.waitForFunction(() => whirl.stats.frames > 0, null, { timeout: 15000 });
    visit.push(await page.evaluate(() => whirl.stats.firstFrameAt));
    await page.close();
    ({ page } = await openFile(browser, { hash: "whirl1", returning: false }));
    await page.waitForFunction(() => whirl.state === "warning");
    await page.waitForTimeout(500);  // a visitor reads the warning
    await page.evaluate(() => document.addEventListener("keydown", () => { window.keyAt = performance.now(); }, { capture: true }));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => whirl.stats.frames > 0, null, { timeout: 15000 });
    accepted.push(await page.evaluate(() => whirl.stats.firstFrameAt - window.keyAt));
    await page.close();
  }
  return { visit: median(visit), accepted: median(accepted) };
}

const fmt = (n) => (n === null ? "n/a" : Math.round(n).toLocaleString("en-US"));

const server = await startServer();
const browser = await launchBrowser();
try {
  const rows = [];
  const w1 = await web(browser, server, "whirl1");
  rows.push(["page: WHIRL1, unlimited", w1.steps, w1.frames, w1.cpu]);
  const p1 = await web(browser, server, "whirl1", undefined, "period");
  rows.push(["page: WHIRL1, period pace", p1.steps, p1.frames, p1.cpu]);
  rows.push(["page: WHIRL1, paused (the Pause key)", 0, 0, await pausedShare(browser, server)]);
  const p1b = await web(browser, server, "whirl1b", 300000, "period");
  rows.push(["page: WHIRL1B 300000, period pace", p1b.steps, p1b.frames, p1b.cpu]);
  for (const speed of [0, 300000]) {
    const b = await web(browser, server, "whirl1b", speed);
    rows.push([`page: WHIRL1B, speed ${speed}, unlimited`, b.steps, b.frames, b.cpu]);
  }
  const headless = nativeHeadless();
  const alone = nativeStepAlone();
  rows.push(["native: WHIRL1 headless (WHIRL_STATS)", headless, null]);
  rows.push(["native: BM_rotatePalette (step alone)", alone, null]);
  console.log(`${"".padEnd(40)} ${"steps/s".padStart(12)} ${"frames/s".padStart(9)} ${"cpu".padStart(6)}`);
  for (const [name, steps, frames, cpu] of rows) {
    const f = frames === null ? "" : frames.toFixed(1);
    const c = cpu === undefined ? "" : `${(cpu * 100).toFixed(0)} %`;
    console.log(`${name.padEnd(40)} ${fmt(steps).padStart(12)} ${f.padStart(9)} ${c.padStart(6)}`);
  }
  if (headless) console.log(`page / native headless: ${((w1.steps / headless) * 100).toFixed(0)} %`);
  const first = await firstFrame(browser);
  console.log(`whirl.html, first frame of the rings (median of 7, goal 100 ms): return visit ${first.visit.toFixed(0)} ms ` +
    `after the page's start, first visit ${first.accepted.toFixed(0)} ms after the key that accepts the warning`);
} finally {
  await browser.close();
  await server.close();
}
