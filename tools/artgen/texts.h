#pragma once
// Every word the pictures show. English is the source language; the other
// languages come from message catalogues (catalogue.h).
#include <array>
#include <map>
#include <string>
#include <vector>

namespace mv::artgen {

struct ItemText {
  std::string name;
  std::string what;
  std::string eats;
  std::string eaten_by;
  std::string role;
};

enum class Tone { kTrouble, kBalance, kPoison };

struct CaptionText {
  std::string file;  // such as "d10.pcx"
  Tone tone;
  std::string title;
  std::string body;
};

struct VerdictText {
  std::string file;  // such as "res1.pcx"
  Tone tone;
  std::string title;
  std::string body;
};

// One line of a key strip: the keys, then what they do.
struct KeyLine {
  std::string keys;
  std::string action;
};

struct StripText {
  std::string file;  // such as "esk.pcx"
  std::string note;
  KeyLine first;   // left button or Enter
  KeyLine second;  // right button or Esc
};

// A text no picture shows: for the described screen beside the picture and
// its announcements, keyed as the front-ends ask for it ("say-selected").
struct SpokenText {
  std::string key;
  std::string text;
};

struct Texts {
  std::string lesson_name;
  std::string lesson_subtitle;
  std::string title_instruction;
  std::string start, exit;
  std::string board_title, board_hint;
  std::string take, help, back;
  std::string help_return;
  std::array<std::string, 4> help_labels;  // what it is, eats, eaten by, role
  std::string pond_carry;
  KeyLine pond_leave, pond_take_back;
  std::array<ItemText, 10> items;
  // Each item's name on the board, short enough for the room beside it.
  std::array<std::string, 10> board_labels;
  std::vector<CaptionText> captions;
  std::vector<VerdictText> verdicts;
  std::vector<StripText> strips;
  std::vector<SpokenText> spoken;
  // The language's code ("en", "uk") and, for each text as it is drawn, the
  // English message it came from, so that a fault can name the message.
  std::string language = "en";
  std::map<std::string, std::string> source_of;
};

// Messages with this context are the board's labels.
inline constexpr const char* kBoardLabelContext = "board label";

// The source texts.
Texts EnglishTexts();
// The spoken ones among them (spoken_texts.cpp).
std::vector<SpokenText> EnglishSpokenTexts();

// Calls visit(text, context) for every message of the set, in one fixed order;
// context is "" or kBoardLabelContext.
template <typename Visit>
void ForEachText(Texts& t, Visit&& visit) {
  for (std::string* text :
       {&t.lesson_name, &t.lesson_subtitle, &t.title_instruction, &t.start, &t.exit, &t.board_title,
        &t.board_hint, &t.take, &t.help, &t.back, &t.help_return, &t.pond_carry, &t.pond_leave.keys,
        &t.pond_leave.action, &t.pond_take_back.keys, &t.pond_take_back.action})
    visit(*text, "");
  for (std::string& label : t.help_labels) visit(label, "");
  for (ItemText& item : t.items)
    for (std::string* text : {&item.name, &item.what, &item.eats, &item.eaten_by, &item.role})
      visit(*text, "");
  for (std::string& label : t.board_labels) visit(label, kBoardLabelContext);
  for (CaptionText& caption : t.captions)
    for (std::string* text : {&caption.title, &caption.body}) visit(*text, "");
  for (VerdictText& verdict : t.verdicts)
    for (std::string* text : {&verdict.title, &verdict.body}) visit(*text, "");
  for (StripText& strip : t.strips)
    for (std::string* text : {&strip.note, &strip.first.keys, &strip.first.action,
                              &strip.second.keys, &strip.second.action})
      visit(*text, "");
  for (SpokenText& spoken : t.spoken) visit(spoken.text, "");
}

}  // namespace mv::artgen
