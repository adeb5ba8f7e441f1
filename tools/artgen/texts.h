#pragma once
// Every word the pictures show, in each language of the set.
#include <array>
#include <string>
#include <vector>

namespace mv::artgen {

enum class Language { kEnglish, kRussian };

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
  std::vector<CaptionText> captions;
  std::vector<VerdictText> verdicts;
  std::vector<StripText> strips;
};

const Texts& TextsFor(Language language);

}  // namespace mv::artgen
