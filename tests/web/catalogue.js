// The program's own messages of po/messages, read as gettext writes them,
// for tests that check what the page says in a language.
'use strict';

const fs = require('fs');
const path = require('path');

const kMessages = path.resolve(__dirname, '../../po/messages');

function unquote(line) {
  return JSON.parse(line.slice(line.indexOf('"')));
}

// One entry of a catalogue: msgctxt, msgid and msgstr, each of one or more
// quoted pieces.
function paragraph(block) {
  const entry = {};
  let field = null;
  for (const line of block.split('\n')) {
    const m = /^(msgctxt|msgid|msgstr) /.exec(line);
    if (m) field = m[1];
    if (m || (line.startsWith('"') && field)) entry[field] = (m ? '' : entry[field]) + unquote(line);
  }
  return entry;
}

// The message named id (its msgctxt) in the language; English is the template's.
function translation(lang, id) {
  const file = path.join(kMessages, lang === 'en' ? 'messages.pot' : lang + '.po');
  for (const block of fs.readFileSync(file, 'utf8').split(/\n\s*\n/)) {
    const entry = paragraph(block);
    if (entry.msgctxt === id && (lang === 'en' ? entry.msgid : entry.msgstr)) return lang === 'en' ? entry.msgid : entry.msgstr;
  }
  throw new Error(file + ': no message ' + JSON.stringify(id));
}

module.exports = { translation };
