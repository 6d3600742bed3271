// Corrections on a ruby page, for a page opened in a browser with script.
// A character with other readings (a written word with one, by word) is a
// button that opens a menu of them (the menu-button pattern: Enter, Space
// or a click open it; the arrows, Home and End move; Escape and Tab close
// it, focus back on the button). The reading chosen replaces the shown one,
// its tone colour with it; choosing the original again, or 还原, undoes it;
// 清除更正 undoes all. A correction is kept in the page's storage for this
// file by its word and the characters around it, not by position: opened
// again, it applies only where that word still stands among the same
// neighbours, and the page says how many no longer find their place. The
// corrections make a words file to download: each corrected word with its
// syllables, a character standing alone with its neighbour, so that the
// entry changes only what was corrected. Text goes into the page as text
// only (textContent, attributes), never as markup; nothing is loaded from
// anywhere.
(function () {
  "use strict";
  var main = document.querySelector("main");
  if (!main || !window.Blob || !document.body.closest || !Array.from) return;
  var hant = document.documentElement.lang === "zh-Hant";
  var toneless = main.getAttribute("data-tone") === "none";
  var writable = !toneless && !main.hasAttribute("data-no-words");
  var zhuyin = !!main.querySelector("rt[lang=zh-Bopo]");
  var storageKey = "lumetra-corrections:" + location.pathname;
  var CONTEXT = 2; // characters kept on each side of a word
  var blocks = Array.from(main.children).filter(function (e) { return e.tagName === "DIV"; });
  var corrections = []; // {block, at, unit, original, reading, place}
  var menu = null, controls = null, link = null, dropped = 0;

  function rt(r) { return r.querySelector("rt"); }
  function byWord(r) { return r.classList.contains("w"); }
  function list(attribute) { return (attribute || "").split(", ").filter(Boolean); }

  // A block's text as a reader sees it (the readings left out), one item
  // per character, and the unit each character is read in: a character's
  // ruby, or a syllable's span in a written word's.
  function scan(block) {
    var chars = [], units = [];
    (function walk(node) {
      for (var n = node.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 3) {
          Array.from(n.nodeValue).forEach(function (c) { chars.push(c); units.push(null); });
        } else if (n.nodeType === 1 && n.tagName === "RUBY") {
          var base = "";
          for (var c = n.firstChild; c; c = c.nextSibling) if (c.nodeType === 3) base += c.nodeValue;
          var spans = byWord(n) ? rt(n).getElementsByTagName("span") : null;
          Array.from(base).forEach(function (ch, i) {
            chars.push(ch);
            units.push(n.classList.contains("b") ? null : { ruby: n, span: spans ? spans[i] : null });
          });
        } else if (n.nodeType === 1 && n.tagName !== "RT" && n.tagName !== "RP") {
          walk(n);
        }
      }
    })(block);
    return { chars: chars, units: units };
  }
  var scanned = new Map();
  function scanOf(block) {
    if (!scanned.has(block)) scanned.set(block, scan(block));
    return scanned.get(block);
  }

  // What a unit shows, what it may show instead, and its element for the tone.
  function shownOf(u) { return (u.span || rt(u.ruby)).firstChild ? (u.span || rt(u.ruby)).textContent : ""; }
  function holder(u) { return u.span || u.ruby; }
  function toneOf(reading) {
    if (zhuyin) return /˙/.test(reading) ? 5 : /ˊ/.test(reading) ? 2 : /ˇ/.test(reading) ? 3 : /ˋ/.test(reading) ? 4 : 1;
    var d = reading.normalize("NFD");
    if (/[1-5]$/.test(d)) return +d.slice(-1);
    return /\u0304/.test(d) ? 1 : /\u0301/.test(d) ? 2 : /\u030C/.test(d) ? 3 : /\u0300/.test(d) ? 4 : 5;
  }
  function light(reading) {
    if (zhuyin) return "˙" + reading.replace(/[ˊˇˋ˙]/g, "");
    if (/[1-4]$/.test(reading)) return reading.slice(0, -1) + "5";
    return reading.normalize("NFD").replace(/[\u0300\u0301\u0304\u030C]/g, "").normalize("NFC");
  }
  function capital(s) { return s.charAt(0).toUpperCase() + s.slice(1); }
  function choices(u) {
    var el = holder(u), shown = shownOf(u);
    var original = el.hasAttribute("data-o") ? el.getAttribute("data-o") : shown;
    var upper = shown.charAt(0) !== shown.charAt(0).toLowerCase();
    var out = [original];
    list(el.getAttribute("data-r")).forEach(function (r) { out.push(upper ? capital(r) : r); });
    // A light tone (早上 zǎoshang); by word, not for a word's first syllable.
    if (!toneless && !(u.span && u.span === rt(u.ruby).querySelector("span"))) {
      var l = light(original);
      if (out.indexOf(l) < 0) out.push(l);
    }
    return out.filter(function (r, i) { return out.indexOf(r) === i; });
  }
  function show(u, reading) {
    var el = holder(u), text = u.span || rt(u.ruby);
    if (!el.hasAttribute("data-o")) el.setAttribute("data-o", shownOf(u));
    text.textContent = reading;
    var tone = "t" + toneOf(reading);
    Array.from(el.classList).forEach(function (c) { if (/^t[1-5]$/.test(c)) el.classList.remove(c); });
    el.classList.add(tone);
    el.classList.toggle("c", reading !== el.getAttribute("data-o")); // underlined: the reader's own
  }

  // The word a character sits in, as [from, to) of its block's characters.
  function wordOf(s, at) {
    var u = s.units[at];
    if (byWord(u.ruby)) {
      var from = at;
      while (from > 0 && s.units[from - 1] && s.units[from - 1].ruby === u.ruby) --from;
      var to = at;
      while (to < s.units.length && s.units[to] && s.units[to].ruby === u.ruby) ++to;
      return [from, to];
    }
    for (var j = at; j >= 0 && j > at - 100; --j) {
      var w = s.units[j] && +(s.units[j].ruby.getAttribute("data-w") || 0);
      if (w) return j + w > at ? [j, j + w] : [at, at + 1];
      if (!s.units[j]) break;
    }
    return [at, at + 1];
  }
  // Where a correction stands: its word, the characters around it, and
  // which of the word's characters it changes.
  function placeOf(block, at) {
    var s = scanOf(block), w = wordOf(s, at);
    var from = Math.max(0, w[0] - CONTEXT), to = Math.min(s.chars.length, w[1] + CONTEXT);
    return {
      before: s.chars.slice(from, w[0]).join(""), word: s.chars.slice(w[0], w[1]).join(""),
      after: s.chars.slice(w[1], to).join(""), start: from === 0, end: to === s.chars.length,
      offset: at - w[0]
    };
  }
  // The characters a place stands at now, or -1.
  function find(place) {
    var want = Array.from(place.before + place.word + place.after), before = Array.from(place.before).length;
    for (var b = 0; b < blocks.length; ++b) {
      var s = scanOf(blocks[b]);
      for (var i = 0; i + want.length <= s.chars.length; ++i) {
        if ((place.start && i !== 0) || (place.end && i + want.length !== s.chars.length)) continue;
        var k = 0;
        while (k < want.length && s.chars[i + k] === want[k]) ++k;
        if (k === want.length) {
          var at = i + before + place.offset, u = s.units[at];
          var w = u && wordOf(s, at);
          if (u && w[0] === i + before && w[1] - w[0] === Array.from(place.word).length) return { block: blocks[b], at: at };
        }
      }
    }
    return null;
  }

  function save() {
    try {
      localStorage.setItem(storageKey, JSON.stringify(corrections.map(function (c) {
        return { place: c.place, reading: c.reading };
      })));
    } catch (x) {}
  }
  function entry(c) {
    // The corrected word with its syllables; a character alone with a
    // neighbour read beside it, so that the entry is not every 长's.
    var s = scanOf(c.block), w = wordOf(s, c.at);
    if (w[1] - w[0] === 1) {
      if (s.units[w[1]]) w = [w[0], w[1] + 1];
      else if (w[0] > 0 && s.units[w[0] - 1]) w = [w[0] - 1, w[1]];
    }
    var syllables = [];
    for (var k = w[0]; k < w[1]; ++k) syllables.push(shownOf(s.units[k]).toLowerCase());
    return s.chars.slice(w[0], w[1]).join("") + " " + syllables.join(" ");
  }
  function say(text) {
    var status = controls.querySelector(".status");
    status.textContent = text;
    status.hidden = !text;
  }
  function refresh() {
    save();
    if (!corrections.length && !dropped) {
      if (controls) controls.hidden = true;
      if (link) link.hidden = true;
      return;
    }
    if (!controls) {
      controls = document.createElement("div");
      controls.className = "controls corrections";
      var status = document.createElement("span");
      status.className = "status";
      status.setAttribute("role", "status");
      controls.appendChild(status);
      if (writable) {
        link = document.createElement("a");
        link.download = "words.txt";
        link.textContent = hant ? "下載詞表 " : "下载词表 ";
        var en = document.createElement("span");
        en.lang = "en";
        en.textContent = "(words file for lumetra-pinyin --words)";
        link.appendChild(en);
        controls.appendChild(link);
      }
      var clear = document.createElement("button");
      clear.type = "button";
      clear.className = "clear";
      clear.textContent = hant ? "清除更正" : "清除更正";
      clear.addEventListener("click", function () {
        corrections.slice().forEach(function (c) { undo(c); });
        dropped = 0;
        refresh();
      });
      controls.appendChild(clear);
      main.parentNode.insertBefore(controls, main);
    }
    controls.hidden = false;
    controls.querySelector(".clear").hidden = !corrections.length;
    say(dropped ? (hant ? dropped + " 處更正找不到原處（文字已改），已捨棄。"
                        : dropped + " 处更正找不到原处（文字已改），已舍弃。") : "");
    if (link) {
      var lines = [];
      corrections.forEach(function (c) { var e = entry(c); if (lines.indexOf(e) < 0) lines.push(e); });
      if (link.href) URL.revokeObjectURL(link.href);
      link.hidden = !lines.length;
      link.href = URL.createObjectURL(new Blob(["# lumetra-pinyin --words\n" + lines.join("\n") + "\n"],
                                               { type: "text/plain;charset=utf-8" }));
    }
  }

  function unitAt(block, at) { return scanOf(block).units[at]; }
  function correctionOf(u) {
    for (var i = 0; i < corrections.length; ++i) {
      var c = corrections[i], v = unitAt(c.block, c.at);
      if (v.ruby === u.ruby && v.span === u.span) return c;
    }
    return null;
  }
  function undo(c) {
    var u = unitAt(c.block, c.at);
    show(u, holder(u).getAttribute("data-o"));
    corrections.splice(corrections.indexOf(c), 1);
  }
  function choose(u, block, at, reading) {
    var c = correctionOf(u);
    if (c) undo(c);
    if (reading !== shownOf(u)) {
      show(u, reading);
      corrections.push({ block: block, at: at, reading: reading, place: placeOf(block, at) });
    }
    refresh();
  }

  // The units a ruby holds that have choices, with where they stand.
  function unitsOf(r) {
    var block = r.closest("main > div"), s = scanOf(block), out = [];
    s.units.forEach(function (u, at) {
      if (u && u.ruby === r && (u.span ? u.span.hasAttribute("data-r") || !toneless : true)) out.push({ u: u, at: at });
    });
    return { block: block, units: out };
  }

  function close(focus) {
    if (!menu) return;
    var r = menu.owner;
    menu.parentNode.removeChild(menu);
    menu = null;
    r.setAttribute("aria-expanded", "false");
    if (focus) r.focus();
  }
  function open(r) {
    close(false);
    var found = unitsOf(r);
    menu = document.createElement("div");
    menu.className = "menu";
    menu.setAttribute("role", "menu");
    menu.setAttribute("aria-label", hant ? "讀音" : "读音");
    menu.owner = r;
    function item(text, act) {
      var b = document.createElement("button");
      b.type = "button";
      b.tabIndex = -1;
      b.setAttribute("role", "menuitem");
      b.textContent = text;
      b.addEventListener("click", function (e) { e.stopPropagation(); act(); close(true); });
      menu.appendChild(b);
    }
    found.units.forEach(function (x) {
      var shown = shownOf(x.u);
      choices(x.u).forEach(function (reading) {
        if (!x.u.span) { item(reading, function () { choose(x.u, found.block, x.at, reading); }); return; }
        // By word: the word as it would be written with this syllable.
        var written = Array.from(rt(r).childNodes, function (n) {
          return n === x.u.span ? reading : n.textContent;
        }).join("");
        if (reading !== shown || found.units.length === 1) item(written, function () { choose(x.u, found.block, x.at, reading); });
      });
    });
    found.units.forEach(function (x) {
      var c = correctionOf(x.u);
      if (c) item((hant ? "還原 " : "还原 ") + holder(x.u).getAttribute("data-o"), function () { undo(c); refresh(); });
    });
    if (!menu.firstChild) { menu = null; return; }
    var box = r.getBoundingClientRect();
    menu.style.left = (box.left + window.scrollX) + "px";
    menu.style.top = (box.bottom + window.scrollY) + "px";
    document.body.appendChild(menu);
    r.setAttribute("aria-expanded", "true");
    menu.firstChild.tabIndex = 0;
    menu.firstChild.focus();
    menu.addEventListener("keydown", function (e) {
      var items = Array.from(menu.children), i = items.indexOf(document.activeElement), next = -1;
      if (e.key === "ArrowDown" || e.key === "ArrowRight") next = (i + 1) % items.length;
      else if (e.key === "ArrowUp" || e.key === "ArrowLeft") next = (i - 1 + items.length) % items.length;
      else if (e.key === "Home") next = 0;
      else if (e.key === "End") next = items.length - 1;
      else if (e.key === "Escape" || e.key === "Tab") { e.preventDefault(); e.stopPropagation(); close(true); return; }
      if (next >= 0) {
        e.preventDefault();
        items.forEach(function (b, k) { b.tabIndex = k === next ? 0 : -1; });
        items[next].focus();
      }
    });
  }

  // Stored corrections back where their words still stand.
  var stored = [];
  try { stored = JSON.parse(localStorage.getItem(storageKey) || "[]"); } catch (e) { stored = []; }
  if (!Array.isArray(stored)) stored = [];
  stored.forEach(function (c) {
    var where = c && c.place && typeof c.reading === "string" && find(c.place);
    var u = where && unitAt(where.block, where.at);
    if (!u || choices(u).indexOf(c.reading) < 0) { ++dropped; return; }
    if (correctionOf(u)) return;
    show(u, c.reading);
    corrections.push({ block: where.block, at: where.at, reading: c.reading, place: c.place });
  });
  if (stored.length) refresh();

  Array.prototype.forEach.call(main.querySelectorAll("ruby[data-r], ruby.w.p"), function (r) {
    r.tabIndex = 0;
    r.setAttribute("role", "button");
    r.setAttribute("aria-haspopup", "menu");
  });
  main.addEventListener("click", function (e) {
    var r = e.target.closest("ruby[role=button]");
    if (r) { e.stopPropagation(); open(r); }
  });
  main.addEventListener("keydown", function (e) {
    var r = e.target.closest && e.target.closest("ruby[role=button]");
    if (r && (e.key === "Enter" || e.key === " ")) { e.preventDefault(); open(r); }
  });
  document.addEventListener("keydown", function (e) { if (e.key === "Escape") close(true); });
  document.addEventListener("click", function (e) { if (menu && !menu.contains(e.target)) close(false); });
})();
