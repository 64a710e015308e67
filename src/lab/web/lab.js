/* The lab view's behaviour: fills the page from zelv-lab's JSON and keeps it
 * current from its event stream, without ever reloading the page.
 *
 * Every text a person reads comes from GET /api/texts under these keys
 * (Chinese is the source; the server translates through Qt). A text with %1,
 * %2 gets its values here: the server sends the placeholders as they are.
 *
 *   key                       Chinese                              English
 *   title                     QDV-2 实验室总览                      QDV-2 lab overview
 *   serverTime                服务器时间 %1                         Server time %1
 *   connecting                正在连接…                             Connecting…
 *   live                      实时                                  Live
 *   connectionLost            连接中断，正在重连…                   Connection lost; reconnecting…
 *   storeUnreachable          结果库不可达                          Results store unreachable
 *   stationsHeading           工作站                                Stations
 *   noStations                尚无工作站发布状态                    No station has published its state yet
 *   online                    在线                                  Online
 *   offline                   离线                                  Offline
 *   lastSeen                  最后在线 %1                           Last seen %1
 *   unitName                  单元 %1                               Unit %1
 *   unitAbsent                未接入                                Absent
 *   unitIdle                  空闲                                  Idle
 *   unitRunning               运行中                                Running
 *   progressWarmup            预热 %1/%2                            Warm-up %1/%2
 *   progressTimed             计时 %1/%2                            Timed %1/%2
 *   flowTime                  流出时间                              Flow time
 *   seconds                   %1 s                                  %1 s
 *   operator                  操作员                                Operator
 *   none                      无                                    None
 *   noFigure                  无结果                                No result
 *   resultsHeading            最新结果                              Latest results
 *   filterFrom                起始日期                              From
 *   filterTo                  截止日期                              To
 *   filterTube                粘度管                                Tube
 *   filterSample              样品号                                Sample no.
 *   filterUnit                单元                                  Unit
 *   filterMode                方式                                  Mode
 *   filterFailed              仅不合格                              Failed only
 *   filterReset               清除                                  Clear
 *   any                       全部                                  All
 *   modeSample                样品                                  Sample
 *   modeBlank                 空白                                  Blank
 *   downloadCsv               下载 CSV                              Download CSV
 *   colTime                   时间                                  Time
 *   colStation                工作站                                Station
 *   colUnit                   单元                                  Unit
 *   colMode                   方式                                  Mode
 *   colTube                   粘度管                                Tube
 *   colSample                 样品号                                Sample no.
 *   colResult                 结果                                  Result
 *   colChecks                 检查                                  Checks
 *   colOperator               操作员                                Operator
 *   colReview                 审核状态                              Review
 *   checksPassed              合格                                  Passed
 *   check_repeatability       重复性                                Repeatability
 *   check_relative_viscosity  相对粘度                              Relative viscosity
 *   check_blank_age           空白时效                              Blank age
 *   check_control             质控                                  Control
 *   noRuns                    没有符合条件的结果                    No runs match
 *   loadFailed                读取失败：%1                          Could not load: %1
 *   pendingHeading            待审核                                Waiting for review
 *   noPending                 没有待审核的结果                      Nothing waits for review
 *   review_unreviewed         未审核                                Not reviewed
 *   review_reviewed           已审核                                Reviewed
 *   review_approved           已批准                                Approved
 *   review_rejected           已拒绝                                Rejected
 *   blanksHeading             空白时效                              Blank age
 *   blanksLimit               时限 %1 小时                          limit %1 h
 *   colBlankTime              空白时间                              Blank time
 *   colMeasuredAt             测定时间                              Measured
 *   colAge                    已过                                  Age
 *   hours                     %1 小时                               %1 h
 *   noBlanks                  尚无空白                              No blanks yet
 *   chartsHeading             图表                                  Charts
 *   chartBlank                各管空白时间                          Blank time of each tube
 *   chartResult               产品结果控制图                        Product result control chart
 *   chartByPrefix             样品号前缀                            Sample no. prefix
 *   chartBySample             样品号                                Sample no.
 *   chartResultHint           输入样品号或前缀以显示结果控制图      Enter a sample no. or prefix to chart its results
 *   chartSpread               流出时间离散                          Flow-time spread
 *   chartUnavailable          图表不可用                            Chart unavailable
 *
 * Hooks for the browser tests: window.labPage (the page's state, made once
 * at load), [data-station="HOST PORT"] with data-online, [data-unit="N"] with
 * data-state (absent, idle, running), #runs-body tr[data-run] and its
 * .check.failed[data-check], #store-banner.
 */
'use strict';

(function () {
  const page = {
    loadedAt: Date.now(), // the tests check it survives: the page never reloads
    texts: {},
    lang: 'zh',
    serverOffsetMs: 0, // server clock minus this browser's
    snapshotAt: 0, // the server's time of the stations last shown
    offlineAfterSeconds: 30,
    stations: new Map(), // "HOST PORT" -> station object
    accounts: false,
    storeReachable: true,
    chartVersion: 0,
    chartStamps: false, // whether chart addresses take v= (asked once)
    events: 0, // events received, for a look from the console
  };
  window.labPage = page;

  const $ = (id) => document.getElementById(id);

  // ---- texts ----

  function t(key, ...args) {
    const text = Object.prototype.hasOwnProperty.call(page.texts, key) ? page.texts[key] : key;
    return text.replace(/%(\d)/g, (whole, n) => (n >= 1 && n <= args.length ? String(args[n - 1]) : whole));
  }

  function applyTexts() {
    document.documentElement.lang = page.lang === 'en' ? 'en' : 'zh';
    document.title = t('title');
    for (const el of document.querySelectorAll('[data-text]')) el.textContent = t(el.dataset.text);
  }

  // ---- formatting ----

  const pad = (n) => String(n).padStart(2, '0');

  function parseTime(iso) {
    const ms = Date.parse(iso || '');
    return Number.isNaN(ms) ? null : ms;
  }

  // A UTC time as the browser's local wall clock, "YYYY-MM-DD HH:MM:SS".
  function localTime(iso, withDate = true) {
    const ms = typeof iso === 'number' ? iso : parseTime(iso);
    if (ms === null) return iso || '';
    const d = new Date(ms);
    const time = `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
    return withDate ? `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${time}` : time;
  }

  // Today's runs show their time alone; older ones their date as well.
  function listTime(iso) {
    const ms = parseTime(iso);
    if (ms === null) return iso || '';
    const today = new Date(serverNow());
    const d = new Date(ms);
    const sameDay = d.getFullYear() === today.getFullYear() && d.getMonth() === today.getMonth() &&
      d.getDate() === today.getDate();
    return sameDay ? localTime(ms, false) : localTime(ms).slice(0, 16);
  }

  function figure(value, decimals) {
    return typeof value === 'number' && Number.isFinite(value) ? value.toFixed(decimals) : '';
  }

  // What a run gave: a sample's result, a blank's time (its average flow time).
  function runFigure(run) {
    if (run.mode === 'blank' && typeof run.average === 'number') return t('seconds', figure(run.average, 2));
    return typeof run.result === 'number' ? figure(run.result, 4) : t('noFigure');
  }

  function serverNow() {
    return Date.now() + page.serverOffsetMs;
  }

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  function checkTag(name, failed) {
    const tag = el('span', failed ? 'check failed' : 'check ok', t('check_' + name));
    tag.dataset.check = name;
    return tag;
  }

  // ---- network ----

  async function getJson(url) {
    const response = await fetch(url, { cache: 'no-store', credentials: 'same-origin' });
    if (!response.ok) {
      const message = (await response.text()).trim();
      throw new Error(message || String(response.status));
    }
    return response.json();
  }

  // ---- stations ----

  const stationKey = (s) => `${s.host} ${s.port}`;

  function applyStations(snapshot) {
    const now = parseTime(snapshot.now);
    // An answer to /api/stations may come after a newer snapshot from the stream.
    if (now !== null && now < page.snapshotAt) return;
    if (now !== null) {
      page.snapshotAt = now;
      page.serverOffsetMs = now - Date.now();
    }
    if (typeof snapshot.offlineAfterSeconds === 'number') page.offlineAfterSeconds = snapshot.offlineAfterSeconds;
    if (snapshot.store) applyStore(snapshot.store);
    const seen = new Set();
    for (const station of snapshot.stations || []) {
      seen.add(stationKey(station));
      page.stations.set(stationKey(station), station);
    }
    for (const key of [...page.stations.keys()]) if (!seen.has(key)) page.stations.delete(key);
    renderStations();
  }

  function applyStation(station) {
    page.stations.set(stationKey(station), station);
    renderStations();
  }

  function renderStations() {
    const box = $('stations');
    const keys = [...page.stations.keys()].sort();
    const existing = new Map([...box.querySelectorAll(':scope > .station')].map((n) => [n.dataset.station, n]));
    for (const [key, node] of existing) if (!page.stations.has(key)) node.remove();
    let previous = null;
    for (const key of keys) {
      let node = existing.get(key);
      if (!node) {
        node = $('station-template').content.firstElementChild.cloneNode(true);
        node.dataset.station = key;
        const units = node.querySelector('.units');
        for (let n = 1; n <= 6; ++n) {
          const unit = $('unit-template').content.firstElementChild.cloneNode(true);
          unit.dataset.unit = String(n);
          units.append(unit);
        }
      }
      // Kept in order, moved only when out of place so nothing flickers.
      const wanted = previous ? previous.nextElementSibling : box.firstElementChild;
      if (wanted !== node) box.insertBefore(node, wanted);
      fillStation(node, page.stations.get(key));
      previous = node;
    }
    $('no-stations').hidden = keys.length > 0;
    updateLiveness();
  }

  function fillStation(node, station) {
    node.querySelector('.station-name').textContent = `${station.host} · ${station.port}`;
    node.querySelector('.station-program').textContent =
      [station.program, station.version].filter(Boolean).join(' ');
    const byNumber = new Map((station.units || []).map((u) => [u.unit, u]));
    for (const tile of node.querySelectorAll('.unit')) {
      fillUnit(tile, byNumber.get(Number(tile.dataset.unit)) || { unit: Number(tile.dataset.unit) });
    }
  }

  function setText(node, selector, text) {
    const target = node.querySelector(selector);
    if (target.textContent !== text) target.textContent = text;
  }

  function fillUnit(tile, unit) {
    const state = !unit.present ? 'absent' : unit.running ? 'running' : 'idle';
    tile.dataset.state = state;
    tile.dataset.phase = unit.running ? unit.phase || '' : '';
    setText(tile, '.unit-name', t('unitName', unit.unit));
    setText(tile, '.unit-state',
      t(state === 'absent' ? 'unitAbsent' : state === 'running' ? 'unitRunning' : 'unitIdle'));
    setText(tile, '.unit-status', unit.present ? unit.statusText || '' : '');
    let progress = '';
    // The run under way, counted from 1: "预热 1/2" while the first warm-up runs.
    if (unit.running && (unit.phase === 'warmup' || unit.phase === 'timed')) {
      const current = Math.min(unit.runDone + 1, Math.max(unit.runTotal, 1));
      progress = t(unit.phase === 'warmup' ? 'progressWarmup' : 'progressTimed', current, unit.runTotal);
    }
    setText(tile, '.unit-progress', progress);
    setText(tile, '.unit-flow-label', t('flowTime'));
    setText(tile, '.unit-flow',
      typeof unit.lastFlowTime === 'number' ? t('seconds', figure(unit.lastFlowTime, 2)) : t('none'));
    setText(tile, '.unit-operator-label', t('operator'));
    setText(tile, '.unit-operator', unit.operator || t('none'));
    fillLastResult(tile.querySelector('.unit-result'), unit.lastResult);
  }

  function fillLastResult(box, result) {
    const key = result ? JSON.stringify(result) : '';
    if (box.dataset.key === key && box.dataset.lang === page.lang) return;
    box.dataset.key = key;
    box.dataset.lang = page.lang;
    box.replaceChildren();
    box.classList.toggle('has-failed', !!(result && (result.failed_checks || []).length));
    if (!result) return;
    box.dataset.run = result.run_id || '';
    const line = el('div', 'result-line');
    line.append(el('span', 'result-mode', t(result.mode === 'blank' ? 'modeBlank' : 'modeSample')));
    line.append(el('span', 'result-tube', result.tube));
    if (result.mode !== 'blank' && result.sample) line.append(el('span', 'result-sample', result.sample));
    line.append(el('span', 'result-figure', runFigure(result)));
    box.append(line);
    const failed = result.failed_checks || [];
    if (failed.length) {
      const checks = el('div', 'result-checks');
      for (const name of failed) checks.append(checkTag(name, true));
      box.append(checks);
    }
    box.title = localTime(result.recorded_at);
  }

  // Whether each station is online, judged every second against the
  // server's clock: a station that stopped sending sends no event either.
  function updateLiveness() {
    const now = serverNow();
    for (const node of $('stations').querySelectorAll(':scope > .station')) {
      const station = page.stations.get(node.dataset.station);
      if (!station) continue;
      const beat = parseTime(station.heartbeatAt);
      const online = beat !== null && now - beat <= page.offlineAfterSeconds * 1000;
      node.dataset.online = String(online);
      node.classList.toggle('offline', !online);
      const label = node.querySelector('.station-state');
      const text = online ? t('online') : `${t('offline')} · ${t('lastSeen', localTime(station.lastSeen || station.heartbeatAt))}`;
      if (label.textContent !== text) label.textContent = text;
    }
    const clock = $('server-clock');
    const clockText = t('serverTime', localTime(now));
    if (clock.textContent !== clockText) clock.textContent = clockText;
  }

  // ---- the store ----

  function applyStore(store) {
    page.storeReachable = !!store.reachable;
    $('store-banner').hidden = page.storeReachable;
    $('store-error').textContent = page.storeReachable ? '' : store.error || '';
    document.body.classList.toggle('store-down', !page.storeReachable);
  }

  // ---- results ----

  // The filters as a query: only those given, as the server refuses empty ones.
  function filterQuery() {
    const form = $('filters');
    const query = new URLSearchParams();
    for (const name of ['from', 'to', 'tube', 'sample', 'unit', 'mode']) {
      const value = form.elements[name].value.trim();
      if (value) query.set(name, value);
    }
    if (form.elements.failed.checked) query.set('failed', '1');
    return query;
  }

  const withQuery = (path, query) => (query.toString() ? `${path}?${query}` : path);

  let runsRequest = 0;
  async function loadRuns() {
    const query = filterQuery();
    $('csv-link').href = withQuery('/api/runs.csv', query);
    const ticket = ++runsRequest;
    try {
      const runs = await getJson(withQuery('/api/runs', query));
      if (ticket !== runsRequest) return; // a newer filter's answer is on its way
      $('filter-error').hidden = true;
      renderRuns(runs);
    } catch (error) {
      if (ticket !== runsRequest) return;
      $('filter-error').textContent = t('loadFailed', error.message);
      $('filter-error').hidden = false;
    }
  }

  function stationCell(run) {
    return [run.host, run.port].filter(Boolean).join(' · ');
  }

  function checksCell(run) {
    const cell = el('td', 'checks');
    const checks = Array.isArray(run.checks) ? run.checks : [];
    const failed = checks.filter((c) => !c.ok);
    for (const check of failed) {
      const tag = checkTag(check.name, true);
      if (check.limit) tag.title = `${check.value ?? ''} / ${check.limit}`;
      cell.append(tag);
    }
    if (checks.length && !failed.length) cell.append(el('span', 'check ok', t('checksPassed')));
    return cell;
  }

  function reviewText(run) {
    return run.review_state ? t('review_' + run.review_state) : '';
  }

  function renderRuns(runs) {
    const body = $('runs-body');
    const rows = runs.map((run) => {
      const row = el('tr');
      row.dataset.run = run.run_id;
      if ((run.checks || []).some((c) => !c.ok)) row.classList.add('has-failed');
      row.append(
        el('td', 'time', listTime(run.recorded_at)),
        el('td', '', stationCell(run)),
        el('td', 'number', run.unit),
        el('td', '', t(run.mode === 'blank' ? 'modeBlank' : 'modeSample')),
        el('td', '', run.tube),
        el('td', '', run.sample),
        el('td', 'number', runFigure(run)),
        checksCell(run),
        el('td', '', run.operator),
        el('td', 'review-col', reviewText(run)));
      row.cells[0].title = localTime(run.recorded_at);
      return row;
    });
    body.replaceChildren(...rows);
    $('no-runs').hidden = runs.length > 0;
  }

  async function loadPending() {
    try {
      const pending = await getJson('/api/pending');
      page.accounts = !!pending.accounts;
      document.body.classList.toggle('no-accounts', !page.accounts);
      $('pending-section').hidden = !page.accounts;
      const rows = (pending.runs || []).map((run) => {
        const row = el('tr');
        row.dataset.run = run.run_id;
        row.append(
          el('td', 'time', listTime(run.recorded_at)),
          el('td', '', `${stationCell(run)} · ${run.unit}`),
          el('td', '', run.mode === 'blank' ? `${t('modeBlank')} ${run.tube}` : run.sample),
          el('td', 'number', runFigure(run)),
          el('td', '', reviewText(run)));
        return row;
      });
      $('pending-body').replaceChildren(...rows);
      $('no-pending').hidden = rows.length > 0;
    } catch (error) {
      // Left as it was; the store banner tells why.
    }
  }

  async function loadBlanks() {
    try {
      const blanks = await getJson('/api/blanks');
      $('blanks-limit').textContent = t('blanksLimit', blanks.limitHours);
      const rows = (blanks.tubes || []).map((tube) => {
        const row = el('tr');
        row.dataset.tube = tube.tube;
        row.dataset.run = tube.run_id || '';
        if (tube.stale) row.classList.add('stale');
        row.append(
          el('td', '', tube.tube),
          el('td', 'number', typeof tube.blank_time === 'number' ? t('seconds', figure(tube.blank_time, 2)) : ''),
          el('td', 'time', listTime(tube.recorded_at)),
          el('td', 'number age', typeof tube.ageHours === 'number' ? t('hours', figure(tube.ageHours, 1)) : ''));
        return row;
      });
      $('blanks-body').replaceChildren(...rows);
      $('no-blanks').hidden = rows.length > 0;
    } catch (error) {
      // Left as it was; the store banner tells why.
    }
  }

  // ---- charts ----

  // The charts follow the list's filters; the result chart needs a sample
  // number or a prefix of one.
  function chartUrls() {
    const query = filterQuery();
    const urls = {
      blank: withQuery('/charts/blank.svg', query),
      spread: withQuery('/charts/spread.svg', query),
      result: null,
    };
    const value = $('chart-result-value').value.trim();
    const resultQuery = new URLSearchParams();
    if (value) resultQuery.set($('chart-result-kind').value, value);
    else if (query.has('sample')) resultQuery.set('sample', query.get('sample'));
    for (const name of ['from', 'to']) if (query.has(name)) resultQuery.set(name, query.get(name));
    if (resultQuery.has('sample') || resultQuery.has('prefix')) urls.result = withQuery('/charts/result.svg', resultQuery);
    return urls;
  }

  // A chart's address for the n-th drawing, drawn at the width its box
  // shows it (so its lettering reads as the server sets it). The browser
  // keeps the images of a page by address and would show the old drawing
  // for the same one, so each drawing gets an address of its own: through
  // v= (which the server ignores) where the server takes it, else through a
  // width a few pixels narrower, in a cycle of 40.
  function stamped(url, version, boxWidth) {
    const full = Math.max(300, Math.min(2000, Math.round(boxWidth) || 900));
    const width = page.chartStamps ? full : full - (version % 40);
    const height = Math.max(200, Math.round(width * 0.55)); // the server takes 200..3000
    const stamp = page.chartStamps ? `&v=${version}` : '';
    return `${url}${url.includes('?') ? '&' : '?'}width=${width}&height=${height}${stamp}`;
  }

  // Whether the chart addresses take v=; asked once, with a HEAD request.
  let chartStampProbe = null;
  function probeChartStamps() {
    if (!chartStampProbe) {
      chartStampProbe = fetch('/charts/spread.svg?v=0', { method: 'HEAD', cache: 'no-store' })
        .then((response) => { page.chartStamps = response.status !== 400; })
        .catch(() => { page.chartStamps = false; });
    }
    return chartStampProbe;
  }

  // Shows a chart; the drawing on screen stays until the new one has loaded.
  function showChart(name, url, version) {
    const img = $('chart-' + name);
    const note = img.parentElement.querySelector('.chart-note');
    if (!url) {
      img.hidden = true;
      img.removeAttribute('src');
      img.dataset.url = '';
      note.textContent = t('chartResultHint');
      note.hidden = false;
      return;
    }
    const fresh = new Image();
    fresh.id = img.id;
    fresh.dataset.chart = name;
    fresh.alt = '';
    fresh.dataset.url = url;
    fresh.dataset.version = String(version);
    const isLatest = () => Number($('chart-' + name).dataset.version || -1) <= version && version === page.chartVersion;
    fresh.addEventListener('load', () => {
      if (!isLatest()) return;
      note.hidden = true;
      fresh.hidden = false;
      $('chart-' + name).replaceWith(fresh);
    });
    fresh.addEventListener('error', () => {
      if (!isLatest()) return;
      const current = $('chart-' + name);
      current.hidden = true;
      current.dataset.version = String(version);
      note.textContent = t('chartUnavailable');
      note.hidden = false;
    });
    fresh.src = stamped(url, version, img.parentElement.clientWidth - 12);
  }

  async function loadCharts() {
    const version = ++page.chartVersion;
    await probeChartStamps();
    if (version !== page.chartVersion) return;
    const urls = chartUrls();
    for (const name of ['blank', 'result', 'spread']) showChart(name, urls[name], version);
  }

  function reloadResults() {
    loadRuns();
    loadPending();
    loadBlanks();
    loadCharts();
  }

  // Several stations finishing at once send a burst of events: one reload
  // for the burst.
  let reloadTimer = null;
  function reloadResultsSoon() {
    if (reloadTimer === null) {
      reloadTimer = setTimeout(() => {
        reloadTimer = null;
        reloadResults();
      }, 300);
    }
  }

  // ---- live updates ----

  function setConnection(state) {
    const node = $('connection');
    node.dataset.state = state;
    node.textContent = t(state === 'live' ? 'live' : state === 'lost' ? 'connectionLost' : 'connecting');
  }

  function parseData(event) {
    try {
      return JSON.parse(event.data);
    } catch (error) {
      return null;
    }
  }

  function listen() {
    const source = new EventSource('/events');
    page.source = source;
    let connectedBefore = false;
    source.addEventListener('open', () => setConnection('live'));
    // The browser reconnects by itself, unless the answer was no stream at
    // all (503 when too many are open): then it is opened again a little later.
    source.addEventListener('error', () => {
      setConnection('lost');
      if (source.readyState === EventSource.CLOSED) setTimeout(listen, 5000);
    });
    const on = (name, handle) =>
      source.addEventListener(name, (event) => {
        ++page.events;
        const data = parseData(event);
        if (data) handle(data);
      });
    on('hello', (data) => {
      setConnection('live');
      if (data.lang && data.lang !== page.lang) loadTexts().then(refreshAll);
      // What changed while the stream was down is fetched again.
      if (connectedBefore) reloadResultsSoon();
      connectedBefore = true;
    });
    on('stations', applyStations);
    on('station', applyStation);
    on('store', (store) => {
      const wasReachable = page.storeReachable;
      applyStore(store);
      if (store.reachable && !wasReachable) reloadResultsSoon();
    });
    on('results', reloadResultsSoon);
  }

  async function loadTexts() {
    try {
      const answer = await getJson('/api/texts');
      page.texts = answer.texts || {};
      page.lang = answer.lang || 'zh';
    } catch (error) {
      page.texts = {};
    }
    applyTexts();
  }

  function refreshAll() {
    renderStations();
    reloadResults();
    setConnection($('connection').dataset.state);
  }

  async function start() {
    await loadTexts();
    setConnection('connecting');
    let filterTimer = null;
    const refilter = () => {
      clearTimeout(filterTimer);
      filterTimer = setTimeout(() => {
        loadRuns();
        loadCharts();
      }, 250);
    };
    $('filters').addEventListener('input', refilter);
    $('filters').addEventListener('change', refilter);
    $('filters').addEventListener('reset', () => setTimeout(refilter, 0));
    $('filters').addEventListener('submit', (event) => {
      event.preventDefault();
      refilter();
    });
    $('chart-result-value').addEventListener('input', refilter);
    $('chart-result-kind').addEventListener('change', refilter);
    listen();
    getJson('/api/stations').then(applyStations).catch(() => {});
    reloadResults();
    setInterval(updateLiveness, 1000);
    document.body.classList.remove('loading');
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
