// The estimate editor's script. The server holds the estimate and the session; this page asks it
// for the rows of the trees (children as a node opens), draws only the rows on screen, sends each
// edit as a request and marks what the step changed. Every request carries the token of the
// address the page was opened with.
(function () {
  "use strict";

  const token = new URLSearchParams(location.search).get("token") || "";
  const ROW_H = 25; // the height of a grid row, border included
  const OVERSCAN = 12; // rows drawn above and below the screen
  const SEP = "\u0001";
  const COLUMNS = [
    { key: "编码", sub: "code" },
    { key: "名称", sub: "name" },
    { key: "单位", sub: "unit" },
    { key: "含量", sub: "content", num: true },
    { key: "计算式", sub: "formula" },
    { key: "数量", sub: "amount", num: true },
    { key: "市场价", sub: "market price", num: true },
    { key: "预算价", sub: "budget price", num: true },
    { key: "供货方", sub: "supplied by" },
    { key: "关联父级量", sub: "relation", num: true },
  ];
  const IN_COLUMN = new Set(COLUMNS.map((c) => c.key));

  // ---- what the page knows of the estimate ----

  let roots = []; // root rows
  const rows = new Map(); // node id → its row: type, fields, editable keys, child count
  const kids = new Map(); // node id → its children as listed: {id, ref, ghost}
  const open = new Set();
  let visible = []; // the rows of the opened trees in order: {id, depth, ref, ghost}
  let marks = new Map(); // node + SEP + key → the last step's change of that cell
  let touched = new Set(); // nodes the last step changed or moved
  let lastStep = null;
  let history = { done: [], undone: [] };
  let dirty = false;
  const selected = new Set();
  let anchor = -1; // index into visible where a range selection starts
  let cursor = null; // {id, key}: the cell Enter edits
  let busy = false;
  let editing = null; // {id, key, input}

  const $ = (s) => document.querySelector(s);
  const scroller = $("#scroller");
  const tbody = $("#grid tbody");

  // ---- small helpers ----

  const ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
  const esc = (s) => String(s).replace(/[&<>"']/g, (c) => ESC[c]);
  const shown = (v) => (v === null ? "(none)" : v[0] === "" ? '""' : v[0]);
  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ",");

  function tagged(tag, v) {
    if (v === null) return "<" + tag + ' class="none">(none)</' + tag + ">";
    return "<" + tag + ' title="' + esc(v[1]) + '">' + esc(shown(v)) + "</" + tag + ">";
  }
  const changeHtml = (c) => tagged("del", c.before) + '<span class="arrow">→</span>' + tagged("ins", c.after);

  function status(text, kind) {
    const s = $("#status");
    s.textContent = text;
    s.className = kind || "";
  }

  async function api(method, path, body) {
    const init = { method, headers: { "X-Vx-Token": token } };
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      return { status: 0, data: { error: "the server does not answer (" + e.message + ")" } };
    }
    let data;
    try {
      data = await response.json();
    } catch (e) {
      data = { error: "the server answered " + response.status };
    }
    return { status: response.status, data };
  }

  // ---- the model ----

  function keep(list) {
    return list.map((r) => {
      if (!r.ref) rows.set(r.id, r);
      return r.ref ? { id: r.id, ref: true, t: r.t, tn: r.tn } : { id: r.id };
    });
  }

  function flatten() {
    visible = [];
    const stack = [];
    for (let i = roots.length - 1; i >= 0; --i) stack.push({ id: roots[i].id, depth: 0 });
    while (stack.length) {
      const e = stack.pop();
      visible.push(e);
      if (e.ref || e.ghost || !open.has(e.id)) continue;
      const list = kids.get(e.id);
      if (!list) continue;
      for (let i = list.length - 1; i >= 0; --i)
        stack.push({ id: list[i].id, depth: e.depth + 1, ref: list[i].ref, ghost: list[i].ghost, t: list[i].t, tn: list[i].tn });
    }
  }

  async function loadKids(ids) {
    const need = ids.filter((id) => !kids.has(id));
    if (!need.length) return true;
    const { status: code, data } = await api("POST", "/api/children", { nodes: need });
    if (code !== 200) {
      status(data.error, "error");
      return false;
    }
    for (const [id, list] of Object.entries(data.kids)) kids.set(id, keep(list));
    return true;
  }

  async function toggle(id) {
    if (open.has(id)) open.delete(id);
    else {
      if (!(await loadKids([id]))) return;
      open.add(id);
    }
    flatten();
    render();
  }

  // ---- the grid ----

  function drawHead() {
    let html = "<tr><th>节点 · 类型<small>node · type</small></th>";
    for (const c of COLUMNS) html += "<th>" + esc(c.key) + "<small>" + c.sub + "</small></th>";
    html += "<th>其他<small>other fields</small></th></tr>";
    $("#grid thead").innerHTML = html;
  }

  function cellHtml(row, key, num) {
    const attrs = ' data-node="' + esc(row.id) + '" data-key="' + esc(key) + '"';
    const cls = ["f"];
    if (num) cls.push("num");
    if (row.e && row.e.includes(key)) cls.push("edit");
    if (cursor && cursor.id === row.id && cursor.key === key) cls.push("cursor");
    const c = marks.get(row.id + SEP + key);
    if (c) return "<td" + attrs + ' class="' + cls.join(" ") + ' changed">' + changeHtml(c) + "</td>";
    const v = row.f && Object.prototype.hasOwnProperty.call(row.f, key) ? row.f[key] : null;
    if (v === null) return "<td" + attrs + ' class="' + cls.join(" ") + '"></td>';
    return "<td" + attrs + ' class="' + cls.join(" ") + '" title="' + esc(v[1]) + '">' + esc(shown(v)) + "</td>";
  }

  function otherHtml(row) {
    const keys = new Set(Object.keys(row.f || {}));
    for (const k of marks.keys()) if (k.startsWith(row.id + SEP)) keys.add(k.slice(row.id.length + 1));
    let html = "";
    for (const key of [...keys].sort()) {
      if (IN_COLUMN.has(key)) continue;
      const c = marks.get(row.id + SEP + key);
      const v = row.f && Object.prototype.hasOwnProperty.call(row.f, key) ? row.f[key] : null;
      if (!c && v === null) continue;
      html +=
        '<span class="chip' + (c ? " changed" : "") + '" data-node="' + esc(row.id) + '" data-key="' + esc(key) +
        '"><span class="k">' + esc(key) + "</span> " + (c ? changeHtml(c) : esc(shown(v))) + "</span>";
    }
    return html;
  }

  function rowHtml(e, index) {
    const row = e.ref ? { id: e.id, t: e.t, tn: e.tn, ref: true } : rows.get(e.id) || { id: e.id, tn: "?" };
    const classes = ["row"];
    if (!e.ref && selected.has(e.id)) classes.push("sel");
    if (e.ghost || row.gone) classes.push("gone");
    if (!e.ref && touched.has(e.id)) classes.push("touched");
    const leaf = e.ref || e.ghost || !row.n;
    const isOpen = !leaf && open.has(e.id);
    const toggleHtml =
      '<button class="toggle' + (leaf ? " leaf" : "") + '" aria-expanded="' + isOpen + '" aria-label="' +
      (isOpen ? "collapse" : "expand") + '" tabindex="-1">' + (isOpen ? "▾" : "▸") + "</button>";
    let html =
      '<tr class="' + classes.join(" ") + '" data-i="' + index + '" data-node="' + esc(row.id) + '"' +
      (e.ref ? ' data-ref="1"' : "") + '><td class="node" style="padding-left:' + (8 + e.depth * 16) + 'px">' +
      toggleHtml + esc(row.id) + (row.of ? ' <span class="of">→ ' + esc(row.of) + "</span>" : "") +
      ' <span class="type" title="type ' + row.t + '">' + esc(row.tn) + "</span>" +
      (e.ref ? ' <span class="refnote">reference entry</span>' : "") + "</td>";
    if (e.ref) return html + '<td colspan="' + (COLUMNS.length + 1) + '"></td></tr>';
    for (const c of COLUMNS) html += cellHtml(row, c.key, c.num);
    return html + '<td class="flags">' + otherHtml(row) + "</td></tr>";
  }

  const spacer = (h) => (h > 0 ? '<tr class="spacer" aria-hidden="true"><td colspan="' + (COLUMNS.length + 2) + '" style="height:' + h + 'px"></td></tr>' : "");

  function render() {
    if (editing) return; // the open input stays; the grid is drawn when it closes
    const head = $("#grid thead").offsetHeight;
    const first = Math.max(0, Math.floor((scroller.scrollTop - head) / ROW_H) - OVERSCAN);
    const count = Math.ceil(scroller.clientHeight / ROW_H) + 2 * OVERSCAN;
    const last = Math.min(visible.length, first + count);
    const out = [spacer(first * ROW_H)];
    for (let i = first; i < last; ++i) out.push(rowHtml(visible[i], i));
    out.push(spacer((visible.length - last) * ROW_H));
    tbody.innerHTML = out.join("");
    drawSelection();
  }

  let framed = false;
  scroller.addEventListener("scroll", () => {
    if (framed) return;
    framed = true;
    requestAnimationFrame(() => {
      framed = false;
      render();
    });
  });
  window.addEventListener("resize", () => render());

  // Opens the rows above a node (the step result names them) and scrolls it into view.
  async function reveal(id, up) {
    if (up && up.length) {
      if (!(await loadKids(up))) return;
      up.forEach((p) => open.add(p));
      flatten();
    }
    const i = visible.findIndex((e) => e.id === id && !e.ref);
    if (i < 0) return;
    const head = $("#grid thead").offsetHeight;
    const top = head + i * ROW_H;
    if (top < scroller.scrollTop + head || top + ROW_H > scroller.scrollTop + scroller.clientHeight)
      scroller.scrollTop = Math.max(0, top - scroller.clientHeight / 2);
    render();
  }

  // ---- selection and the cell cursor ----

  function drawSelection() {
    const n = selected.size;
    $("#selection").textContent = n ? n + " selected: " + [...selected].slice(0, 4).join(", ") + (n > 4 ? ", …" : "") : "";
    drawButtons();
  }

  // The selection and the cursor on the rows drawn, without drawing them anew.
  function markRows() {
    tbody.querySelectorAll("tr.row").forEach((tr) => {
      tr.classList.toggle("sel", !tr.dataset.ref && selected.has(tr.dataset.node));
    });
    tbody.querySelectorAll("td.cursor").forEach((td) => td.classList.remove("cursor"));
    if (cursor) {
      const td = tbody.querySelector(
        'tr.row:not([data-ref]) td.f[data-node="' + CSS.escape(cursor.id) + '"][data-key="' + CSS.escape(cursor.key) + '"]'
      );
      if (td) td.classList.add("cursor");
    }
    drawSelection();
  }

  function select(index, how) {
    const e = visible[index];
    if (!e || e.ref || e.ghost) return;
    if (how === "range" && anchor >= 0) {
      selected.clear();
      const [a, b] = anchor < index ? [anchor, index] : [index, anchor];
      for (let i = a; i <= b; ++i) if (!visible[i].ref && !visible[i].ghost) selected.add(visible[i].id);
    } else if (how === "add") {
      selected.has(e.id) ? selected.delete(e.id) : selected.add(e.id);
      anchor = index;
    } else {
      selected.clear();
      selected.add(e.id);
      anchor = index;
    }
  }

  function moveCursor(dRow, dCol) {
    if (!cursor) return;
    let i = visible.findIndex((e) => e.id === cursor.id && !e.ref);
    let c = COLUMNS.findIndex((col) => col.key === cursor.key);
    if (i < 0) return;
    c = Math.min(COLUMNS.length - 1, Math.max(0, c + dCol));
    for (i += dRow; i >= 0 && i < visible.length && (visible[i].ref || visible[i].ghost); i += dRow);
    if (i < 0 || i >= visible.length) return;
    cursor = { id: visible[i].id, key: COLUMNS[c].key };
    select(i, "one");
    reveal(cursor.id);
  }

  // ---- editing a cell ----

  function startEdit(id, key, typed) {
    const row = rows.get(id);
    if (busy || !row || !row.e || !row.e.includes(key)) return;
    const td = tbody.querySelector('tr.row:not([data-ref]) td.f[data-node="' + CSS.escape(id) + '"][data-key="' + CSS.escape(key) + '"]');
    if (!td) return;
    const v = row.f && row.f[key] ? row.f[key][0] : "";
    td.classList.add("editing");
    td.innerHTML = "";
    const input = document.createElement("input");
    input.value = typed !== undefined ? typed : v;
    input.setAttribute("aria-label", id + " " + key);
    td.appendChild(input);
    editing = { id, key, input, was: v };
    input.focus();
    if (typed === undefined) input.select();
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        commitEdit();
      } else if (event.key === "Escape") {
        event.preventDefault();
        stopEdit();
      }
      event.stopPropagation();
    });
    input.addEventListener("blur", () => {
      if (editing && editing.input === input) stopEdit();
    });
  }

  function stopEdit() {
    editing = null;
    render();
    scroller.focus({ preventScroll: true });
  }

  async function commitEdit() {
    const { id, key, input, was } = editing;
    const value = input.value;
    editing = null;
    if (value === was) {
      render();
      scroller.focus({ preventScroll: true });
      return;
    }
    await run({ op: "edit", node: id, key, value });
    scroller.focus({ preventScroll: true });
  }

  // ---- running steps ----

  function drawButtons() {
    const none = selected.size === 0;
    $("#undo").disabled = busy || history.done.length === 0;
    $("#redo").disabled = busy || history.undone.length === 0;
    $("#copy").disabled = busy || none;
    $("#paste").disabled = busy || selected.size !== 1;
    $("#coverpaste").disabled = busy || none;
    $("#delete").disabled = busy || none;
    $("#add").disabled = busy || selected.size !== 1;
    $("#save").disabled = busy || !dirty;
    $("#save").textContent = dirty ? "save" : "saved";
  }

  function setBusy(on) {
    busy = on;
    if (on) status("running…", "busy");
    drawButtons();
  }

  async function run(request) {
    if (busy) return;
    setBusy(true);
    const { status: code, data } = await api("POST", "/api/do", request);
    await settle(code, data);
  }

  async function answer(word) {
    const dialog = $("#box");
    if (dialog.open) dialog.close();
    setBusy(true);
    const { status: code, data } = await api("POST", "/api/answer", { answer: word });
    await settle(code, data);
  }

  // Takes in what a request answered: a box that waits, a step done, or a refusal.
  async function settle(code, data) {
    if (data.box) {
      showBox(data.box);
      status("a message box waits for its answer", "busy");
      return;
    }
    setBusy(false);
    if (code !== 200 && !data.step) {
      status(data.error || "the server answered " + code, "error");
      render();
      return;
    }
    await applyStep(data);
    if (data.error) status(data.error, "error");
    else if (data.step.outcome === "command-failed") status("abandoned: " + data.step.message, "error");
    else if (data.step.text === "save") status("saved");
    else status(plural(data.step.changes.length + data.step.moves.length, "change", "changes"));
  }

  const plural = (n, one, many) => n + " " + (n === 1 ? one : many);

  async function applyStep(data) {
    const step = data.step;
    // The rows the step before took out of the tree are gone now.
    for (const [id, list] of kids) if (list.some((e) => e.ghost)) kids.set(id, list.filter((e) => !e.ghost));
    for (const [id, row] of Object.entries(data.rows)) rows.set(id, row);
    const removed = new Set(step.moves.filter((m) => !m.added).map((m) => m.node));
    for (const [parent, list] of Object.entries(data.kids)) {
      if (!kids.has(parent)) continue;
      const old = kids.get(parent);
      const fresh = keep(list);
      // A row the step took out stays in its place, struck through, until the next step.
      old.forEach((e, i) => {
        if (!e.ref && removed.has(e.id) && !fresh.some((f) => f.id === e.id && !f.ref))
          fresh.splice(Math.min(i, fresh.length), 0, { id: e.id, ghost: true });
      });
      kids.set(parent, fresh);
    }
    // Lists that name a moved node by a reference entry (the other-schemes node) are read again.
    const moved = new Set(step.moves.map((m) => m.node));
    const naming = [...kids].filter(([, list]) => list.some((e) => e.ref && moved.has(e.id))).map(([id]) => id);
    naming.forEach((id) => kids.delete(id));
    if (naming.length) await loadKids(naming);
    marks = new Map(step.changes.map((c) => [c.node + SEP + c.key, c]));
    touched = new Set(step.changes.map((c) => c.node).concat(step.moves.map((m) => m.node)));
    for (const id of [...selected]) {
      const row = rows.get(id);
      if (!row || row.gone) selected.delete(id);
    }
    lastStep = step;
    history = data.history;
    dirty = data.dirty;
    flatten();
    render();
    drawSide();
  }

  // ---- message boxes ----

  function showBox(box) {
    const dialog = $("#box");
    dialog.querySelector(".caption").textContent = box.caption;
    dialog.querySelector(".text").textContent = box.text;
    const buttons = dialog.querySelector(".buttons");
    buttons.innerHTML = "";
    let first = null;
    for (const word of box.buttons.split("/")) {
      const b = document.createElement("button");
      b.textContent = word;
      b.dataset.answer = word;
      if (word === box.default) {
        b.classList.add("default");
        first = b;
      }
      b.addEventListener("click", () => answer(word));
      buttons.appendChild(b);
    }
    if (!dialog.open) dialog.showModal();
    (first || buttons.firstChild).focus();
  }
  // The command waits for an answer: Escape does not close the box.
  $("#box").addEventListener("cancel", (event) => event.preventDefault());

  // ---- beside the grid: the last step and the history ----

  function drawSide() {
    const box = $("#last");
    if (!lastStep) {
      box.innerHTML = '<h3>Last step</h3><p class="none">No step yet: double-click a cell (or press Enter on it) to edit.</p>';
    } else {
      const s = lastStep;
      let html =
        '<h3>Last step</h3><p><code>' + esc(s.text) + '</code> <span class="outcome ' + s.outcome + '">' +
        s.outcome.replace("-", " ") + "</span></p>";
      if (s.message) html += '<p class="message">' + esc(s.message) + "</p>";
      if (s.changes.length) {
        html += "<h3>Changes (" + s.changes.length + ')</h3><table class="changes">';
        for (const c of s.changes)
          html +=
            '<tr class="change" data-node="' + esc(c.node) + '" data-key="' + esc(c.key) + '"><td><b>' + esc(c.node) +
            "</b></td><td>" + esc(c.key) + "</td><td>" + changeHtml(c) + "</td></tr>";
        html += "</table>";
      }
      if (s.moves.length) {
        html += '<h3>Tree</h3><ul class="plain">';
        for (const m of s.moves)
          html +=
            '<li class="move" data-node="' + esc(m.node) + '"><b>' + esc(m.node) + "</b> " +
            (m.added ? '<span class="back">put under</span> ' : '<span class="gone">taken out of</span> ') + esc(m.parent) + "</li>";
        html += "</ul>";
      }
      if (s.boxes.length) {
        html += "<h3>Message boxes</h3>";
        for (const b of s.boxes)
          html +=
            '<div class="msgbox"><div class="caption">' + esc(b.caption) + '</div><div class="text">' + esc(b.text) +
            '</div><div class="taken">[' + esc(b.buttons) + "] → <b>" + esc(b.answer) + "</b> (" + esc(b.how) + ")</div></div>";
      }
      if (s.external.length) {
        html += '<h3>Other changes</h3><ul class="plain">';
        for (const t of s.external) html += "<li>" + esc(t) + "</li>";
        html += "</ul>";
      }
      if (s.output)
        html += '<details class="output"><summary>What the step printed</summary><pre>' + esc(s.output) + "</pre></details>";
      box.innerHTML = html;
    }
    let h = "<h3>History</h3>";
    if (!history.done.length && !history.undone.length) h += '<p class="none">No commands yet.</p>';
    else {
      h += "<ol>";
      history.done.forEach((t, i) => {
        h += '<li class="done' + (i === history.done.length - 1 ? " newest" : "") + '"><code>' + esc(t) + "</code></li>";
      });
      for (const t of history.undone) h += '<li class="undone" title="undone: redo brings it back"><code>' + esc(t) + "</code></li>";
      h += "</ol>";
    }
    $("#history").innerHTML = h;
    drawButtons();
  }

  $("#last").addEventListener("click", (event) => {
    const el = event.target.closest("[data-node]");
    if (!el || !lastStep) return;
    const row = rows.get(el.dataset.node);
    reveal(el.dataset.node, row && row.up);
  });

  // ---- the user's hands ----

  tbody.addEventListener("click", (event) => {
    const tr = event.target.closest("tr.row");
    if (!tr || editing) return;
    const index = Number(tr.dataset.i);
    if (event.target.closest("button.toggle")) {
      toggle(visible[index].id);
      return;
    }
    select(index, event.shiftKey ? "range" : event.ctrlKey || event.metaKey ? "add" : "one");
    const td = event.target.closest("td.f");
    if (td && !tr.dataset.ref) cursor = { id: td.dataset.node, key: td.dataset.key };
    // The drawn rows keep their elements (a double-click needs both clicks on the same cell).
    markRows();
    scroller.focus({ preventScroll: true });
  });

  tbody.addEventListener("dblclick", (event) => {
    const td = event.target.closest("td.f");
    const tr = event.target.closest("tr.row");
    if (!td || !tr || tr.dataset.ref) return;
    cursor = { id: td.dataset.node, key: td.dataset.key };
    markRows();
    startEdit(td.dataset.node, td.dataset.key);
  });

  const one = () => [...selected][0];
  $("#undo").addEventListener("click", () => run({ op: "undo" }));
  $("#redo").addEventListener("click", () => run({ op: "redo" }));
  $("#copy").addEventListener("click", () => run({ op: "copy", nodes: [...selected] }));
  $("#paste").addEventListener("click", () => run({ op: "paste", target: one() }));
  $("#coverpaste").addEventListener("click", () => run({ op: "coverpaste", targets: [...selected] }));
  $("#delete").addEventListener("click", () => run({ op: "delete", nodes: [...selected] }));
  $("#add").addEventListener("click", async () => {
    const parent = one();
    await run({ op: "add", parent, type: Number($("#add-type").value) });
    if (rows.get(parent) && !open.has(parent)) toggle(parent);
  });
  $("#save").hidden = false;
  $("#save").addEventListener("click", () => run({ op: "save" }));
  // Leaving with changes not saved asks first (the server keeps them while it runs).
  window.addEventListener("beforeunload", (event) => {
    if (!dirty) return;
    event.preventDefault();
    event.returnValue = "";
  });
  $("#download").href = "/api/session?token=" + encodeURIComponent(token);

  document.addEventListener("keydown", (event) => {
    if (editing || $("#box").open) return;
    if (event.target.closest && event.target.closest("input, select, textarea")) return;
    const ctrl = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (ctrl && (key === "z" || key === "y")) {
      event.preventDefault();
      if (key === "y" || event.shiftKey) history.undone.length && run({ op: "redo" });
      else history.done.length && run({ op: "undo" });
    } else if (ctrl && key === "s") {
      event.preventDefault();
      if (dirty) run({ op: "save" });
    } else if (ctrl && key === "c" && selected.size) {
      event.preventDefault();
      run({ op: "copy", nodes: [...selected] });
    } else if (ctrl && key === "v" && selected.size === 1) {
      event.preventDefault();
      run({ op: "paste", target: one() });
    } else if (event.key === "Delete" && selected.size) {
      event.preventDefault();
      run({ op: "delete", nodes: [...selected] });
    } else if ((event.key === "Enter" || event.key === "F2") && cursor) {
      event.preventDefault();
      startEdit(cursor.id, cursor.key);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      moveCursor(event.key === "ArrowDown" ? 1 : -1, 0);
    } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
      event.preventDefault();
      moveCursor(0, event.key === "ArrowRight" ? 1 : -1);
    }
  });

  // ---- start ----

  async function start() {
    drawHead();
    drawSide();
    status("loading…", "busy");
    const { status: code, data } = await api("GET", "/api/state");
    if (code !== 200) {
      status(data.error || "the server answered " + code, "error");
      return;
    }
    roots = data.roots;
    keep(roots);
    for (const [id, list] of Object.entries(data.kids)) kids.set(id, keep(list));
    data.open.forEach((id) => open.add(id));
    history = data.history;
    dirty = data.dirty;
    document.title = "vxhost editor: " + data.estimate.replace(/.*\//, "");
    $("#facts").innerHTML =
      '<span class="fact">project <b>' + esc(data.project) + '</b></span> <span class="fact" title="' +
      esc(data.estimate) + '">estimate <b>' + esc(data.estimate.replace(/.*\//, "")) + " (" + grouped(data.nodes) +
      " nodes)</b></span>";
    $("#download").setAttribute("download", data.estimate.replace(/.*\//, "").replace(/\.[^.]*$/, "") + ".session");
    flatten();
    render();
    drawSide();
    status("ready");
    if (data.box) {
      setBusy(true);
      showBox(data.box);
    }
    document.body.dataset.ready = "1";
  }
  start();
})();
