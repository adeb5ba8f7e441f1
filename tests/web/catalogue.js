// The translations of po/, read as gettext writes them, for tests that check
// what the page says in a language.
'use strict';

const fs = require('fs');
const path = require('path');

const kPo = path.resolve(__dirname, '../../po');
const catalogues = new Map();

function unquote(line) {
  return JSON.parse(line.slice(line.indexOf('"')));
}

// Every catalogue of the language, in po/ and its folders: msgid to msgstr
// (with its context, as "context\u0004msgid").
function catalogue(lang) {
  if (catalogues.has(lang)) return catalogues.get(lang);
  const entries = new Map();
  const files = [];
  for (const entry of fs.readdirSync(kPo, { withFileTypes: true })) {
    if (entry.isFile() && entry.name === lang + '.po') files.push(path.join(kPo, entry.name));
    if (entry.isDirectory() && fs.existsSync(path.join(kPo, entry.name, lang + '.po'))) files.push(path.join(kPo, entry.name, lang + '.po'));
  }
  // One entry a paragraph: its flags, then msgctxt, msgid and msgstr, each
  // of one or more quoted pieces.
  for (const file of files) {
    for (const block of fs.readFileSync(file, 'utf8').split(/\n\s*\n/)) {
      const entry = {};
      let field = null;
      let fuzzy = false;
      for (const line of block.split('\n')) {
        if (line.startsWith('#,') && line.includes('fuzzy')) fuzzy = true;
        const m = /^(msgctxt|msgid|msgstr) /.exec(line);
        if (m) field = m[1];
        if (m || (line.startsWith('"') && field)) entry[field] = (m ? '' : entry[field]) + unquote(line);
      }
      if (entry.msgid && entry.msgstr && !fuzzy)
        entries.set((entry.msgctxt !== undefined ? entry.msgctxt + '\u0004' : '') + entry.msgid, entry.msgstr);
    }
  }
  catalogues.set(lang, entries);
  return entries;
}

// The sentence in the language; English is the catalogues' source.
function translation(lang, english) {
  if (lang === 'en') return english;
  const text = catalogue(lang).get(english);
  if (!text) throw new Error('po/: no ' + lang + ' translation of ' + JSON.stringify(english));
  return text;
}

module.exports = { translation };
