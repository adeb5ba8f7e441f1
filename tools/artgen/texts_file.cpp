#include "texts_file.h"

namespace mv::artgen {
namespace {

// A text on one line: line breaks as \n, a backslash as \\, tabs as spaces.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += ' ';
    else out += c;
  }
  return out;
}

}  // namespace

std::string TextsFile(const Texts& t, const std::array<Rect, 10>& label_boxes) {
  std::string out =
      "# The words of this picture set, for the described screen: PICTURE, tab, KEY, tab, TEXT.\n"
      "# Whoever replaces a picture changes its lines to match it.\n";
  const auto line = [&](const std::string& picture, const std::string& key, const std::string& text) {
    out += picture + '\t' + key + '\t' + Escaped(text) + '\n';
  };
  line("*", "language", t.language);
  for (const SpokenText& spoken : t.spoken) line("*", spoken.key, spoken.text);
  line("A-2.pcx", "name", t.lesson_name);
  line("A-2.pcx", "subtitle", t.lesson_subtitle);
  line("A-2.pcx", "instruction", t.title_instruction);
  line("A-2.pcx", "start", t.start);
  line("A-2.pcx", "exit", t.exit);
  line("ramka.pcx", "title", t.board_title);
  line("ramka.pcx", "hint", t.board_hint);
  line("ramka.pcx", "take", t.take);
  line("ramka.pcx", "help", t.help);
  line("ramka.pcx", "back", t.back);
  line("ramka.pcx", "exit", t.exit);
  for (size_t k = 0; k < t.board_labels.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    line("ramka.pcx", "label" + n, t.board_labels[k]);
    const Rect& b = label_boxes[k];
    // Where the name stands: morvanel-pictures check holds it to its item.
    line("ramka.pcx", "label" + n + "-box",
         std::to_string(b.x1) + ' ' + std::to_string(b.y1) + ' ' + std::to_string(b.x2) + ' ' +
             std::to_string(b.y2));
  }
  line("a-1.pcx", "carry", t.pond_carry);
  line("a-1.pcx", "first-keys", t.pond_leave.keys);
  line("a-1.pcx", "first", t.pond_leave.action);
  line("a-1.pcx", "second-keys", t.pond_take_back.keys);
  line("a-1.pcx", "second", t.pond_take_back.action);
  for (size_t k = 0; k < t.items.size(); ++k) {
    const ItemText& item = t.items[k];
    const std::string help = "h" + std::to_string(k + 1) + ".pcx";
    line(help, "name", item.name);
    const char* parts[] = {"what", "eats", "eaten-by", "role"};
    const std::string* texts[] = {&item.what, &item.eats, &item.eaten_by, &item.role};
    for (size_t i = 0; i < 4; ++i) {
      line(help, std::string("label-") + parts[i], t.help_labels[i]);
      line(help, parts[i], *texts[i]);
    }
    line(help, "return", t.help_return);
  }
  for (const CaptionText& c : t.captions) {
    line(c.file, "title", c.title);
    line(c.file, "body", c.body);
  }
  for (const VerdictText& v : t.verdicts) {
    line(v.file, "title", v.title);
    line(v.file, "body", v.body);
  }
  for (const StripText& s : t.strips) {
    line(s.file, "note", s.note);
    line(s.file, "first-keys", s.first.keys);
    line(s.file, "first", s.first.action);
    line(s.file, "second-keys", s.second.keys);
    line(s.file, "second", s.second.action);
  }
  return out;
}

}  // namespace mv::artgen
