// What the browser tests and the benchmark share: the built site on a local
// static server, and Debian's Chromium, headless, with a fresh profile.
import { spawn, execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const siteDir = process.env.WHIRL_SITE || join(here, "..", "..", "build-web", "site");

// python3's static server on 127.0.0.1 and a port of the system's choosing.
export async function startServer(dir = siteDir) {
  if (!existsSync(join(dir, "index.html"))) throw new Error(`no site in ${dir}: run web/build.sh first`);
  const server = spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir, "0"],
    { stdio: ["ignore", "pipe", "pipe"] });
  const port = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the static server did not start: " + out)), 10000);
    server.stdout.on("data", (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    server.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the static server exited (${code}): ${out}`)); });
  });
  server.stderr.resume();  // its request log
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => {
      if (server.exitCode !== null) return resolve();
      server.once("exit", resolve);
      server.kill();
    }),
  };
}

// The chromium on PATH (Debian's), or CHROMIUM.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (apt-get install chromium)");
}

// Headless, with a fresh temporary profile (Playwright makes one per launch)
// and nothing that talks to the network on its own. The sandbox needs a
// non-root user; as root Chromium runs only without it.
export async function launchBrowser() {
  const isRoot = process.getuid?.() === 0;
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !isRoot,
    args: [
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-gpu",
      ...(isRoot ? ["--no-sandbox"] : []),
    ],
  });
}

// What a returning visitor's browser keeps: the warning before the flashing,
// accepted on an earlier visit.
const ACCEPTED = () => localStorage.setItem("whirl.flashWarningAccepted", "yes");

// A page of the site, recording every request and every page error; a
// returning visitor's unless `returning` is false; `pace` and `scanout` go
// into the address.
export async function openPage(browser, server, hash = "", viewport = { width: 1024, height: 768 }, pace = "",
  returning = true, scanout = "") {
  const page = await browser.newPage({ viewport });
  if (returning) await page.addInitScript(ACCEPTED);
  const requests = [];
  const errors = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  const query = new URLSearchParams();
  if (pace) query.set("pace", pace);
  if (scanout) query.set("scanout", scanout);
  await page.goto(server.url + (query.size ? "?" + query : "") + (hash ? "#" + hash : ""));
  return { page, requests, errors };
}

// A page opened straight from disk, as a double-click opens it (whirl.html
// by default), in a context of its own so that `options` (hasTouch, isMobile,
// viewport, reducedMotion) apply; a returning visitor's unless `returning` is
// false. Closing the page closes its context.
export async function openFile(browser, { path = join(siteDir, "whirl.html"), hash = "", options = {}, returning = true } = {}) {
  if (!existsSync(path)) throw new Error(`no ${path}: run web/build.sh first`);
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...options });
  if (returning) await context.addInitScript(ACCEPTED);
  const page = await context.newPage();
  page.once("close", () => context.close());
  const requests = [];
  const errors = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  const url = pathToFileURL(path).href;
  await page.goto(url + (hash ? "#" + hash : ""));
  return { page, url, requests, errors };
}
