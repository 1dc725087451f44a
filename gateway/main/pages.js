'use strict';
// The stand-in's pages. Every page reports what it sees back to the gateway as
// POST /local/events/<name> (recorded like any request), because that is the one
// place a test can read a page from: "loaded" with its address, title and
// window.__TREVANI_PROXY__, "refresh" for each chat:refresh, and on the mode page
// "origins", "enter-failed" and "err-text".
//
// Links are 56-px-high full-width blocks stacked from the top of the page in the
// order listed, so a test can click the n-th one at y = 56 * n + 28; the first link
// of the mode and links pages has the keyboard focus, so Return follows it.

const SELECT_HOST = 'select.trevani.invalid';
const DEFAULT_CHOICES = ['chat', 'work'];

function esc(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

const STYLE = `
  body { margin: 0; font: 16px/1.4 "Noto Sans CJK SC", sans-serif; background: #eaebec; color: #222; }
  a.big { display: block; box-sizing: border-box; height: 56px; line-height: 56px; padding: 0 24px;
          font-size: 22px; border-bottom: 1px solid #c8c9ca; background: #fff; color: #1a5fb4;
          text-decoration: none; overflow: hidden; white-space: nowrap; }
  a.big:focus { outline: 3px solid #1a5fb4; outline-offset: -3px; }
  main { padding: 16px 24px; }
  h1 { font-size: 20px; margin: 0 0 8px; }
  .row { margin: 4px 0; font-family: monospace; }
  #err { color: #a51d2d; min-height: 1.4em; white-space: pre-wrap; }`;

// Runs on every page: the reports, the proxy value and the chat:refresh counter.
const COMMON_SCRIPT = `
(function () {
  // keepalive lets a report outlive its page; the engine refuses it past a quota
  // (after some hundreds in quick succession), so a refused one goes again without.
  function report(name, detail) {
    var body = JSON.stringify(detail);
    function send(keepalive) {
      return fetch('/local/events/' + name, { method: 'POST', body: body,
        keepalive: keepalive, credentials: 'same-origin' });
    }
    try {
      send(true).catch(function () { return send(false); }).catch(function () {});
    } catch (e) {}
  }
  window.trevaniStandinReport = report;
  var proxy = window.__TREVANI_PROXY__;
  var proxyEl = document.getElementById('proxy');
  if (proxyEl) proxyEl.textContent = proxy === undefined ? '(unset)' : String(proxy);
  var count = 0;
  window.addEventListener('chat:refresh', function () {
    count += 1;
    var el = document.getElementById('refresh-count');
    if (el) el.textContent = String(count);
    report('refresh', { count: count, page_ms: Date.now(), href: location.href });
  });
  report('loaded', { href: location.href, title: document.title,
    proxy_type: typeof proxy, proxy: typeof proxy === 'string' ? proxy : null });
})();`;

const MODE_HOOKS_SCRIPT = `
(function () {
  var report = window.trevaniStandinReport;
  window.renderEnterpriseOrigins = function (list) {
    var box = document.getElementById('origins');
    while (box.firstChild) box.removeChild(box.firstChild);
    if (Array.isArray(list)) {
      list.forEach(function (item, i) {
        var origin = item && typeof item === 'object' ? item.origin : undefined;
        var el;
        if (typeof origin === 'string') {
          el = document.createElement('a');
          el.className = 'big';
          el.id = 'origin-' + i;
          el.href = origin;
          el.textContent = origin;
        } else {
          el = document.createElement('div');
          el.className = 'row';
          el.textContent = JSON.stringify(item);
        }
        box.appendChild(el);
      });
    }
    report('origins', { value: list === undefined ? null : list, type: typeof list });
  };
  window.trevaniEnterFailed = function (msg) {
    document.getElementById('err').textContent = msg;
    report('enter-failed', { message: msg, type: typeof msg });
  };
})();`;

// Reports what lands in the err element, also when the shell writes it directly
// (a page without the hooks).
const ERR_WATCH_SCRIPT = `
(function () {
  var el = document.getElementById('err');
  new MutationObserver(function () {
    window.trevaniStandinReport('err-text', { text: el.textContent });
  }).observe(el, { childList: true, characterData: true, subtree: true });
})();`;

function focus_first(id) {
  return `document.getElementById(${JSON.stringify(id)}).focus();`;
}

function link(l) {
  const target = l.target ? ` target="${esc(l.target)}"` : '';
  const label = l.label ?? `${l.id}: ${l.href}${l.target ? ` (${l.target})` : ''}`;
  return `<a class="big" id="${esc(l.id)}" href="${esc(l.href)}"${target}>${esc(label)}</a>`;
}

function page({ title, top = '', body = '', scripts = [] }) {
  return `<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>${esc(title)}</title>
<meta name="viewport" content="width=device-width">
<style>${STYLE}</style></head>
<body>${top}
<main>${body}
<div class="row">refresh: <span id="refresh-count">0</span></div>
<div class="row">proxy: <span id="proxy"></span></div>
</main>
<script>${COMMON_SCRIPT}</script>
${scripts.map((s) => `<script>${s}</script>`).join('\n')}
</body></html>`;
}

function choice_links(scenario) {
  const names = Array.isArray(scenario.choices) ? scenario.choices.map(String) : DEFAULT_CHOICES;
  const links = names.map((name) => ({
    id: `choice-${name}`,
    href: `https://${SELECT_HOST}/start?app=${encodeURIComponent(name)}`,
    label: name,
  }));
  return links.concat(extra_links(scenario.mode_links));
}

function extra_links(list) {
  if (!Array.isArray(list)) return [];
  return list.filter((l) => l && typeof l.id === 'string' && typeof l.href === 'string');
}

function mode_page(title, scenario) {
  const links = choice_links(scenario);
  const scripts = [];
  if (scenario.mode_page_hooks !== false) scripts.push(MODE_HOOKS_SCRIPT);
  scripts.push(ERR_WATCH_SCRIPT);
  if (links.length) scripts.push(focus_first(links[0].id));
  return page({
    title,
    top: links.map(link).join('\n'),
    body: '<h1>选择应用</h1><div id="origins"></div><div id="err"></div>',
    scripts,
  });
}

const LINKS = [
  { id: 'blank-https', href: 'https://example.test/blank', target: '_blank' },
  { id: 'blank-mailto', href: 'mailto:someone@example.test', target: '_blank' },
  { id: 'blank-about', href: 'about:blank', target: '_blank' },
  { id: 'file', href: 'file:///etc/hostname' },
  { id: 'mailto', href: 'mailto:someone@example.test' },
  { id: 'upstream', href: 'https://chat.example.test/chat?from=links' },
  { id: 'about', href: 'about:blank' },
];

function links_page(title, scenario) {
  const links = LINKS.concat(extra_links(scenario.links));
  return page({
    title,
    top: links.map(link).join('\n'),
    body: '<h1>Links</h1>',
    scripts: [focus_first(links[0].id)],
  });
}

function plain_page(title, heading, path, query) {
  return page({
    title,
    body: `<h1>${esc(heading)}</h1>
<div class="row">path: <span id="path">${esc(path)}</span></div>
<div class="row">query: <span id="query">${esc(query)}</span></div>`,
  });
}

const TITLES = {
  '/local/mode': 'Trevani Mode',
  '/local/framework': 'Trevani Framework',
  '/local/skills': 'Trevani Skills',
  '/local/models': 'Trevani Models',
  '/local/links': 'Trevani Links',
  '/chat': 'Trevani Chat',
};

/** The page for a GET of path?query; ?title=... overrides the title on any page. */
function render(path, query, scenario) {
  const params = new URLSearchParams(query);
  const title = params.has('title') ? params.get('title') : (TITLES[path] ?? 'Trevani Page');
  if (path === '/local/mode') return mode_page(title, scenario);
  if (path === '/local/links') return links_page(title, scenario);
  const heading = path === '/chat' ? 'Chat' : (TITLES[path] ? TITLES[path].slice(8) : 'Page');
  return plain_page(title, heading, path, query);
}

module.exports = { render, SELECT_HOST };
