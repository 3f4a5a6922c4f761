// Demo page of the vbx460 client. Settings may come from the address:
// index.html?transport=jsonp&host=127.0.0.1&ws=1234&ajax=3001 (connect=0 waits for the button).
(function () {
  'use strict';
  const $ = (sel, root = document) => root.querySelector(sel);
  const params = new URLSearchParams(location.search);
  const form = $('#connect-form');
  for (const name of ['transport', 'host', 'ws', 'ajax']) {
    if (params.has(name)) form.elements[name].value = params.get(name);
  }

  let box = null;

  function setState(state, detail) {
    const badge = $('#state');
    badge.dataset.state = state;
    badge.textContent = detail || state;
    $('#transport').textContent = box ? `over ${box.transport}` : '';
  }

  function log(text, kind) {
    const li = document.createElement('li');
    li.textContent = `${new Date().toLocaleTimeString()}  ${text}`;
    if (kind) li.className = kind;
    const list = $('#log');
    list.prepend(li);
    while (list.children.length > 300) list.lastElementChild.remove();
  }

  function show(out, text, ok) {
    out.textContent = text;
    out.className = ok === undefined ? 'muted' : ok ? 'ok' : 'bad';
  }

  function showChannel(ev) {
    const card = $(`#ch${ev.ch}`);
    if (!card) return;
    const rows = [
      ['event', ev.e_type],
      ['handle', ev.e_handle],
      ['result', ev.l_result],
      ['data', ev.e_data === '' ? '—' : ev.e_data],
      ['at', new Date().toLocaleTimeString()],
    ];
    const dl = $('dl', card);
    dl.replaceChildren(...rows.flatMap(([k, v]) => {
      const dt = document.createElement('dt');
      const dd = document.createElement('dd');
      dt.textContent = k;
      dd.textContent = String(v);
      return [dt, dd];
    }));
    card.dataset.eType = ev.e_type;
    card.dataset.eData = ev.e_data;
    card.classList.remove('fresh');
    void card.offsetWidth; // restart the highlight
    card.classList.add('fresh');
  }

  for (const card of document.querySelectorAll('.channel')) {
    $('dl', card).innerHTML = '<dd class="empty">no event yet</dd>';
  }

  // Runs an action; reports its outcome in `out` and the log.
  async function run(out, label, action) {
    if (!box) {
      show(out, 'not connected', false);
      return undefined;
    }
    show(out, '…');
    try {
      const value = await action();
      const text = typeof value === 'object' ? JSON.stringify(value) : String(value);
      show(out, `${label}: ${text}`, true);
      log(`${label} → ${text}`, 'note');
      return value;
    } catch (err) {
      show(out, `${label}: ${err.message}`, false);
      log(`${label} failed: ${err.message}`, 'error');
      return undefined;
    }
  }

  async function connectNow() {
    if (box) box.close();
    box = null;
    const f = form.elements;
    const options = {
      transport: f.transport.value,
      host: f.host.value.trim() || '127.0.0.1',
      wsPort: Number(f.ws.value) || 1234,
      ajaxPort: Number(f.ajax.value) || 3001,
    };
    if (params.has('poll')) options.pollTimeout = Number(params.get('poll'));
    setState('connecting');
    try {
      const client = await Vbx460.connect(options);
      box = client;
      client.on('state', (s) => {
        if (box === client) setState(s);
        log(`connection ${s}`, 'note');
      });
      client.on('event', (ev) => {
        const upload = ev.e_type === Vbx460.EVENT_UPLOAD_OK || ev.e_type === Vbx460.EVENT_UPLOAD_FAILED;
        log(`ch ${ev.ch}  e_type ${ev.e_type}  handle ${ev.e_handle}  result ${ev.l_result}  ${ev.e_data}`,
            upload ? 'upload' : undefined);
        if (!upload) showChannel(ev); // upload outcomes are no channel's state
      });
      client.on('error', (err) => log(err.message, 'error'));
      setState(client.state);
      log(`connected over ${client.transport}`, 'note');
    } catch (err) {
      setState('closed', 'not connected');
      log(err.message, 'error');
    }
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    connectNow();
  });
  $('#disconnect').addEventListener('click', () => {
    if (box) box.close();
    box = null;
    setState('closed', 'disconnected');
  });
  $('#reclaim').addEventListener('click', () => {
    if (box) box.reclaim().then(() => log('events reclaimed', 'note'), (e) => log(e.message, 'error'));
  });

  $('#open').addEventListener('click', () =>
    run($('#device-result'), 'open', () => box.openDevice(Number($('#open-a').value), Number($('#open-b').value))));
  $('#close').addEventListener('click', () =>
    run($('#device-result'), 'close', () => box.closeDevice(Number($('#open-a').value), Number($('#open-b').value))));

  $('#play-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const f = e.target.elements;
    run($('output', e.target), 'play', () => box.playFile(Number(f.a.value), Number(f.b.value), 0, 0, f.e.value));
  });

  $('#record-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const f = e.target.elements;
    run($('output', e.target), 'record start', () => box.recordFile(Number(f.a.value), 1, 0, 0, f.e.value));
    $('#upload-form').elements.path.value = f.e.value;
  });
  $('#record-stop').addEventListener('click', () => {
    const f = $('#record-form').elements;
    run($('#record-form output'), 'record stop', () => box.recordFile(Number(f.a.value), Number(f.stop.value)));
  });

  $('#upload-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const f = e.target.elements;
    const out = $('#upload-result');
    run(out, 'upload', async () => {
      const outcome = f.act.value === 'ZHT_Remote' ? await box.remote(f.url.value, f.path.value)
                                                     : await box.uploadFile(f.url.value, f.path.value);
      return `#${outcome.uploadId} confirmed: ${outcome.answer}`;
    });
  });

  $('#raw-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    const f = e.target.elements;
    const out = $('#raw-reply');
    let para;
    try {
      para = JSON.parse(f.para.value || '{}');
    } catch (err) {
      out.textContent = `para is not JSON: ${err.message}`;
      return;
    }
    if (!box) {
      out.textContent = 'not connected';
      return;
    }
    try {
      out.textContent = JSON.stringify(await box.call(f.act.value.trim(), para));
    } catch (err) {
      out.textContent = `${err.code}: ${err.message}`;
    }
  });

  $('#clear-log').addEventListener('click', () => $('#log').replaceChildren());

  if (params.get('connect') !== '0') connectNow();
})();
