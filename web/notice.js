// What the page has to tell the learner in words: a failure that leaves the
// lesson without its pictures, its storage or its start, or the lesson open
// in another tab. One sentence at a time, in the lesson's language, over the
// picture.
'use strict';

(function () {
  // The program's own messages (messages.js, made from po/messages): every
  // language complete, English where a translation is missing.
  const messages = window.morvanelMessages || {};

  // The message named id in lang; English when lang has none.
  function sentence(id, lang) {
    return (messages[lang] && messages[lang][id]) || (messages.en && messages.en[id]) || id;
  }

  function languages() {
    return Object.keys(messages);
  }

  let element = null;
  function build() {
    element = document.createElement('div');
    element.id = 'morvanel-notice';
    element.setAttribute('role', 'alert');
    element.hidden = true;
    for (const name of ['notice-text', 'notice-detail']) {
      const p = document.createElement('p');
      p.className = name;
      element.appendChild(p);
    }
    document.body.appendChild(element);
  }

  // id: the message; detail: a line for whoever runs the site, as it came
  // (the program's own message, say); action: { label (a message), run } for a button.
  function show(id, { lang = 'en', detail = '', action = null } = {}) {
    if (!element) build();
    element.lang = lang;
    element.querySelector('.notice-text').textContent = sentence(id, lang);
    element.querySelector('.notice-detail').textContent = detail;
    const old = element.querySelector('button');
    if (old) old.remove();
    if (action) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = sentence(action.label, lang);
      button.addEventListener('click', (e) => {
        e.stopPropagation();
        action.run();
      });
      // The page keeps pointer and keys from the browser for the lesson; not these.
      for (const type of ['pointerdown', 'pointerup', 'keydown', 'keyup'])
        button.addEventListener(type, (e) => e.stopPropagation());
      element.appendChild(button);
    }
    element.hidden = false;
    if (action) element.querySelector('button').focus();
  }

  function hide() {
    if (element) element.hidden = true;
  }

  window.morvanelNotice = { sentence, languages, show, hide };
})();
