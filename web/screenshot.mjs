// Screenshots of the page for the documentation: WHIRL1's rings, and WHIRL1B's
// prompt after a refused line. Run after web/build.sh, from the repository's root:
//   node web/screenshot.mjs [folder]      (default docs/)
import { join } from "node:path";
import { launchBrowser, openPage, startServer } from "./test/harness.mjs";

const folder = process.argv[2] || "docs";
const server = await startServer();
const browser = await launchBrowser();
try {
  const viewport = { width: 640, height: 480 };
  let { page } = await openPage(browser, server, "whirl1", viewport);
  await page.waitForFunction(() => whirl.stats.steps > 2000);
  await page.screenshot({ path: join(folder, "web-whirl1.png") });
  await page.close();

  ({ page } = await openPage(browser, server, "whirl1b", viewport));
  await page.waitForFunction(() => whirl.textRows().some((r) => r.startsWith("? ")));
  await page.keyboard.type("40000%");
  await page.keyboard.press("Enter");
  await page.keyboard.type("300000");
  await page.screenshot({ path: join(folder, "web-whirl1b.png"), animations: "disabled" });
  await page.close();
  console.log(`web/screenshot.mjs: ${folder}/web-whirl1.png, ${folder}/web-whirl1b.png`);
} finally {
  await browser.close();
  await server.close();
}
