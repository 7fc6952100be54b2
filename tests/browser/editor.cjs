// Drives the estimate editor of `vxhost serve` in Debian's Chromium through playwright-core and
// writes what it saw as JSON; the C++ test (tests/test_vxhost_editor_browser.cpp) judges it.
//
//   node editor.cjs SCENARIO URL DIR ARTEFACTS > result.json
//
// SCENARIO "sample": a copy of the bundled sample: edit W2's content, answer the box, undo, redo,
// download the session, leave with changes not saved, save and reload, and requests without the
// token or from another origin.
// SCENARIO "large": a large estimate: the rows drawn while a project item is open.
"use strict";

const { chromium } = require("playwright-core");
const http = require("http");

const [scenario, url, dir, artefacts] = process.argv.slice(2);
const browserPath = process.env.VXPW_CHROMIUM || "/usr/bin/chromium";

// A plain HTTP request to the server, with the headers given: its status and body.
function request(path, { method = "GET", headers = {}, body } = {}) {
  const base = new URL(url);
  return new Promise((resolve, reject) => {
    const rq = http.request(
      { host: base.hostname, port: base.port, path, method, headers },
      (rs) => {
        let text = "";
        rs.setEncoding("utf8");
        rs.on("data", (d) => (text += d));
        rs.on("end", () => resolve({ status: rs.statusCode, body: text }));
      }
    );
    rq.on("error", reject);
    if (body) rq.write(body);
    rq.end();
  });
}

// The grid as it stands: per drawn row its node and each field cell's value (the new value of a
// changed cell).
function gridValues(page) {
  return page.$$eval("#grid tbody tr.row:not([data-ref])", (trs) =>
    trs.map((tr) => {
      const cells = {};
      tr.querySelectorAll("td.f").forEach((td) => {
        const ins = td.querySelector("ins");
        cells[td.dataset.key] = ins ? (ins.classList.contains("none") ? "" : ins.textContent) : td.textContent;
      });
      return { node: tr.dataset.node, gone: tr.classList.contains("gone"), cells };
    })
  );
}

const settled = (page) =>
  page.waitForFunction(() => {
    const s = document.querySelector("#status");
    return !document.querySelector("dialog#box").open && !s.classList.contains("busy");
  });

async function sample(page, out) {
  const token = new URL(url).searchParams.get("token");
  out.loaded = await gridValues(page);

  // W2's content: a double-click opens the cell, Enter runs the step; the command asks.
  await page.locator('#grid tr.row[data-node="W2"] td[data-key="含量"]').dblclick();
  await page.keyboard.press("Control+A");
  await page.keyboard.type("6");
  await page.keyboard.press("Enter");
  await page.waitForSelector("dialog#box[open]");
  out.box = await page.$eval("dialog#box", (d) => ({
    caption: d.querySelector(".caption").textContent,
    text: d.querySelector(".text").textContent,
    buttons: [...d.querySelectorAll("button")].map((b) => b.dataset.answer),
    focused: document.activeElement ? document.activeElement.dataset.answer : null,
  }));
  await page.screenshot({ path: artefacts + "/vxhost-serve-box.png" });
  await page.click('dialog#box button[data-answer="yes"]');
  await settled(page);
  out.marked = await page.$$eval("#grid .changed[data-node]", (els) => els.map((e) => [e.dataset.node, e.dataset.key]));
  out.w2 = await page.$eval('#grid tr.row[data-node="W2"] td[data-key="含量"]', (td) => td.innerHTML);
  out.listed = await page.$$eval("#last tr.change", (trs) => trs.map((tr) => [tr.dataset.node, tr.dataset.key]));
  out.lastBoxes = await page.$$eval("#last .msgbox .taken", (els) => els.map((e) => e.textContent));
  out.edited = await gridValues(page);
  out.historyEdited = await page.$$eval("#history li", (lis) => lis.map((li) => li.className + ":" + li.textContent));
  await page.screenshot({ path: artefacts + "/vxhost-serve.png" });

  // Ctrl+Z undoes, Ctrl+Y redoes.
  await page.locator("#scroller").focus();
  await page.keyboard.press("Control+z");
  await settled(page);
  out.undone = await gridValues(page);
  out.historyUndone = await page.$$eval("#history li", (lis) => lis.map((li) => li.className + ":" + li.textContent));
  await page.keyboard.press("Control+y");
  await settled(page);
  out.redone = await gridValues(page);

  // The session so far, as the download link gives it.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
  out.downloadName = download.suggestedFilename();
  await download.saveAs(dir + "/downloaded.session");

  // Leaving with changes not saved asks first, and the page stays; saved, it reloads as it is.
  const leaving = new Promise((resolve) =>
    page.once("dialog", async (d) => {
      const type = d.type();
      await d.dismiss();
      resolve(type);
    })
  );
  await page.evaluate(() => setTimeout(() => location.reload(), 0));
  out.leaveWarning = await leaving;
  out.saveBefore = await page.textContent("#save");
  await page.click("#save");
  await settled(page);
  out.saveAfter = await page.textContent("#save");
  out.savedStatus = await page.textContent("#status");
  await page.reload();
  await page.waitForSelector('body[data-ready="1"]');
  out.reloaded = await gridValues(page);

  // Refused: no token, a wrong one, another origin, another host name; then nothing changed.
  const json = { "Content-Type": "application/json" };
  const undo = JSON.stringify({ op: "undo" });
  out.refused = {
    page: (await request("/")).status,
    state: (await request("/api/state")).status,
    undo: (await request("/api/do", { method: "POST", headers: json, body: undo })).status,
    wrongToken: (await request("/api/do", { method: "POST", headers: { ...json, "X-Vx-Token": token.replace(/./, (c) => (c === "0" ? "1" : "0")) }, body: undo })).status,
    otherOrigin: await request("/api/do", { method: "POST", headers: { ...json, "X-Vx-Token": token, Origin: "http://example.invalid" }, body: undo }),
    otherHost: (await request("/api/do", { method: "POST", headers: { ...json, "X-Vx-Token": token, Host: "attacker.invalid" }, body: undo })).status,
    malformed: await request("/api/do", { method: "POST", headers: { ...json, "X-Vx-Token": token }, body: '{"op": "edit", "node": "W2"' }),
    unknownNode: await request("/api/do", { method: "POST", headers: { ...json, "X-Vx-Token": token }, body: JSON.stringify({ op: "edit", node: "W99", key: "含量", value: "1" }) }),
    wrongKind: await request("/api/do", { method: "POST", headers: { ...json, "X-Vx-Token": token }, body: JSON.stringify({ op: "delete", nodes: ["B1"] }) }),
  };
  // A page of another origin cannot read the editor either: the browser sends its origin along.
  const other = await page.context().newPage();
  await other.goto("data:text/html,<p>another page</p>");
  out.fromOtherPage = await other.evaluate(async (target) => {
    try {
      const r = await fetch(target + "api/do", { method: "POST", headers: { "Content-Type": "application/json" }, body: '{"op":"undo"}' });
      return "answered " + r.status;
    } catch (e) {
      return "refused";
    }
  }, new URL(url).origin + "/");
  await other.close();
  out.after = JSON.parse((await request("/api/state", { headers: { "X-Vx-Token": token } })).body).history;
}

async function large(page, out) {
  out.rootsDrawn = await page.$$eval("#grid tbody tr.row", (trs) => trs.length);
  // Open the first project item and the first bill in it: children load as they open.
  const item = page.locator("#grid tbody tr.row").nth(1);
  out.item = await item.getAttribute("data-node");
  await item.locator("button.toggle").click();
  await page.waitForFunction((id) => document.querySelector('#grid tr.row[data-node="' + id + '"] button[aria-expanded="true"]'), out.item);
  out.drawn = await page.$$eval("#grid tbody tr.row", (trs) => trs.length);
  out.height = await page.$eval("#scroller", (s) => s.scrollHeight);
  // Scrolled to the end, the last bill is drawn and still only a screenful of rows.
  await page.$eval("#scroller", (s) => (s.scrollTop = s.scrollHeight));
  await page.waitForTimeout(100);
  out.drawnAtEnd = await page.$$eval("#grid tbody tr.row", (trs) => trs.length);
  out.lastDrawn = await page.$$eval("#grid tbody tr.row", (trs) => trs[trs.length - 1].dataset.node);
  await page.screenshot({ path: artefacts + "/vxhost-serve-large.png" });
}

(async () => {
  const out = { errors: [] };
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  const browser = await chromium.launch({ executablePath: browserPath, args });
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
    const page = await context.newPage();
    page.on("pageerror", (e) => out.errors.push(String(e)));
    page.on("console", (m) => m.type() === "error" && out.errors.push(m.text()));
    const started = Date.now();
    await page.goto(url);
    await page.waitForSelector('body[data-ready="1"]');
    out.openedMs = Date.now() - started; // for a person reading the result; not judged
    if (scenario === "sample") await sample(page, out);
    else await large(page, out);
  } catch (e) {
    out.failure = String(e && e.stack ? e.stack : e);
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(out, null, 1));
})();
