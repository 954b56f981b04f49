// The web panel: built from /layout.json (the same layout table as the
// window), driven and kept live over the JSON-RPC WebSocket at /api/ws.
// The token comes in the address's fragment (#token=...), which browsers
// never send to a server; the page keeps it for this tab's session only.
'use strict';

(() => {
  const statusBar = document.getElementById('status');
  const stage = document.getElementById('stage');
  const panel = document.getElementById('panel');
  const portReadout = document.getElementById('port-readout');
  const cueReadout = document.getElementById('cue-readout');

  const views = new Map();  // Element name -> { item, node, kind, pendingTypes, serverText }
  const pending = new Map();  // Call id -> { resolve, reject }
  let socket = null;
  let nextId = 1;
  let retryDelay = 500;
  let layoutSize = { width: 1016, height: 734 };
  let ended = false;  // A fatal error ended the program: no reconnecting.

  // What tests and curious operators can read: the last port writes, cues
  // and arrivals; and the API itself, over this page's WebSocket
  // (stepperPanel.call('moveTo', { axis: 'tilt', degrees: 30 }) in the console).
  const record = { portWrites: [], cues: [], moved: [], jogEnds: [], notifications: 0, call: (method, params) => call(method, params) };
  window.stepperPanel = record;

  const token = readToken();

  function readToken() {
    const match = /(?:^#|&)token=([^&]*)/.exec(location.hash);
    if (match) {
      const value = decodeURIComponent(match[1]);
      sessionStorage.setItem('stepper-panel-token', value);
      // Out of the address bar, bookmarks and screenshots.
      history.replaceState(null, '', location.pathname + location.search);
      return value;
    }
    return sessionStorage.getItem('stepper-panel-token') || '';
  }

  function setStatus(kind, text) {
    statusBar.className = 'status ' + kind;
    statusBar.textContent = text;
    document.body.dataset.connection = kind;
    panel.classList.toggle('offline', kind !== 'connected');
  }

  function setBox(node, box) {
    node.style.left = box.x + 'px';
    node.style.top = box.y + 'px';
    node.style.width = box.w + 'px';
    node.style.height = box.h + 'px';
  }

  function place(node, item) {
    node.classList.add('item');
    setBox(node, item);
    node.style.font = (item.font.bold ? 'bold ' : '') + item.font.px + 'px ' +
      (item.font.family === 'serif' ? '"Liberation Serif", serif' : '"Liberation Sans", sans-serif');
    node.dataset.name = item.name;
    if (item.tip) node.title = item.tip;
  }

  function makeNode(item, drawing) {
    let node;
    switch (item.kind) {
      case 'field':
        node = document.createElement('input');
        node.type = 'text';
        node.className = 'field' + (item.noBorder ? ' borderless' : '');
        node.value = item.text;
        node.readOnly = true;
        node.maxLength = 256;
        node.spellcheck = false;
        node.autocomplete = 'off';
        node.style.background = item.back;
        node.style.color = item.fore;
        break;
      case 'button':
        node = document.createElement('button');
        node.type = 'button';
        node.className = 'button';
        node.textContent = item.text;
        node.style.background = item.back;
        node.style.lineHeight = drawing.lineHeight(item.font);
        break;
      case 'caption':
        node = document.createElement('div');
        node.className = 'caption' + (item.border ? ' border' : '');
        node.setAttribute('aria-label', item.text);
        node.style.color = item.fore;
        if (!item.transparent) node.style.background = item.back;
        break;
      case 'frame':
        node = document.createElement('div');
        node.className = 'frame';
        node.setAttribute('aria-label', item.text);
        break;
      case 'lamp':
      case 'outline': {
        node = document.createElement('div');
        node.className = 'shape' + (item.shape === 'circle' || item.shape === 'oval' ? ' round' : '');
        if (item.kind === 'lamp') node.style.background = item.back;
        break;
      }
      case 'picture':
        node = document.createElement('img');
        node.className = 'picture' + (item.naturalSize ? ' natural' : '');
        node.src = item.picture;
        node.alt = item.name;
        node.draggable = false;
        break;
      default:
        node = document.createElement('div');
    }
    place(node, item);
    if (item.kind === 'caption') setBox(node, drawing.caption(node, item));
    if (item.kind === 'frame') drawing.frame(node, item);
    if (item.kind === 'lamp' || item.kind === 'outline') {
      // The window draws a circle as the largest one centred in the box.
      if (item.shape === 'circle') {
        const side = Math.min(item.w, item.h);
        node.style.left = item.x + (item.w - side) / 2 + 'px';
        node.style.top = item.y + (item.h - side) / 2 + 'px';
        node.style.width = node.style.height = side + 'px';
      }
    }
    return node;
  }

  function build(layout) {
    layoutSize = { width: layout.width, height: layout.height };
    document.title = layout.caption;
    panel.style.width = layout.width + 'px';
    panel.style.height = layout.height + 'px';
    panel.style.background = layout.background;
    panel.style.setProperty('--face', layout.background);
    const drawing = ClassicDrawing.create(layout);
    let firstAbove = null;  // The lowest field, button or frame: the outlines go under it.
    for (const item of layout.items) {
      const parent = item.frame && views.has(item.frame) ? views.get(item.frame).node : panel;
      const node = makeNode(item, drawing);
      parent.append(node);
      if (!item.frame && !firstAbove && ['field', 'button', 'frame'].includes(item.kind)) firstAbove = node;
      views.set(item.name, { item, node, kind: null, pendingTypes: 0, serverText: null });
    }
    drawing.outlines(panel, firstAbove);
    drawing.settle();
    layout.focusOrder.forEach((name, index) => {
      const view = views.get(name);
      if (view) view.node.tabIndex = index + 1;
    });
    fit();
  }

  // The whole panel on a phone's width; never larger than the window.
  function fit() {
    const scale = Math.min(1, document.documentElement.clientWidth / layoutSize.width);
    panel.style.transform = 'scale(' + scale + ')';
    stage.style.height = Math.ceil(layoutSize.height * scale) + 'px';
  }

  // Makes an element live once the controller says what it is.
  function bind(view, kind) {
    if (view.kind) return;
    view.kind = kind;
    const name = view.item.name;
    if (kind === 'button' || (kind === 'picture' && view.item.kind === 'picture')) {
      if (kind === 'picture') view.node.classList.add('clickable');
      const held = view.item.jog ? holdToJog(view.node, name, view.item.jog) : null;
      view.node.addEventListener('click', () => {
        if (held && held.tookClick()) return;
        call('click', { name }).catch(showRefusal);
      });
    } else if (kind === 'field') {
      view.node.readOnly = false;
      view.node.addEventListener('input', () => {
        view.pendingTypes++;
        call('type', { name, text: view.node.value })
          .catch(showRefusal)
          .finally(() => {
            // Echoes of older keystrokes are held back while typing goes on;
            // then the controller's text is the truth.
            if (--view.pendingTypes === 0 && view.serverText !== null && view.node.value !== view.serverText)
              view.node.value = view.serverText;
          });
      });
      // Enter presses the field's button, as in the window.
      if (view.item.enter)
        view.node.addEventListener('keydown', (event) => {
          if (event.key === 'Enter') call('click', { name: view.item.enter }).catch(showRefusal);
        });
    }
  }

  // Hold-to-jog on an arrow: a press longer than kHoldMs jogs its axis,
  // renewing a short lease while held, and ends the jog on release, when the
  // pointer is lost or the page is hidden (the lease ends it anyway if the
  // link drops). A shorter press is the arrow's click, one step, as ever.
  const kHoldMs = 300, kRenewMs = 200, kLeaseMs = 500, kJogSpeed = 1e4;  // Cut to the mount's top speed.
  function holdToJog(node, name, jog) {
    let holdTimer = null, renewTimer = null, jogging = false, pressed = false, swallowClick = false;
    const send = (speed) => call('jog', { axis: jog.axis, speed, lease: kLeaseMs }).catch(showRefusal);
    const release = () => {
      clearTimeout(holdTimer);
      clearInterval(renewTimer);
      holdTimer = renewTimer = null;
      if (jogging) send(0);
      const wasJog = jogging;
      jogging = pressed = false;
      return wasJog;
    };
    node.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      node.setPointerCapture(event.pointerId);
      pressed = true;
      holdTimer = setTimeout(() => {
        jogging = true;
        send(jog.direction * kJogSpeed);
        renewTimer = setInterval(() => send(jog.direction * kJogSpeed), kRenewMs);
      }, kHoldMs);
    });
    // A jog's release makes no click; a short press clicks as before.
    node.addEventListener('pointerup', () => { if (pressed) swallowClick = release(); });
    for (const type of ['pointercancel', 'lostpointercapture']) node.addEventListener(type, release);
    node.addEventListener('contextmenu', (event) => event.preventDefault());  // No long-press menu.
    document.addEventListener('visibilitychange', () => { if (document.hidden) release(); });
    window.addEventListener('blur', release);
    return {
      tookClick: () => {
        const took = swallowClick;
        swallowClick = false;
        return took;
      },
      release,
    };
  }

  function apply(element) {
    const view = views.get(element.name);
    if (!view) return;
    bind(view, element.kind);
    if (element.kind === 'field') {
      view.serverText = element.text;
      if (view.pendingTypes === 0 && view.node.value !== element.text) view.node.value = element.text;
      view.node.style.background = element.color;
    } else if (element.kind === 'button') {
      if (view.node.textContent !== element.caption) view.node.textContent = element.caption;
      view.node.style.background = element.color;
    } else if (element.kind === 'lamp') {
      view.node.style.background = element.color;
    }
  }

  function showRefusal(error) {
    if (error && error.code !== undefined && !ended) {
      statusBar.textContent = 'Refused: ' + error.message;
      setTimeout(() => { if (document.body.dataset.connection === 'connected') setStatus('connected', 'Connected'); }, 3000);
    }
  }

  function call(method, params) {
    return new Promise((resolve, reject) => {
      if (!socket || socket.readyState !== WebSocket.OPEN) {
        reject(new Error('not connected'));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      socket.send(JSON.stringify({ jsonrpc: '2.0', method, params: params || {}, id }));
    });
  }

  function notified(message) {
    const params = message.params || {};
    record.notifications++;
    switch (message.method) {
      case 'changed': apply(params); break;
      case 'port':
        record.portWrites.push({ time_us: params.time_us, lines: params.lines });
        if (record.portWrites.length > 2000) record.portWrites.splice(0, 1000);
        portReadout.textContent = 'port: ' + params.lines.toString(2).padStart(8, '0') + ' (' + params.lines + ')';
        break;
      case 'cue':
        record.cues.push({ player: params.player, file: params.file });
        if (record.cues.length > 200) record.cues.splice(0, 100);
        cueReadout.textContent = 'sound: ' + params.file;
        break;
      case 'jogEnded':
        record.jogEnds.push({ axis: params.axis, client: params.client, reason: params.reason });
        if (record.jogEnds.length > 200) record.jogEnds.splice(0, 100);
        break;
      case 'moved':
        record.moved.push({ axis: params.axis, name: params.name, steps: params.steps, degrees: params.degrees });
        if (record.moved.length > 200) record.moved.splice(0, 100);
        break;
      case 'fatal':
        ended = true;
        setStatus('fatal', 'Run-time error ' + params.number + ': ' + params.message + ' — the program has ended.');
        break;
      default: break;
    }
  }

  function received(event) {
    let message;
    try { message = JSON.parse(event.data); } catch (e) { return; }
    for (const one of Array.isArray(message) ? message : [message]) {
      if (one.method) { notified(one); continue; }
      const waiter = pending.get(one.id);
      if (!waiter) continue;
      pending.delete(one.id);
      if (one.error) waiter.reject(one.error); else waiter.resolve(one.result);
    }
  }

  function notAuthorized() {
    setStatus('unauthorized',
      'Not authorized: this page needs the token. Open the address stepper-panel printed when it started ' +
      '(http://…/#token=…).');
  }

  function connect() {
    if (ended) return;
    setStatus('connecting', 'Connecting…');
    const ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/api/ws');
    socket = ws;
    let refused = false;
    ws.onmessage = received;
    ws.onopen = async () => {
      try {
        await call('auth', { token });
        await call('subscribe');
        for (const element of await call('panel')) apply(element);
        retryDelay = 500;
        setStatus('connected', 'Connected');
      } catch (error) {
        if (error && error.code === -32001) refused = true;
      }
    };
    ws.onclose = (event) => {
      for (const waiter of pending.values()) waiter.reject(new Error('connection lost'));
      pending.clear();
      if (socket !== ws) return;
      if (ended) return;
      if (refused || event.code === 4401) { notAuthorized(); return; }
      const seconds = Math.round(retryDelay / 100) / 10;
      setStatus('lost', 'Connection lost — reconnecting in ' + seconds + ' s…');
      setTimeout(connect, retryDelay);
      retryDelay = Math.min(retryDelay * 2, 8000);
    };
  }

  window.addEventListener('resize', fit);
  fetch('layout.json')
    .then((response) => response.json())
    .then((layout) => {
      build(layout);
      if (!token) notAuthorized(); else connect();
    })
    .catch(() => setStatus('lost', 'Cannot load the panel layout; reload the page.'));
})();
