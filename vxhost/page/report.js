// The session report's script: draws the step list, the chosen step and the estimate grid as it
// stood after that step, with the cells the step changed marked. Step 0 is the estimate as
// loaded; #step=N or #line=L in the address chooses a step.
(function () {
  "use strict";

  const t0 = performance.now();
  const measuring = /(^#|&)measure$/.test(location.hash); // read before a step is chosen
  const data = JSON.parse(document.getElementById("vx-data").textContent);
  const KEYS = data.keys;
  const KINDS = data.kinds;
  const steps = data.steps;

  // The columns an estimator reads; every other field shows in the last column.
  const COLUMNS = [
    { key: "编码", sub: "code" },
    { key: "名称", sub: "name" },
    { key: "单位", sub: "unit" },
    { key: "含量", sub: "content", num: true },
    { key: "计算式", sub: "formula" },
    { key: "数量", sub: "amount", num: true },
    { key: "市场价", sub: "market price", num: true },
    { key: "预算价", sub: "budget price", num: true },
  ];
  const IN_COLUMN = new Set(COLUMNS.map((c) => c.key));
  const SEP = "\u0001";
  const EXPAND_ALL_UP_TO = 400; // smaller trees open fully
  const RENDER_ALL_UP_TO = 600; // grids of more visible rows draw those on screen
  const ROW_HEIGHT = 26; // px, as the style sheet sets it
  const OVERSCAN = 40; // rows drawn above and below the screen
  const CHANGES_PER_PAGE = 200;

  // ---- the model ----

  // A row is [id, type, parent, depth, fields, target]: fields a flat list of key * 3 + kind and
  // text (0 for a reference entry), read into a map when the row is first drawn.
  const rows = data.rows.map((r) => ({
    id: r[0],
    t: r[1],
    tn: data.types[r[1]] || "",
    p: r[2],
    d: r[3],
    ref: r[4] === 0,
    raw: r[4],
    of: r.length > 5 ? r[5] : undefined,
    kids: [],
  }));
  rows.forEach((r, i) => {
    if (r.p >= 0) rows[r.p].kids.push(i);
  });
  function fieldsOf(row) {
    if (!row.f) {
      row.f = new Map();
      if (!row.ref)
        for (let i = 0; i < row.raw.length; i += 2)
          row.f.set(KEYS[(row.raw[i] / 3) | 0], [row.raw[i + 1], KINDS[row.raw[i] % 3]]);
    }
    return row.f;
  }
  const roots = rows.map((r, i) => i).filter((i) => rows[i].p < 0);
  // Node id to the row that holds its fields (reference entries hold none).
  const rowOf = new Map();
  rows.forEach((r, i) => {
    if (!r.ref && !rowOf.has(r.id)) rowOf.set(r.id, i);
  });

  // A step's changes, read from its flat list [node, key * 9 + kind before * 3 + kind after,
  // text before, text after, ...] when first needed.
  function changesOf(step) {
    if (!step.changes) {
      const c = step.c;
      const list = new Array(c.length / 4);
      for (let i = 0, n = 0; i < c.length; i += 4, ++n) {
        const code = c[i + 1];
        list[n] = {
          node: c[i],
          key: KEYS[(code / 9) | 0],
          before: c[i + 2] === null ? null : [c[i + 2], KINDS[((code / 3) | 0) % 3]],
          after: c[i + 3] === null ? null : [c[i + 3], KINDS[code % 3]],
        };
      }
      step.changes = list;
    }
    return step.changes;
  }
  // Keys each node's fields ever had in the session, so that a field it gains has a place.
  const everKeys = new Map();
  for (const step of steps)
    for (let i = 0; i < step.c.length; i += 4) {
      const node = step.c[i];
      if (!rowOf.has(node)) continue;
      if (!everKeys.has(node)) everKeys.set(node, new Set());
      everKeys.get(node).add(KEYS[(step.c[i + 1] / 9) | 0]);
    }

  // The fields and removals after the first `at` steps, moved step by step from where they
  // were: forward with each change's new value, back with its old one.
  const replay = { at: 0, fields: new Map(), removed: new Map() };
  function moveStateTo(k) {
    while (replay.at < k) {
      const step = steps[replay.at++];
      for (const c of changesOf(step)) replay.fields.set(c.node + SEP + c.key, c.after);
      for (const m of step.moves) replay.removed.set(m.node, !m.added);
    }
    while (replay.at > k) {
      const step = steps[--replay.at];
      const list = changesOf(step);
      for (let i = list.length - 1; i >= 0; --i) replay.fields.set(list[i].node + SEP + list[i].key, list[i].before);
      for (let i = step.moves.length - 1; i >= 0; --i) replay.removed.set(step.moves[i].node, step.moves[i].added);
    }
    return replay;
  }

  function valueIn(state, row, key) {
    const at = row.id + SEP + key;
    if (state.fields.has(at)) return state.fields.get(at);
    const f = fieldsOf(row);
    return f.has(key) ? f.get(key) : null;
  }

  function isRemoved(state, index) {
    for (let i = index; i >= 0; i = rows[i].p) if (state.removed.get(rows[i].id)) return true;
    return false;
  }

  // What step k (1-based) touched: changed cells, moved nodes, expected nodes; kept for the
  // step last asked for.
  let touchedCache = null;
  function touchedBy(k) {
    if (touchedCache && touchedCache.k === k) return touchedCache;
    const cells = new Map();
    const moves = new Map();
    const nodes = new Set();
    if (k > 0) {
      const step = steps[k - 1];
      for (const c of changesOf(step)) {
        cells.set(c.node + SEP + c.key, c);
        nodes.add(c.node);
      }
      for (const m of step.moves) {
        moves.set(m.node, m);
        nodes.add(m.node);
      }
      for (const e of step.expectations) nodes.add(e.node);
    }
    touchedCache = { k, cells, moves, nodes };
    return touchedCache;
  }

  // ---- small helpers ----

  const ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
  const esc = (s) => String(s).replace(/[&<>"']/g, (c) => ESC[c]);
  const shown = (v) => (v === null ? "(none)" : v[0] === "" ? '""' : v[0]);
  const kindOf = (v) => (v === null ? "absent" : v[1]);
  const plural = (n, one, many) => n + " " + (n === 1 ? one : many);
  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ",");

  // A value in a del (before) or ins (after) element; its kind shows on hover.
  function tagged(tag, v) {
    if (v === null) return "<" + tag + ' class="none">(none)</' + tag + ">";
    return "<" + tag + ' title="' + esc(kindOf(v)) + '">' + esc(shown(v)) + "</" + tag + ">";
  }

  function changeHtml(c) {
    return tagged("del", c.before) + '<span class="arrow">→</span>' + tagged("ins", c.after);
  }

  // ---- state of the page ----

  let current = 0;
  const expanded = new Set();
  let onlyTouched = false;

  if (rows.length <= EXPAND_ALL_UP_TO) rows.forEach((r, i) => r.kids.length && expanded.add(i));
  else roots.forEach((i) => expanded.add(i));

  function openAbove(nodeId) {
    const i = rowOf.get(nodeId);
    if (i === undefined) return;
    for (let p = rows[i].p; p >= 0; p = rows[p].p) expanded.add(p);
  }

  // ---- the summary ----

  function drawSummary() {
    const failedExpect = steps.filter((s) => s.outcome === "expectation-failed");
    const errors = steps.filter((s) => s.outcome === "error");
    let passed = 0;
    let failed = 0;
    for (const s of steps)
      for (const e of s.expectations) e.passed ? ++passed : ++failed;
    const h = document.querySelector("#summary");
    const fact = (label, value) =>
      '<span class="fact">' + esc(label) + " <b>" + esc(value) + "</b></span>";
    let result;
    if (data.status === 0) result = '<span class="result passed">ran through</span>';
    else if (failedExpect.length)
      result =
        '<span class="result failed">expectation failed at line ' + failedExpect[0].line + "</span>";
    else if (errors.length)
      result = '<span class="result failed">stopped at line ' + errors[0].line + "</span>";
    else result = '<span class="result failed">exit status ' + data.status + "</span>";
    h.insertAdjacentHTML(
      "beforeend",
      fact("project", data.project) +
        fact("estimate", data.estimate + " (" + grouped(data.nodes) + " nodes)") +
        (data.session ? fact("session", data.session) : "") +
        fact("steps", steps.length) +
        fact("expectations", passed + " passed, " + failed + " failed") +
        result
    );
  }

  // ---- the step list ----

  function badges(step) {
    let b = "";
    const n = step.c.length / 4 + step.left + step.moves.length;
    if (n) b += '<span class="badge changes">' + plural(n, "change", "changes") + "</span>";
    if (step.boxes.length) b += '<span class="badge box">' + plural(step.boxes.length, "box", "boxes") + "</span>";
    const pass = step.expectations.filter((e) => e.passed).length;
    const fail = step.expectations.length - pass;
    if (pass) b += '<span class="badge pass">✓ ' + pass + "</span>";
    if (fail) b += '<span class="badge fail">✗ ' + fail + "</span>";
    if (step.outcome === "error") b += '<span class="badge error">error</span>';
    if (step.outcome === "command-failed") b += '<span class="badge error">abandoned</span>';
    return b;
  }

  function drawStepList() {
    let html =
      '<div class="pager"><button id="prev" title="previous step (↑ or k)">◀</button>' +
      '<button id="next" title="next step (↓ or j)">▶</button><span class="where"></span></div><ol>';
    html +=
      '<li class="step start" data-step="0"><a href="#step=0"><span class="ln">·</span>' +
      "<span>the estimate as loaded</span></a></li>";
    steps.forEach((s, i) => {
      html +=
        '<li class="step ' + s.outcome + '" data-step="' + (i + 1) + '" data-line="' + s.line + '">' +
        '<a href="#step=' + (i + 1) + '"><span class="ln">' + s.line + '</span><code title="' +
        esc(s.text) + '">' + esc(s.text) +
        "</code>" + (badges(s) ? '<span class="badges">' + badges(s) + "</span>" : "") + "</a></li>";
    });
    html += "</ol>";
    const nav = document.querySelector("#steps");
    nav.innerHTML = html;
    nav.querySelector("#prev").addEventListener("click", () => choose(current - 1));
    nav.querySelector("#next").addEventListener("click", () => choose(current + 1));
    nav.addEventListener("click", (event) => {
      const li = event.target.closest("li.step");
      if (!li) return;
      event.preventDefault();
      choose(Number(li.dataset.step));
    });
  }

  function markStepList() {
    const nav = document.querySelector("#steps");
    nav.querySelectorAll("li.current").forEach((li) => li.classList.remove("current"));
    const li = nav.querySelector('li[data-step="' + current + '"]');
    if (li) {
      li.classList.add("current");
      li.querySelector("a").setAttribute("aria-current", "step");
      if (li.scrollIntoViewIfNeeded) li.scrollIntoViewIfNeeded(false);
    }
    nav.querySelector(".where").textContent = current + " of " + steps.length;
    nav.querySelector("#prev").disabled = current === 0;
    nav.querySelector("#next").disabled = current === steps.length;
  }

  // ---- the chosen step ----

  // One page of the step's changes, with buttons to the others.
  function drawChangePage(step, page) {
    const box = document.querySelector("#detail .change-page");
    if (!box) return;
    const changes = changesOf(step);
    const pages = Math.max(1, Math.ceil(changes.length / CHANGES_PER_PAGE));
    page = Math.min(Math.max(page, 0), pages - 1);
    const from = page * CHANGES_PER_PAGE;
    const to = Math.min(changes.length, from + CHANGES_PER_PAGE);
    let html = "";
    if (pages > 1)
      html +=
        '<div class="pages"><button class="page-prev"' + (page === 0 ? " disabled" : "") +
        ">◀</button><span>" + grouped(from + 1) + "–" + grouped(to) + " of " + grouped(changes.length) +
        '</span><button class="page-next"' + (page === pages - 1 ? " disabled" : "") + ">▶</button></div>";
    html += '<table class="changes">';
    for (let i = from; i < to; ++i) {
      const c = changes[i];
      html +=
        '<tr class="change" data-node="' + esc(c.node) + '" data-key="' + esc(c.key) + '"><td><b>' +
        esc(c.node) + "</b></td><td>" + esc(c.key) + "</td><td>" + changeHtml(c) + "</td></tr>";
    }
    html += "</table>";
    if (step.left)
      html +=
        '<p class="note">and ' + grouped(step.left) +
        " more changes of nodes outside the grid, left out of the page (the program's output lists them)</p>";
    box.innerHTML = html;
    const prev = box.querySelector(".page-prev");
    const next = box.querySelector(".page-next");
    if (prev) prev.addEventListener("click", () => drawChangePage(step, page - 1));
    if (next) next.addEventListener("click", () => drawChangePage(step, page + 1));
    box.querySelectorAll("[data-node]").forEach((el) =>
      el.addEventListener("click", () => reveal(el.dataset.node))
    );
  }

  function drawDetail() {
    const box = document.querySelector("#detail");
    if (current === 0) {
      box.innerHTML =
        "<h2><span>The estimate as loaded</span></h2><p>" +
        esc(data.estimate) + ": project " + esc(data.project) + ", " + grouped(data.nodes) + " nodes. " +
        (steps.length ? "Choose a step on the left, or move with ↑ and ↓." : "No steps ran.") + "</p>";
      return;
    }
    const step = steps[current - 1];
    let html =
      '<h2><span class="ln">line ' + step.line + "</span><code>" + esc(step.text) + "</code>" +
      '<span class="outcome ' + step.outcome + '">' + step.outcome.replace("-", " ") + "</span></h2>";
    if (step.message) html += '<p class="message">' + esc(step.message) + "</p>";
    let parts = "";
    const changes = changesOf(step);
    if (changes.length || step.left) {
      parts +=
        '<section class="change-list"><h3>Changes (' + grouped(changes.length + step.left) + ")</h3>" +
        '<div class="change-page"></div></section>';
    }
    if (step.moves.length || step.reload) {
      parts += '<section><h3>Tree</h3><ul class="plain">';
      for (const m of step.moves)
        parts +=
          '<li class="move" data-node="' + esc(m.node) + '"><b>' + esc(m.node) + "</b> " +
          (m.added ? '<span class="back">put back under</span> ' : '<span class="gone">taken out of</span> ') + esc(m.parent) + "</li>";
      if (step.reload) parts += "<li>the command asks the views to reload</li>";
      parts += "</ul></section>";
    }
    if (step.external.length || step.properties.length) {
      parts += '<section><h3>Other changes</h3><ul class="plain">';
      for (const p of step.properties)
        parts += "<li>property " + esc(p.key) + ": " + changeHtml(p) + "</li>";
      for (const t of step.external) parts += "<li>" + esc(t) + "</li>";
      parts += "</ul></section>";
    }
    if (step.boxes.length) {
      parts += "<section><h3>Message boxes</h3>";
      for (const b of step.boxes)
        parts +=
          '<div class="msgbox"><div class="caption">' + esc(b.caption) + '</div><div class="text">' +
          esc(b.text) + '</div><div class="taken">[' + esc(b.buttons) + "] → <b>" + esc(b.answer) +
          "</b> (" + esc(b.how) + ")</div></div>";
      parts += "</section>";
    }
    if (step.view) parts += "<section><h3>View</h3><p>" + esc(step.view) + "</p></section>";
    if (step.expectations.length) {
      parts += '<section><h3>Expectations</h3><ul class="plain">';
      for (const e of step.expectations)
        parts +=
          '<li class="expect ' + (e.passed ? "passed" : "failed") + '" data-node="' + esc(e.node) +
          '">expect ' + esc(e.node) + " " + esc(e.what) +
          (e.passed
            ? ": " + esc(e.actual)
            : ": expected " + esc(e.expected) + ", actual " + esc(e.actual)) +
          "</li>";
      parts += "</ul></section>";
    }
    html += '<div class="parts">' + parts + "</div>";
    if (step.output)
      html +=
        '<details class="output"' + (changes.length ? "" : " open") +
        "><summary>What the step printed</summary><pre>" + esc(step.output) +
        (step.outputLeft
          ? '</pre><p class="note">… ' + plural(step.outputLeft, "line", "lines") +
            " more, left out of the page (the changes are listed above)</p>"
          : "</pre>") +
        "</details>";
    box.innerHTML = html;
    drawChangePage(step, 0);
    box.querySelectorAll("[data-node]").forEach((el) =>
      el.addEventListener("click", () => reveal(el.dataset.node))
    );
  }

  // ---- the grid ----

  function drawHead() {
    let html = "<tr><th>节点 · 类型<small>node · type</small></th>";
    for (const c of COLUMNS) html += "<th>" + esc(c.key) + "<small>" + c.sub + "</small></th>";
    html += "<th>标志及其他<small>flags and other fields</small></th></tr>";
    document.querySelector("#grid thead").innerHTML = html;
    // Fixed column widths: rows drawn as the grid scrolls keep the columns where they were.
    let cols = '<colgroup><col class="c-node">';
    for (const c of COLUMNS) cols += '<col class="c-' + c.sub.replace(" ", "-") + '">';
    document.querySelector("#grid").insertAdjacentHTML("afterbegin", cols + '<col class="c-flags"></colgroup>');
  }

  function drawToolbar() {
    const bar = document.querySelector("#toolbar");
    let note = "";
    if (data.shown < data.places)
      note =
        '<span class="note">The trees hold ' + grouped(data.places) + " places; the grid shows the " +
        grouped(data.shown) +
        " the session touched, the rows above them and the first level below each root.</span>";
    bar.innerHTML =
      '<button id="open-all">expand all</button><button id="close-all">collapse all</button>' +
      '<label><input type="checkbox" id="only-touched"> only the rows this step touched</label>' + note;
    bar.querySelector("#open-all").addEventListener("click", () => {
      rows.forEach((r, i) => r.kids.length && expanded.add(i));
      drawGrid();
    });
    bar.querySelector("#close-all").addEventListener("click", () => {
      expanded.clear();
      drawGrid();
    });
    bar.querySelector("#only-touched").addEventListener("change", (event) => {
      onlyTouched = event.target.checked;
      drawGrid();
    });
  }

  function cellHtml(row, key, state, touched, cls) {
    const c = touched.cells.get(row.id + SEP + key);
    const attrs = ' data-node="' + esc(row.id) + '" data-key="' + esc(key) + '"';
    if (c) return "<td" + attrs + ' class="' + cls + ' changed">' + changeHtml(c) + "</td>";
    const v = valueIn(state, row, key);
    if (v === null) return "<td" + attrs + ' class="' + cls + '"></td>';
    return "<td" + attrs + ' class="' + cls + '" title="' + esc(v[1]) + '">' + esc(shown(v)) + "</td>";
  }

  function flagsHtml(row, state, touched) {
    const keys = new Set(fieldsOf(row).keys());
    (everKeys.get(row.id) || []).forEach((k) => keys.add(k));
    let html = "";
    for (const key of [...keys].sort()) {
      if (IN_COLUMN.has(key)) continue;
      const c = touched.cells.get(row.id + SEP + key);
      const v = valueIn(state, row, key);
      if (!c && v === null) continue;
      const attrs = ' data-node="' + esc(row.id) + '" data-key="' + esc(key) + '"';
      html +=
        '<span class="chip' + (c ? " changed" : "") + '"' + attrs + '><span class="k">' + esc(key) +
        "</span> " + (c ? changeHtml(c) : esc(shown(v))) + "</span>";
    }
    return html;
  }

  function rowHtml(i, state, touched) {
    const row = rows[i];
    const classes = ["row"];
    if (touched.nodes.has(row.id) && !row.ref) classes.push("touched");
    if (isRemoved(state, i)) classes.push("removed");
    const move = row.ref ? undefined : touched.moves.get(row.id);
    let moveNote = "";
    if (move) {
      classes.push("moved");
      if (move.added) classes.push("back");
      moveNote = ' data-move="' + (move.added ? "put back" : "taken out") + '"';
    }
    const open = expanded.has(i);
    const toggle =
      '<button class="toggle' + (row.kids.length ? "" : " leaf") + '" data-row="' + i + '" aria-expanded="' +
      open + '" aria-label="' + (open ? "collapse" : "expand") + '">' + (open ? "▾" : "▸") + "</button>";
    let html =
      '<tr class="' + classes.join(" ") + '" data-row="' + i + '" data-node="' + esc(row.id) + '">' +
      '<td class="node"' + moveNote + ' title="' + esc(row.id + " " + row.tn) + '" style="padding-left:' +
      (8 + row.d * 16) + 'px">' + toggle +
      esc(row.id) + (row.of ? ' <span class="of">→ ' + esc(row.of) + "</span>" : "") +
      ' <span class="type" title="type ' + row.t + '">' + esc(row.tn) + "</span>" +
      (row.ref ? ' <span class="refnote">reference entry</span>' : "") + "</td>";
    if (row.ref) return html + '<td colspan="' + (COLUMNS.length + 1) + '"></td></tr>';
    for (const c of COLUMNS) html += cellHtml(row, c.key, state, touched, c.num ? "f num" : "f");
    return html + '<td class="flags">' + flagsHtml(row, state, touched) + "</td></tr>";
  }

  // Rows on the way to what the step touched, for the "only touched" view.
  function wayTo(touched) {
    const way = new Set();
    for (const id of touched.nodes) {
      const i = rowOf.get(id);
      for (let p = i === undefined ? -1 : i; p >= 0 && !way.has(p); p = rows[p].p) way.add(p);
    }
    return way;
  }

  // The rows the grid lists, in order; only those on screen are drawn.
  let listed = [];
  let drawn = { from: 0, to: 0 };

  function drawGrid() {
    const touched = touchedBy(current);
    const way = onlyTouched ? wayTo(touched) : null;
    listed = [];
    const stack = roots.slice().reverse();
    while (stack.length) {
      const i = stack.pop();
      if (way && !way.has(i)) continue;
      listed.push(i);
      if (expanded.has(i) || way) for (let k = rows[i].kids.length - 1; k >= 0; --k) stack.push(rows[i].kids[k]);
    }
    drawn = { from: -1, to: -1 };
    drawWindow();
  }

  const gridBox = document.querySelector("#grid-box");
  const tbody = document.querySelector("#grid tbody");

  // Where the first body row starts inside the scrolling box.
  function bodyTop() {
    return document.querySelector("#grid").offsetTop + document.querySelector("#grid thead").offsetHeight;
  }

  // The listed rows on screen, with some above and below; spacers keep the scroll height.
  function drawWindow() {
    let from = 0;
    let to = listed.length;
    if (listed.length > RENDER_ALL_UP_TO) {
      const top = gridBox.scrollTop - bodyTop();
      const seen = Math.ceil(gridBox.clientHeight / ROW_HEIGHT);
      from = Math.max(0, Math.floor(top / ROW_HEIGHT) - OVERSCAN);
      to = Math.min(listed.length, from + seen + 2 * OVERSCAN);
    }
    if (from === drawn.from && to === drawn.to) return;
    drawn = { from, to };
    const state = moveStateTo(current);
    const touched = touchedBy(current);
    const out = [];
    const span = COLUMNS.length + 2;
    if (from > 0) out.push('<tr class="spacer" style="height:' + from * ROW_HEIGHT + 'px"><td colspan="' + span + '"></td></tr>');
    for (let n = from; n < to; ++n) out.push(rowHtml(listed[n], state, touched));
    if (to < listed.length)
      out.push('<tr class="spacer" style="height:' + (listed.length - to) * ROW_HEIGHT + 'px"><td colspan="' + span + '"></td></tr>');
    tbody.innerHTML = out.join("");
  }

  let framePending = false;
  gridBox.addEventListener("scroll", () => {
    if (framePending || listed.length <= RENDER_ALL_UP_TO) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      drawWindow();
    });
  });

  // Scrolls the grid so that the listed row n is in the middle of the screen.
  function scrollToListed(n) {
    gridBox.scrollTop = Math.max(0, bodyTop() + n * ROW_HEIGHT - gridBox.clientHeight / 2);
    drawWindow();
  }

  function reveal(nodeId) {
    openAbove(nodeId);
    drawGrid();
    const n = listed.findIndex((i) => rows[i].id === nodeId);
    if (n < 0) return;
    scrollToListed(n);
    const tr = tbody.querySelector('tr[data-node="' + CSS.escape(nodeId) + '"]');
    if (!tr) return;
    tr.classList.remove("flash");
    void tr.offsetWidth;
    tr.classList.add("flash");
  }

  // ---- moving through the session ----

  function choose(k) {
    if (!(k >= 0 && k <= steps.length)) return;
    current = k;
    const touched = touchedBy(k);
    touched.nodes.forEach(openAbove);
    history.replaceState(null, "", "#step=" + k);
    markStepList();
    drawDetail();
    drawGrid();
    // The first row the step touched comes into view.
    const n = listed.findIndex((i) => touched.nodes.has(rows[i].id) && !rows[i].ref);
    if (n >= 0 && listed.length > RENDER_ALL_UP_TO) scrollToListed(n);
    else {
      const first = tbody.querySelector("tr.touched");
      if (first && first.scrollIntoViewIfNeeded) first.scrollIntoViewIfNeeded(true);
    }
  }

  function fromAddress() {
    const hash = location.hash.slice(1).replace(/&measure$/, "");
    let m = /^step=(\d+)$/.exec(hash);
    if (m) return Number(m[1]);
    m = /^line=(\d+)$/.exec(hash);
    if (m) {
      const i = steps.findIndex((s) => s.line === Number(m[1]));
      if (i >= 0) return i + 1;
    }
    return 0;
  }

  document.addEventListener("keydown", (event) => {
    if (event.target.closest && event.target.closest("input, textarea, select")) return;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = { ArrowDown: 1, j: 1, ArrowUp: -1, k: -1 };
    if (event.key in moves) {
      event.preventDefault();
      choose(current + moves[event.key]);
    } else if (event.key === "Home") {
      choose(0);
    } else if (event.key === "End") {
      choose(steps.length);
    }
  });
  document.querySelector("#grid").addEventListener("click", (event) => {
    const t = event.target.closest("button.toggle");
    if (!t) return;
    const i = Number(t.dataset.row);
    expanded.has(i) ? expanded.delete(i) : expanded.add(i);
    drawGrid();
  });
  window.addEventListener("hashchange", () => choose(fromAddress()));

  drawSummary();
  drawStepList();
  drawHead();
  drawToolbar();
  const first = fromAddress();
  choose(first);

  // #measure (after the step's address, "#step=3&measure"): the page times its own start and
  // the showing of every step, layout included, and writes the times and where the grid's key
  // columns stand into an element for a test to read.
  if (measuring) {
    const ready = performance.now();
    const times = [];
    for (let k = 0; k <= steps.length; ++k) {
      const t = performance.now();
      choose(k);
      void document.body.offsetHeight;
      times.push(Math.round(performance.now() - t));
    }
    choose(first);
    const edge = (key) => {
      const th = [...document.querySelectorAll("#grid thead th")].find((h) => h.firstChild.textContent === key);
      return th ? Math.round(th.getBoundingClientRect().right) : -1;
    };
    const out = document.createElement("pre");
    out.id = "vx-measure";
    out.textContent = JSON.stringify({
      script: Math.round(ready - t0),
      sinceNavigation: Math.round(ready),
      steps: times,
      width: window.innerWidth,
      amountRight: edge("数量"),
      nodeRight: edge("节点 · 类型"),
      drawnRows: tbody.querySelectorAll("tr.row").length,
      listedRows: listed.length,
    });
    document.body.appendChild(out);
  }
})();
