// The described screen: beside the picture, a document that a screen reader
// reads (hidden from sight, not from it) with what the lesson shows, a
// button for every control of the screen in Tab order, and announcements of
// what happens. The program describes each screen (as JSON, from the words
// of the picture set); this only renders it and gives the lesson, for each
// button, the pointer move and click that the lesson's own button takes. On
// a screen taller than wide the buttons are also a visible bar for fingers.
'use strict';

(function () {
  const page = window.morvanelPage;
  const canvas = document.getElementById('screen');
  if (!page || !canvas) return;
  const kPictureWidth = 640;
  const kPictureHeight = 350;
  // A press is held until the lesson has acted on it, as a hand holds a
  // button for a moment: some of its loops look for a held button, some
  // only begin after a pause. It has acted when it writes a step code other
  // than those its waiting loops write on every pass.
  const kLongestHoldMs = 5000;
  const kPollCodes = new Set([0x0e13, 0x121a, 0x151f, 0x0e17, 0x0a3c, 0x0c49, 0x0c09]);
  const kKeptAnnouncements = 4;

  function make(tag, attributes = {}, text = null) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
    if (text !== null) e.textContent = text;
    return e;
  }

  // What the page leaves to the browser and to these buttons: see page.js.
  const root = make('section', { id: 'described', 'data-page-own': '', 'aria-labelledby': 'described-heading' });
  const heading = make('h1', { id: 'described-heading', class: 'visually-hidden', tabindex: '-1' }, document.title);
  const text = make('div', { class: 'visually-hidden' });
  const itemsHeading = make('h2', { id: 'described-items-heading', class: 'visually-hidden' });
  const items = make('ul', { class: 'visually-hidden', 'aria-labelledby': 'described-items-heading' });
  const controlsHeading = make('h2', { id: 'described-controls-heading', class: 'visually-hidden' });
  const controls = make('div', { class: 'described-controls', role: 'group', 'aria-labelledby': 'described-controls-heading' });
  const live = make('div', { id: 'described-live', class: 'visually-hidden', role: 'status', 'aria-live': 'polite' });
  const ring = make('div', { class: 'focus-ring', 'aria-hidden': 'true' });
  ring.hidden = true;
  root.append(heading, text, itemsHeading, items, controlsHeading, controls, live);
  document.body.append(root, ring);

  let shown = null;        // the description on show
  let controlsKey = '';    // the controls it was built from
  let focusedControl = null;
  let holding = null;      // { button, step, timer }
  const said = [];         // for the page's tests: read only
  const seen = { said, screen: '', controls: [] };

  function fill(list, tag, texts) {
    list.replaceChildren(...texts.filter((t) => t).map((t) => make(tag, {}, t)));
  }

  function say(line) {
    if (!line) return;
    said.push(line);
    live.append(make('p', {}, line));
    while (live.childElementCount > kKeptAnnouncements) live.firstElementChild.remove();
  }

  // The outline on the picture around the focused control.
  function placeRing() {
    if (!focusedControl) {
      ring.hidden = true;
      return;
    }
    const r = canvas.getBoundingClientRect();
    const [x1, y1, x2, y2] = focusedControl.rect;
    const sx = r.width / kPictureWidth, sy = r.height / kPictureHeight;
    const clamp = (v, hi) => Math.max(0, Math.min(hi, v));
    const left = r.left + clamp(x1, kPictureWidth) * sx - 4;
    const top = r.top + clamp(y1, kPictureHeight) * sy - 4;
    ring.style.left = left + 'px';
    ring.style.top = top + 'px';
    ring.style.width = (clamp(x2 + 1, kPictureWidth) - clamp(x1, kPictureWidth)) * sx + 8 + 'px';
    ring.style.height = (clamp(y2 + 1, kPictureHeight) - clamp(y1, kPictureHeight)) * sy + 8 + 'px';
    ring.hidden = false;
  }
  window.addEventListener('resize', placeRing);

  function release() {
    if (!holding) return;
    clearTimeout(holding.timer);
    page.releaseButton(holding.button);
    holding = null;
  }

  function press(control) {
    const [button, x, y] = control.press;
    release();
    if (control.kind === 'place') page.notePlace(control.number);
    page.pressButton(button, x, y);
    holding = { button, timer: setTimeout(release, kLongestHoldMs) };
  }

  function button(control) {
    const b = make('button', { type: 'button', 'data-control': control.id }, control.label);
    b.addEventListener('click', () => press(control));
    b.addEventListener('focus', () => {
      focusedControl = control;
      // The lesson's pointer follows the focus, as the outline does.
      page.movePointer(control.press[1], control.press[2]);
      placeRing();
    });
    b.addEventListener('blur', () => {
      if (focusedControl === control) focusedControl = null;
      placeRing();
    });
    return b;
  }

  function showControls(list) {
    const key = JSON.stringify(list);
    if (key === controlsKey) return;
    controlsKey = key;
    const hadFocus = root.contains(document.activeElement);
    const focusedId = hadFocus && document.activeElement.dataset ? document.activeElement.dataset.control : null;
    focusedControl = null;
    controls.replaceChildren(...list.map(button));
    const again = focusedId ? controls.querySelector('[data-control="' + focusedId + '"]') : null;
    // A control that went with its screen leaves the focus on the new
    // screen's heading, from where Tab reaches its first control.
    if (again) again.focus();
    else if (hadFocus) heading.focus();
    placeRing();
  }

  function update(d) {
    shown = d;
    seen.screen = d.screen;
    seen.controls = d.controls;
    if (d.lang) {
      root.lang = d.lang;
      document.documentElement.lang = d.lang;
    }
    heading.textContent = d.heading || document.title;
    fill(text, 'p', d.paragraphs);
    itemsHeading.textContent = d.items.length ? d.itemsHeading : '';
    itemsHeading.hidden = d.items.length === 0;
    fill(items, 'li', d.items);
    controlsHeading.textContent = d.controlsHeading;
    controlsHeading.hidden = d.controls.length === 0;
    showControls(d.controls);
    d.say.forEach(say);
  }

  function step(code) {
    if (holding && !kPollCodes.has(code)) release();
  }

  function ended() {
    release();
    const words = shown ? shown.ended : '';
    heading.textContent = words || document.title;
    fill(text, 'p', []);
    fill(items, 'li', []);
    itemsHeading.hidden = true;
    controlsHeading.hidden = true;
    showControls([]);
    seen.screen = 'ended';
    seen.controls = [];
    say(words);
  }

  page.attachDescribed({ update, step, ended, seen });
})();
