#include "pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "appearances.h"
#include "canvas.h"
#include "label_rule.h"
#include "organisms.h"
#include "palette.h"

namespace mv::artgen {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;

// Hot rectangles of the lesson's screens; the pictures draw each button
// exactly over its rectangle.
constexpr Rect kTitleStart{51, 304, 135, 321};
constexpr Rect kTitleExit{504, 303, 594, 322};
constexpr Rect kBoardTake{50, 303, 137, 322};
constexpr Rect kBoardHelp{164, 303, 249, 322};
constexpr Rect kBoardBack{278, 304, 369, 321};
constexpr Rect kBoardExit{497, 311, 588, 331};
constexpr Rect kHelpReturn{505, 304, 593, 321};
// Where items are dragged in the pond.
constexpr Rect kPondWater{7, 7, 625, 290};
// The frame the board paints around a selected item.
constexpr int kFramePx = 5;

void DrawPlaced(Picture& scene, const Placement& p, int surface, int bottom) {
  const Picture drawing = DrawItem(p.item, p.scale);
  scene.Draw(p.mirrored ? drawing.Mirrored() : drawing, p.x, (p.from_bottom ? bottom : surface) + p.dy);
}

uint8_t ToneColour(Tone tone) {
  switch (tone) {
    case Tone::kBalance:
      return kGreen;
    case Tone::kPoison:
      return kMagenta;
    case Tone::kTrouble:
      break;
  }
  return kRed;
}

// A white card with rounded corners and a border of the tone's colour; the
// corners stay clear.
Picture Card(int width, int height, uint8_t border, int border_px, double radius) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  // A stroke is centred on its path, so moving the path in by half the border keeps all of it in
  // the picture: a border of 4 puts the path at 2 and the stroke covers 0 to 4.
  const double inset = border_px / 2.0;
  const double x1 = inset, y1 = inset, x2 = width - inset, y2 = height - inset;
  const auto path = [&] {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x2 - radius, y1 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x2 - radius, y2 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x1 + radius, y2 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x1 + radius, y1 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  };
  path();
  SetColour(cr, kWhite);
  cairo_fill(cr);
  // cairo_fill consumes the path, so it is built again; stroking second lays the border over the
  // fill's edge.
  path();
  SetColour(cr, border);
  cairo_set_line_width(cr, border_px);
  cairo_stroke(cr);
  return canvas.ToPicture();
}

// The lesson's name and the line below it keep this far from the screen's
// edges (DrawCentredIn refuses a text wider than that), and the sun and the
// clouds keep out of their way.
constexpr int kTitleMarginPx = 8;

Picture Title(const Texts& texts, const Fonts& fonts) {
  Picture screen(kScreenWidth, kScreenHeight, kBlue);
  const TextStyle name{&fonts.title32, kBlue, 2, kWhite};
  const TextStyle subtitle{&fonts.bold16, kBlue, 1, kWhite};
  const auto box = [](const TextStyle& style, const std::string& text, int y) {
    const int width = TextWidth(style, DecodeUtf8(text));
    const int x1 = (kScreenWidth - width) / 2;
    return Rect{x1, y, x1 + width + style.scale, y + LineHeight(style) + style.scale};
  };
  const PondLayout layout{0.40, 0.88, true,
                          {box(name, texts.lesson_name, 6), box(subtitle, texts.lesson_subtitle, 72)}};
  const int scene_height = 276;
  screen.Draw(PondScene(kScreenWidth, scene_height, PondMood::kClear, layout), 0, 0);
  const int surface = SurfaceY(scene_height, layout);
  const int bottom = BottomY(scene_height, layout);

  // The pond's people, smaller than on the board.
  for (const Placement& p : kTitlePlacements) DrawPlaced(screen, p, surface, bottom);

  DrawCentredIn(screen, name, kTitleMarginPx, kScreenWidth - 1 - kTitleMarginPx, 6,
                texts.lesson_name);
  DrawCentredIn(screen, subtitle, kTitleMarginPx, kScreenWidth - 1 - kTitleMarginPx, 72,
                texts.lesson_subtitle);

  screen.FillRect(0, scene_height, kScreenWidth - 1, scene_height, kLightBlue);
  const TextStyle instruction{&fonts.regular16, kWhite};
  DrawCentredIn(screen, instruction, 4, kScreenWidth - 5, scene_height + 5,
                texts.title_instruction);
  DrawButton(screen, kTitleStart, texts.start, fonts);
  DrawButton(screen, kTitleExit, texts.exit, fonts);
  return screen;
}

// Where each item's name goes on the board: room on the board's own colour
// beside the item, clear of every item's rectangle and selection frame, so that
// the lesson's bars over an item or a frame leave the names alone.
enum class LabelAlign { kTop, kMiddle, kBottom };
struct LabelPlace {
  Rect box;
  LabelAlign align;
  bool centred;  // else from the box's left, beside the item
};
constexpr std::array<LabelPlace, kItemCount> kLabelPlaces = {{
    {{262, 126, 322, 153}, LabelAlign::kTop, true},      // under the pike's tail
    {{323, 118, 401, 145}, LabelAlign::kTop, true},      // under the perch's head
    {{499, 109, 616, 122}, LabelAlign::kTop, true},      // under the crucian carp
    {{27, 127, 164, 146}, LabelAlign::kBottom, true},    // over the roach, close to it
    {{182, 222, 266, 243}, LabelAlign::kTop, true},      // under the daphnia
    {{267, 246, 393, 294}, LabelAlign::kTop, true},      // under the crayfish
    {{525, 259, 631, 272}, LabelAlign::kTop, true},      // under the reeds
    {{183, 246, 266, 294}, LabelAlign::kMiddle, false},  // right of the water lily
    {{403, 118, 497, 145}, LabelAlign::kBottom, true},   // over the algae
    {{526, 275, 631, 295}, LabelAlign::kBottom, false},  // right of the barrel
}};

// Each name's box as it is set: the width of its widest line, its lines' height.
std::array<Rect, kItemCount> LabelBoxes(const Texts& texts, const Fonts& fonts) {
  const TextStyle style{&fonts.bold14, kWhite};
  std::array<Rect, kItemCount> boxes{};
  for (int k = 0; k < kItemCount; ++k) {
    const LabelPlace& place = kLabelPlaces[size_t(k)];
    const std::string& label = texts.board_labels[size_t(k)];
    const std::vector<std::u32string> lines = WrapText(style, label, place.box.width());
    const int height = int(lines.size()) * LineHeight(style);
    if (height > place.box.height())
      throw TextError(label, "the name does not fit beside its item");
    int width = 0;
    for (const std::u32string& line : lines) width = std::max(width, TextWidth(style, line));
    int y = place.box.y1;
    if (place.align == LabelAlign::kMiddle) y += (place.box.height() - height) / 2;
    if (place.align == LabelAlign::kBottom) y = place.box.y2 + 1 - height;
    const int x = place.centred ? place.box.x1 + (place.box.width() - width) / 2 : place.box.x1;
    boxes[size_t(k)] = {x, y, x + width - 1, y + height - 1};
    // A name nearer another item, or away from its own, reads as the other's.
    std::array<labels::Box, kItemCount> items{};
    for (int i = 1; i <= kItemCount; ++i) {
      const ItemPlace p = PlaceOf(i);
      items[size_t(i - 1)] = {p.x, p.y, p.x + p.width - 1, p.y + p.height - 1};
    }
    const Rect& b = boxes[size_t(k)];
    const std::string problem = labels::LabelProblem(items, k + 1, {b.x1, b.y1, b.x2, b.y2});
    if (!problem.empty()) throw TextError(label, "the name is misplaced on the board: " + problem);
  }
  return boxes;
}

void DrawBoardLabels(Picture& screen, const Texts& texts, const Fonts& fonts) {
  const TextStyle style{&fonts.bold14, kWhite};
  const std::array<Rect, kItemCount> boxes = LabelBoxes(texts, fonts);
  for (int k = 0; k < kItemCount; ++k) {
    const LabelPlace& place = kLabelPlaces[size_t(k)];
    const Rect& box = boxes[size_t(k)];
    DrawParagraph(screen, style, box.x1, box.y1, box.width(), box.height(),
                  texts.board_labels[size_t(k)], 0, place.centred);
  }
}

Picture Board(const Texts& texts, const Fonts& fonts) {
  Picture screen(kScreenWidth, kScreenHeight, kBlue);
  // Colour 9 everywhere an item or its frame can be, so that a bar of it
  // wipes an item or a frame off the board.
  Rect field{kScreenWidth, kScreenHeight, 0, 0};
  // The field starts inside out, so the first item sets every side. An item at x 100 and 50 wide,
  // with its 5-pixel frame, needs columns 95 to 154.
  for (int item = 1; item <= kItemCount; ++item) {
    const ItemPlace place = PlaceOf(item);
    field.x1 = std::min(field.x1, place.x - kFramePx);
    field.y1 = std::min(field.y1, place.y - kFramePx);
    field.x2 = std::max(field.x2, place.x + place.width - 1 + kFramePx);
    field.y2 = std::max(field.y2, place.y + place.height - 1 + kFramePx);
  }
  // The field covers rows 41 to 295 at the least and grows if an item's frame plus a 2-pixel
  // margin reaches further; the sides stay at columns 8 and 631.
  field = {8, std::min(field.y1 - 2, 41), kScreenWidth - 9, std::max(field.y2 + 2, 295)};
  screen.FrameRect(field.x1 - 1, field.y1 - 1, field.x2 + 1, field.y2 + 1, kLightCyan);
  screen.FillRect(field.x1, field.y1, field.x2, field.y2, kLightBlue);

  const TextStyle title{&fonts.bold16, kYellow};
  DrawCentredIn(screen, title, 4, kScreenWidth - 5, 3, texts.board_title);
  const TextStyle hint{&fonts.regular14, kWhite};
  DrawCentredIn(screen, hint, 4, kScreenWidth - 5, 21, texts.board_hint);
  DrawBoardLabels(screen, texts, fonts);

  DrawButton(screen, kBoardTake, texts.take, fonts);
  DrawButton(screen, kBoardHelp, texts.help, fonts);
  DrawButton(screen, kBoardBack, texts.back, fonts);
  DrawButton(screen, kBoardExit, texts.exit, fonts);
  return screen;
}

Picture Pond(const Texts& texts, const Fonts& fonts) {
  Picture screen(kScreenWidth, kScreenHeight, kBlue);
  const PondLayout layout{0.17, 0.87, true};
  screen.FrameRect(kPondWater.x1 - 1, kPondWater.y1 - 1, kPondWater.x2 + 1, kPondWater.y2 + 1,
                   kLightCyan);
  screen.Draw(PondScene(kPondWater.width(), kPondWater.height(), PondMood::kClear, layout),
              kPondWater.x1, kPondWater.y1);
  // Below row 298 only: the outcome's key strips cover rows 299 on.
  const TextStyle carry{&fonts.regular16, kLightCyan};
  CheckWidth(carry, texts.pond_carry, kScreenWidth - 4 - 36);
  DrawText(screen, carry, 36, 300, texts.pond_carry);
  DrawKeyLine(screen, 16, 317, texts.pond_leave, true, fonts);
  DrawKeyLine(screen, 16, 334, texts.pond_take_back, false, fonts);
  return screen;
}

// How an item sits in its picture on the help page.
enum class Anchor { kMidWater, kBottom, kSurface };

// Items not listed, thus 1 to 5 and 9, hang in mid water. Item 7 stands on the bottom yet rises
// out of the water, which Help handles apart from its anchor.
Anchor AnchorOf(int item) {
  switch (item) {
    case 6:
    case 7:
    case 10:
      return Anchor::kBottom;
    case 8:
      return Anchor::kSurface;
    default:
      return Anchor::kMidWater;
  }
}

// Puts one item, 1 to 10, in a water scene at the left and its four texts in a column at the
// right. The number minus 1 indexes texts.items, so 0 must not come in.
Picture Help(int item, const Texts& texts, const Fonts& fonts) {
  const ItemText& text = texts.items[item - 1];
  Picture screen(kScreenWidth, kScreenHeight, kBlue);
  const TextStyle name{&fonts.heading28, kYellow, 1, kBlack};
  DrawCentredIn(screen, name, 10, kScreenWidth - 11, 6, text.name);

  // The item in the water, as large as its frame allows.
  const Rect view{10, 44, 317, 292};
  const ItemPlace place = PlaceOf(item);
  const Anchor anchor = AnchorOf(item);
  // Plants that rise out of the water get a low surface.
  const bool emerges = anchor == Anchor::kSurface || item == 7;
  PondLayout layout{emerges ? 0.45 : 0.16, 0.88, false};
  // Height the item may take. Items other than 7 get the space below the surface less 16 pixels:
  // with a view 250 high and a sky of 0.16 that is 250 * 0.84 - 16 = 194. Item 7 may also fill the
  // air, so only 40 pixels are held back.
  const double room_px =
      item == 7 ? view.height() - 40.0 : view.height() * (1.0 - layout.sky) - 16.0;
  // The tightest limit wins: with 194 pixels of room an item 50 high stops at the cap of 2 and one
  // 150 high gets about 1.29, if the width allows.
  const double scale = std::min({2.0, (view.width() - 24.0) / place.width, room_px / place.height});
  const Picture drawing = DrawItem(item, scale);
  Picture scene = PondScene(view.width(), view.height(), PondMood::kClear, layout);
  const int surface = SurfaceY(view.height(), layout);
  const int bottom = BottomY(view.height(), layout);
  // Mid-water items sit halfway between surface and bottom. The other anchors replace this:
  // kBottom sinks the last six rows from the bottom line down, and kSurface lifts 66 of a
  // drawing's 100 rows above the water.
  int y = surface + (bottom - surface - drawing.height()) / 2;
  if (anchor == Anchor::kBottom) y = bottom + 6 - drawing.height();
  if (anchor == Anchor::kSurface) y = surface - int(std::lround(drawing.height() * 0.66));
  scene.Draw(drawing, (view.width() - drawing.width()) / 2, y);
  screen.FrameRect(view.x1 - 1, view.y1 - 1, view.x2 + 1, view.y2 + 1, kLightCyan);
  screen.Draw(scene, view.x1, view.y1);

  // What it is, what it eats, who eats it and why the pond needs it.
  const Rect column{330, 46, 630, 292};
  screen.FrameRect(column.x1 - 4, view.y1 - 1, column.x2 + 4, view.y2 + 1, kLightCyan);
  const TextStyle label{&fonts.bold16, kYellow};
  const TextStyle body{&fonts.regular16, kWhite};
  const std::string* parts[] = {&text.what, &text.eats, &text.eaten_by, &text.role};
  int line_y = column.y1;
  for (int i = 0; i < 4; ++i) {
    CheckWidth(label, texts.help_labels[i], column.width());
    DrawText(screen, label, column.x1, line_y, texts.help_labels[i]);
    line_y += LineHeight(label);
    line_y = DrawParagraph(screen, body, column.x1, line_y, column.width(), column.y2 - line_y,
                           *parts[i]) +
             6;
  }
  // The last text needs no gap after it, so its 6 pixels are taken off before the check.
  if (line_y - 6 > column.y2)
    throw TextError(text.role, "the help page's four texts overrun its column");

  DrawButton(screen, kHelpReturn, texts.help_return, fonts);
  return screen;
}

// The picture under a caption's words: who is missing, crossed out, or the
// food chain the scene is about, eaten to eater from left to right.
struct CaptionIcon {
  std::vector<int> items;  // a negative number is that fish dead
  bool crossed = false;
};

CaptionIcon IconFor(const std::string& file) {
  for (const CaptionIconItems& icon : kCaptionIcons)
    if (icon.file == file)
      return {{icon.items.begin(), icon.items.begin() + icon.count}, icon.crossed};
  throw std::runtime_error("no icon for " + file);
}

// Works in two passes, because the row's total width must be known before the first drawing can be
// placed. Marks go on a separate canvas laid over the row at the end, so that no drawing covers
// them.
void DrawCaptionIcon(Picture& picture, const CaptionIcon& icon, int bottom_y) {
  constexpr int kHeightPx = 26;
  constexpr int kArrowPx = 18;
  constexpr int kGapPx = 10;
  std::vector<Picture> drawings;
  int total = 0;
  for (int item : icon.items) {
    const ItemPlace place = PlaceOf(std::abs(item));
    // Items come out about 26 pixels high whatever their board size; abs drops the sign that marks
    // a dead fish, as PlaceOf takes the item number.
    const double scale = double(kHeightPx) / place.height;
    drawings.push_back(item < 0 ? DeadFish(-item, scale) : DrawItem(item, scale));
    total += drawings.back().width();
  }
  // One gap less than there are drawings. Three drawings 40, 30 and 50 wide with arrows take 120 +
  // 2 * 18 = 156 pixels and start at column (240 - 156) / 2 = 42 of a caption.
  total += (int(drawings.size()) - 1) * (icon.crossed ? kGapPx : kArrowPx);
  Canvas marks(picture.width(), picture.height());
  cairo_t* cr = marks.cr();
  int x = (picture.width() - total) / 2;
  for (size_t i = 0; i < drawings.size(); ++i) {
    const Picture& drawing = drawings[i];
    const int y = bottom_y - drawing.height() + 1;
    picture.Draw(drawing, x, y);
    if (icon.crossed) {
      Line(cr, x - 1, y - 1, x + drawing.width(), y + drawing.height(), kLightRed, 2.5);
      Line(cr, x - 1, y + drawing.height(), x + drawing.width(), y - 1, kLightRed, 2.5);
    }
    x += drawing.width();
    if (i + 1 < drawings.size()) {
      if (icon.crossed) {
        x += kGapPx;
      } else {
        // Here x is already past the drawing. The shaft runs from x + 3 to x + 15 and the head
        // from x + 10 to its tip at x + 16, all within the arrow's 18 pixels.
        const double mid = bottom_y - kHeightPx / 2.0;
        Line(cr, x + 3, mid, x + kArrowPx - 3, mid, kDarkGrey, 2.0);
        const double head[] = {x + kArrowPx - 2.0, mid,    x + kArrowPx - 8.0, mid - 4,
                               x + kArrowPx - 8.0, mid + 4};
        PolygonPath(cr, head, 3);
        SetColour(cr, kDarkGrey);
        cairo_fill(cr);
        x += kArrowPx;
      }
    }
  }
  picture.Draw(marks.ToPicture(), 0, 0);
}

Picture Caption(const CaptionText& caption, const Fonts& fonts) {
  Picture picture(240, 128, kLightBlue);
  const uint8_t tone = ToneColour(caption.tone);
  picture.Draw(Card(240, 128, tone, 2, 7.0), 0, 0);
  const TextStyle title{&fonts.bold16, tone};
  DrawCentredIn(picture, title, 8, 231, 6, caption.title);
  picture.FillRect(14, 24, 225, 24, tone);
  const TextStyle body{&fonts.regular14, kBlack};
  // Four lines at most, so that the icon below keeps its place.
  DrawParagraph(picture, body, 9, 29, 222, 4 * 15, caption.body, 1);
  DrawCaptionIcon(picture, IconFor(caption.file), 121);
  return picture;
}

Picture Verdict(const VerdictText& verdict, const Fonts& fonts) {
  // Square, with a black rim: it lands on whatever the scenes left.
  Picture picture(540, 240, kBlack);
  const uint8_t tone = ToneColour(verdict.tone);
  picture.Draw(Card(538, 238, tone, 4, 6.0).OnBackground(tone), 1, 1);
  const TextStyle title{&fonts.heading28, tone, 1, kLightGrey};
  DrawCentredIn(picture, title, 10, 529, 14, verdict.title);

  const Rect view{18, 60, 217, 209};
  const PondMood mood = verdict.tone == Tone::kBalance  ? PondMood::kClear
                        : verdict.tone == Tone::kPoison ? PondMood::kPoisoned
                                                        : PondMood::kMurky;
  const PondLayout layout{0.22, 0.86, true};
  Picture scene = PondScene(view.width(), view.height(), mood, layout);
  const int surface = SurfaceY(view.height(), layout);
  // Only what every pond of this verdict holds: the verdict follows many
  // choices, and a fish the learner left out must not swim in it.
  for (const VerdictItems& items : kVerdictItems)
    if (items.file == verdict.file)
      for (int i = 0; i < items.count; ++i)
        DrawPlaced(scene, items.placements[size_t(i)], surface, BottomY(view.height(), layout));
  picture.FrameRect(view.x1 - 1, view.y1 - 1, view.x2 + 1, view.y2 + 1, kBlack);
  picture.Draw(scene, view.x1, view.y1);

  const TextStyle body{&fonts.regular16, kBlack};
  DrawParagraph(picture, body, 234, 66, 288, 150, verdict.body, 3);
  return picture;
}

// Lays two key lines at the left and a note at the right, between them in height, so the note must
// clear both. The height of 51 fills rows 299 to 349 of the screen.
Picture Strip(const StripText& strip, const Fonts& fonts) {
  Picture picture(kScreenWidth, 51, kBlue);
  picture.FillRect(0, 0, kScreenWidth - 1, 1, kLightBlue);
  DrawKeyLine(picture, 14, 10, strip.first, true, fonts);
  DrawKeyLine(picture, 14, 29, strip.second, false, fonts);
  const TextStyle note{&fonts.bold16, kLightCyan};
  const std::u32string text = DecodeUtf8(strip.note);
  // Right-aligned 14 pixels from the edge: a note 200 wide starts at 640 - 14 - 200 = 426, and the
  // key lines must then end by 410.
  const int note_x = kScreenWidth - 14 - TextWidth(note, text);
  const TextStyle keys{&fonts.bold16};
  const TextStyle action{&fonts.regular16};
  for (const KeyLine* line : {&strip.first, &strip.second}) {
    const int end = 34 + TextWidth(keys, DecodeUtf8(line->keys)) +
                    TextWidth(action, DecodeUtf8(" \u2014 " + line->action));
    if (end + 16 > note_x) throw TextError(line->action, "the line runs into the note beside it");
  }
  DrawText(picture, note, note_x, 19, text);
  return picture;
}

// The message a text that failed came from, as the catalogue names it: the
// text may be the whole message, one line of it, or the message with more.
std::string SourceOf(const Texts& texts, const std::string& text) {
  const auto exact = texts.source_of.find(text);
  if (exact != texts.source_of.end()) return exact->second;
  // The first overlap either way wins, in the order source_of yields them. Empty entries are
  // skipped because an empty string is found in every text.
  for (const auto& [drawn, message] : texts.source_of)
    if (!drawn.empty() &&
        (drawn.find(text) != std::string::npos || text.find(drawn) != std::string::npos))
      return message;
  // With no source found the text stands for itself, and BuildPictureSet then quotes it once.
  return text;
}

}  // namespace

std::array<Rect, kItemCount> BoardLabelBoxes(const Texts& texts, const Fonts& fonts) {
  return LabelBoxes(texts, fonts);
}

std::vector<NamedPicture> BuildPictureSet(const Texts& texts, const Fonts& fonts) {
  std::vector<NamedPicture> set;
  // Runs draw at once, so the lambdas may hold references to loop variables. Only TextError is
  // translated; other exceptions pass through unchanged.
  const auto add = [&](const std::string& file, const auto& draw) {
    try {
      set.push_back({file, draw()});
    } catch (const TextError& error) {
      const std::string source = SourceOf(texts, error.text());
      std::string what = texts.language + ": " + file + ": message \"" + source + "\"";
      if (source != error.text()) what += " (\"" + error.text() + "\")";
      throw std::runtime_error(what + ": " + error.problem());
    }
  };
  add("A-2.pcx", [&] { return Title(texts, fonts); });
  add("ramka.pcx", [&] { return Board(texts, fonts); });
  add("a-1.pcx", [&] { return Pond(texts, fonts); });
  for (int item = 1; item <= kItemCount; ++item) {
    const std::string k = std::to_string(item);
    // One drawing feeds all the variants below, so mask and picture match pixel for pixel; they
    // hold no text and are pushed without add.
    const Picture drawing = DrawItem(item);
    set.push_back({"A" + k + ".pcx", drawing.OnBackground(kLightBlue)});
    // Ac and Am suit a sprite drawn in two steps: AND with the mask keeps the screen where it is
    // white (9 & 15 = 9) and blanks it where black (9 & 0 = 0), then OR adds the drawing, whose
    // black surround changes nothing.
    set.push_back({"Ac" + k + ".pcx", drawing.OnBackground(kBlack)});
    set.push_back({"Am" + k + ".pcx", drawing.Silhouette()});
    add("h" + k + ".pcx", [&] { return Help(item, texts, fonts); });
    // Scenes show the first six on the light-blue panel, facing the caption.
    if (item <= 6) {
      set.push_back({"lA" + k + ".pcx", drawing.OnBackground(kLightBlue)});
      set.push_back({"rA" + k + ".pcx", drawing.Mirrored().OnBackground(kLightBlue)});
    }
  }
  for (const CaptionText& caption : texts.captions)
    add(caption.file, [&] { return Caption(caption, fonts); });
  for (const VerdictText& verdict : texts.verdicts)
    add(verdict.file, [&] { return Verdict(verdict, fonts); });
  for (const StripText& strip : texts.strips) add(strip.file, [&] { return Strip(strip, fonts); });
  return set;
}

}  // namespace mv::artgen
