#pragma once
// The lesson told in words, for a screen reader or a speech synthesiser: what
// the current screen shows, what its controls are called, and one
// announcement for each thing that happens. No browser or window here: any
// front-end renders a Description and speaks the announcements its own way.
//
// The words come with the picture set (texts.txt beside the pictures, which
// artgen writes from the same catalogues that letter the pictures): one text
// a line, "PICTURE<TAB>KEY<TAB>TEXT", where PICTURE is the picture the text
// belongs to ("h3.pcx") or "*" for the words of no one picture (announcement
// templates, the places in the pond). In a text, \n is a line break and \\ a
// backslash; {item}, {n}, {total}, {place} and {caption} in a template are
// filled in.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/interactive/controls.h"

namespace mv::interactive {

inline constexpr const char* kSetTextsFile = "texts.txt";

class SetTexts {
 public:
  // Lines that do not have three fields are skipped.
  static SetTexts Parse(std::string_view content);
  // An unreadable or missing file gives a set with no texts.
  static SetTexts Read(const std::string& path);

  // The text, or "" when the set has none.
  const std::string& get(std::string_view picture, std::string_view key) const;
  bool empty() const { return texts_.empty(); }
  // The set's language ("en"), from "*<TAB>language".
  const std::string& language() const { return get("*", "language"); }

 private:
  // "PICTURE\tKEY" to its text.
  std::map<std::string, std::string, std::less<>> texts_;
};

// "{item} selected" with item = "Pike": "Pike selected".
std::string FillTemplate(std::string_view text,
                         const std::vector<std::pair<std::string_view, std::string>>& values);

struct DescribedControl {
  Control control;
  std::string label;
};

struct Description {
  std::string heading;
  std::vector<std::string> paragraphs;
  // The board's ten items, each "name: state".
  std::vector<std::string> items;
  std::vector<DescribedControl> controls;
};

Description Describe(const ScreenTracker& tracker, const SetTexts& texts);

// What to say for one happening; "" for nothing.
std::string Announce(const Happening& happening, const ScreenTracker& tracker,
                     const SetTexts& texts);

// The item's name: its help picture's, else its board label.
std::string ItemName(const SetTexts& texts, int item);

// A description and what to announce, as one JSON object for a page:
// {"lang", "screen", "heading", "paragraphs", "itemsHeading", "items",
//  "controlsHeading", "controls": [{"id", "kind", "label", "rect": [x1, y1,
//  x2, y2], "press": [button, x, y]}], "say": [...], "ended"}.
std::string DescriptionJson(const Description& description, const ScreenTracker& tracker,
                            const SetTexts& texts, const std::vector<std::string>& say);

// Turns the tracker's happenings into announcements, and the tracker's state
// into a description, each time something changed.
class Describer {
 public:
  // The set's texts, read from its directory at first need.
  explicit Describer(std::string texts_path) : texts_path_(std::move(texts_path)) {}
  ScreenTracker& tracker() { return tracker_; }
  const SetTexts& texts();
  // The JSON of the screen and of what to say since the last call, or "" when
  // nothing changed since then.
  std::string json_if_changed();
  // What to say for what happened since the last call.
  std::vector<std::string> take_announcements();

 private:
  std::string texts_path_;
  bool read_ = false;
  SetTexts texts_;
  ScreenTracker tracker_;
  uint64_t published_ = ~uint64_t(0);
};

}  // namespace mv::interactive
