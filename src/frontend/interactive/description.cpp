#include "frontend/interactive/description.h"

#include <fstream>
#include <sstream>

namespace mv::interactive {
namespace {

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Picture(const char* prefix, int item) {
  return prefix + std::to_string(item) + ".pcx";
}

// A key strip's choice as its picture writes it: "Left button or Enter — next".
std::string StripLine(const SetTexts& t, const std::string& strip, const char* which) {
  const std::string& keys = t.get(strip, std::string(which) + "-keys");
  const std::string& action = t.get(strip, which);
  if (keys.empty()) return action;
  return keys + " \u2014 " + action;
}

std::string PlaceName(const SetTexts& t, int place) {
  return t.get("*", "place" + std::to_string(place));
}

std::string SceneHeading(const ScreenTracker& tr, const SetTexts& t) {
  const std::string n = std::to_string(tr.scene());
  if (tr.scene_total() >= tr.scene() && tr.scene_total() > 0)
    return FillTemplate(t.get("*", "scene-of"), {{"n", n}, {"total", std::to_string(tr.scene_total())}});
  return FillTemplate(t.get("*", "scene"), {{"n", n}});
}

std::string ControlLabel(const Control& c, const ScreenTracker& tr, const SetTexts& t) {
  const std::string& id = c.id;
  switch (tr.screen()) {
    case Screen::kTitle:
      return t.get("A-2.pcx", id);
    case Screen::kBoard:
      if (c.kind == ControlKind::kItem) return ItemName(t, c.number);
      return t.get("ramka.pcx", id);
    case Screen::kItem:
      return t.get("ramka.pcx", id);
    case Screen::kHelp:
      return t.get(Picture("h", tr.item_in_hand()), id);
    case Screen::kDrag:
      return PlaceName(t, c.number);
    case Screen::kPond:
      return t.get("a-1.pcx", id == "keep" ? "first" : "second");
    case Screen::kPrompt:
      return t.get("esk.pcx", id == "go-on" ? "first" : "second");
    case Screen::kScene:
      return t.get("esk1.pcx", id == "next" ? "first" : "second");
    case Screen::kFinalWait:
      return t.get("esk2.pcx", id == "again" ? "first" : "second");
    case Screen::kNone:
    case Screen::kVerdict:
      break;
  }
  return id;
}

void Verdict(Description& d, const ScreenTracker& tr, const SetTexts& t) {
  if (tr.verdict().empty()) return;
  d.heading = t.get(tr.verdict(), "title");
  d.paragraphs.push_back(t.get(tr.verdict(), "body"));
}

}  // namespace

SetTexts SetTexts::Parse(std::string_view content) {
  SetTexts set;
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find('\n', at);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) continue;
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    set.texts_[std::string(line.substr(0, tab2))] = Unescape(line.substr(tab2 + 1));
  }
  return set;
}

SetTexts SetTexts::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  return Parse(content.str());
}

const std::string& SetTexts::get(std::string_view picture, std::string_view key) const {
  static const std::string kNone;
  std::string wanted;
  wanted.reserve(picture.size() + 1 + key.size());
  wanted.append(picture).append(1, '\t').append(key);
  const auto found = texts_.find(wanted);
  return found == texts_.end() ? kNone : found->second;
}

std::string FillTemplate(std::string_view text,
                         const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool filled = false;
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        const std::string_view name = text.substr(i + 1, close - i - 1);
        for (const auto& [key, value] : values)
          if (key == name) {
            out += value;
            i = close;
            filled = true;
            break;
          }
      }
    }
    if (!filled) out += text[i];
  }
  return out;
}

std::string ItemName(const SetTexts& t, int item) {
  const std::string& name = t.get(Picture("h", item), "name");
  if (!name.empty()) return name;
  return t.get("ramka.pcx", "label" + std::to_string(item));
}

Description Describe(const ScreenTracker& tr, const SetTexts& t) {
  Description d;
  const int item = tr.item_in_hand();
  const auto board_items = [&] {
    for (int k = 1; k <= kItems; ++k) {
      std::string state;
      if (tr.pond_order(k) != 0)
        state = FillTemplate(t.get("*", "state-pond"), {{"n", std::to_string(tr.pond_order(k))}});
      else if (k == item)
        state = t.get("*", tr.screen() == Screen::kItem ? "state-selected" : "state-in-hand");
      else
        state = t.get("*", "state-board");
      d.items.push_back(ItemName(t, k) + ": " + state);
    }
  };
  switch (tr.screen()) {
    case Screen::kTitle:
      d.heading = t.get("A-2.pcx", "name");
      d.paragraphs = {t.get("A-2.pcx", "subtitle"), t.get("A-2.pcx", "instruction")};
      break;
    case Screen::kBoard:
    case Screen::kItem:
      d.heading = t.get("ramka.pcx", "title");
      d.paragraphs = {t.get("ramka.pcx", "hint")};
      board_items();
      break;
    case Screen::kHelp: {
      const std::string help = Picture("h", item);
      d.heading = t.get(help, "name");
      for (const char* part : {"what", "eats", "eaten-by", "role"})
        d.paragraphs.push_back(t.get(help, std::string("label-") + part) + ": " + t.get(help, part));
      break;
    }
    case Screen::kDrag:
      d.heading = FillTemplate(t.get("*", "pond-heading"), {{"item", ItemName(t, item)}});
      d.paragraphs = {t.get("*", "places-hint")};
      board_items();
      break;
    case Screen::kPond:
      d.heading = FillTemplate(t.get("*", "pond-heading"), {{"item", ItemName(t, item)}});
      d.paragraphs = {StripLine(t, "a-1.pcx", "first"), StripLine(t, "a-1.pcx", "second")};
      board_items();
      break;
    case Screen::kPrompt:
      d.heading = t.get("esk.pcx", "note");
      d.paragraphs = {StripLine(t, "esk.pcx", "first"), StripLine(t, "esk.pcx", "second")};
      board_items();
      break;
    case Screen::kScene:
      d.heading = SceneHeading(tr, t);
      if (!tr.caption().empty())
        d.paragraphs = {t.get(tr.caption(), "title"), t.get(tr.caption(), "body")};
      d.paragraphs.push_back(StripLine(t, "esk1.pcx", "first"));
      d.paragraphs.push_back(StripLine(t, "esk1.pcx", "second"));
      break;
    case Screen::kVerdict:
      Verdict(d, tr, t);
      break;
    case Screen::kFinalWait:
      Verdict(d, tr, t);
      d.paragraphs.push_back(t.get("esk2.pcx", "note"));
      d.paragraphs.push_back(StripLine(t, "esk2.pcx", "first"));
      d.paragraphs.push_back(StripLine(t, "esk2.pcx", "second"));
      break;
    case Screen::kNone:
      break;
  }
  for (const Control& c : Controls(tr)) d.controls.push_back({c, ControlLabel(c, tr, t)});
  return d;
}

std::string Announce(const Happening& h, const ScreenTracker& tr, const SetTexts& t) {
  using K = Happening::Kind;
  const std::string name = h.item ? ItemName(t, h.item) : std::string();
  const auto say = [&](const char* key) {
    return FillTemplate(t.get("*", key), {{"item", name},
                                          {"n", std::to_string(h.number)},
                                          {"place", h.number ? PlaceName(t, h.number) : ""}});
  };
  switch (h.kind) {
    case K::kTitle:
      return t.get("A-2.pcx", "name");
    case K::kBoard:
      return t.get("ramka.pcx", "title");
    case K::kSelected:
      return say("say-selected");
    case K::kHelp:
      return say("say-help");
    case K::kTaken:
      return say("say-taken");
    case K::kDropped:
      return say(h.number ? "say-dropped-at" : "say-dropped");
    case K::kKept:
      return say("say-kept");
    case K::kPutBack:
      return say("say-put-back");
    case K::kPrompt:
      return t.get("esk.pcx", "note");
    case K::kDeclined:
      return t.get("esk.pcx", "second");
    case K::kScene: {
      std::string text = SceneHeading(tr, t);
      if (!tr.caption().empty())
        text = FillTemplate(t.get("*", "say-scene"),
                            {{"scene", text}, {"caption", t.get(tr.caption(), "title")}});
      return text;
    }
    case K::kVerdict:
      return tr.verdict().empty() ? "" : t.get(tr.verdict(), "title");
    case K::kFinalWait:
      return t.get("esk2.pcx", "note");
    case K::kBeep:
      return t.get("*", "say-beep");
  }
  return "";
}

namespace {

void JsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void JsonStrings(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    JsonString(out, list[i]);
  }
  out += ']';
}

const char* ScreenName(Screen s) {
  switch (s) {
    case Screen::kTitle: return "title";
    case Screen::kBoard: return "board";
    case Screen::kItem: return "item";
    case Screen::kHelp: return "help";
    case Screen::kDrag: return "drag";
    case Screen::kPond: return "pond";
    case Screen::kPrompt: return "prompt";
    case Screen::kScene: return "scene";
    case Screen::kVerdict: return "verdict";
    case Screen::kFinalWait: return "final";
    case Screen::kNone: break;
  }
  return "none";
}

const char* KindName(ControlKind k) {
  switch (k) {
    case ControlKind::kItem: return "item";
    case ControlKind::kPlace: return "place";
    case ControlKind::kAnswer: return "answer";
    case ControlKind::kButton: break;
  }
  return "button";
}

}  // namespace

std::string DescriptionJson(const Description& d, const ScreenTracker& tr, const SetTexts& t,
                            const std::vector<std::string>& say) {
  std::string out = "{\"lang\":";
  JsonString(out, t.language());
  out += ",\"screen\":";
  JsonString(out, ScreenName(tr.screen()));
  out += ",\"heading\":";
  JsonString(out, d.heading);
  out += ",\"paragraphs\":";
  JsonStrings(out, d.paragraphs);
  out += ",\"itemsHeading\":";
  JsonString(out, t.get("*", "items-heading"));
  out += ",\"items\":";
  JsonStrings(out, d.items);
  out += ",\"controlsHeading\":";
  JsonString(out, t.get("*", "controls-heading"));
  out += ",\"controls\":[";
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const Control& c = d.controls[i].control;
    if (i) out += ',';
    out += "{\"id\":";
    JsonString(out, c.id);
    out += ",\"kind\":";
    JsonString(out, KindName(c.kind));
    out += ",\"number\":" + std::to_string(c.number);
    out += ",\"label\":";
    JsonString(out, d.controls[i].label);
    out += ",\"rect\":[" + std::to_string(c.rect.x1) + ',' + std::to_string(c.rect.y1) + ',' +
           std::to_string(c.rect.x2) + ',' + std::to_string(c.rect.y2) + ']';
    out += ",\"press\":[" + std::to_string(c.press.button) + ',' + std::to_string(c.press.x) +
           ',' + std::to_string(c.press.y) + "]}";
  }
  out += "],\"say\":";
  JsonStrings(out, say);
  out += ",\"ended\":";
  JsonString(out, t.get("*", "ended"));
  out += '}';
  return out;
}

const SetTexts& Describer::texts() {
  if (!read_) {
    texts_ = SetTexts::Read(texts_path_);
    read_ = true;
  }
  return texts_;
}

std::vector<std::string> Describer::take_announcements() {
  const SetTexts& t = texts();
  std::vector<std::string> say;
  for (const Happening& h : tracker_.take_happenings()) {
    std::string text = Announce(h, tracker_, t);
    if (!text.empty()) say.push_back(std::move(text));
  }
  return say;
}

std::string Describer::json_if_changed() {
  if (tracker_.generation() == published_) return "";
  published_ = tracker_.generation();
  const std::vector<std::string> say = take_announcements();
  return DescriptionJson(Describe(tracker_, texts()), tracker_, texts(), say);
}

}  // namespace mv::interactive
