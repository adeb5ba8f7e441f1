#include "scenery.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "canvas.h"
#include "palette.h"

namespace mv::artgen {

Fonts Fonts::Load(const std::string& dir) {
  const auto load = [&](const char* name) {
    Font font = Font::Load(dir + "/" + name);
    font.GiveCyrillicIItsDiagonal();
    return font;
  };
  return Fonts{load("Uni2-Terminus14.psf.gz"),        load("Uni2-TerminusBold14.psf.gz"),
               load("Uni2-Terminus16.psf.gz"),        load("Uni2-TerminusBold16.psf.gz"),
               load("Uni2-TerminusBold28x14.psf.gz"), load("Uni2-TerminusBold32x16.psf.gz")};
}

void DrawButton(Picture& picture, const Rect& area, const std::string& label, const Fonts& fonts) {
  picture.FillRect(area.x1, area.y1, area.x2, area.y2, kLightGrey);
  picture.FrameRect(area.x1, area.y1, area.x2, area.y2, kBlack);
  picture.FillRect(area.x1 + 1, area.y1 + 1, area.x2 - 1, area.y1 + 1, kWhite);
  picture.FillRect(area.x1 + 1, area.y1 + 1, area.x1 + 1, area.y2 - 1, kWhite);
  picture.FillRect(area.x1 + 1, area.y2 - 1, area.x2 - 1, area.y2 - 1, kDarkGrey);
  picture.FillRect(area.x2 - 1, area.y1 + 1, area.x2 - 1, area.y2 - 1, kDarkGrey);
  const TextStyle style{&fonts.bold14, kBlack};
  CheckWidth(style, label, area.width() - 6);
  const std::u32string text = DecodeUtf8(label);
  DrawText(picture, style, area.x1 + (area.width() - TextWidth(style, text) + 1) / 2,
           area.y1 + (area.height() - LineHeight(style) + 1) / 2, text);
}

Picture MouseIcon(bool left_button) {
  Canvas canvas(12, 16);
  cairo_t* cr = canvas.cr();
  const auto body = [&] {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 6, 6, 5.5, 3.14159, 0);
    cairo_line_to(cr, 11.5, 11);
    cairo_arc(cr, 6, 10.5, 5.5, 0, 3.14159);
    cairo_close_path(cr);
  };
  body();
  SetColour(cr, kWhite);
  cairo_fill(cr);
  cairo_rectangle(cr, left_button ? 1 : 6, 1, 5, 5);
  SetColour(cr, kLightRed);
  cairo_fill(cr);
  body();
  SetColour(cr, kBlack);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Line(cr, 0.5, 6.5, 11.5, 6.5, kBlack);
  Line(cr, 6, 0.5, 6, 6.5, kBlack);
  return canvas.ToPicture();
}

void DrawKeyLine(Picture& picture, int x, int y, const KeyLine& line, bool left_button,
                 const Fonts& fonts) {
  picture.Draw(MouseIcon(left_button), x, y);
  const TextStyle keys{&fonts.bold16, kYellow};
  const TextStyle action{&fonts.regular16, kWhite};
  const std::u32string key_text = DecodeUtf8(line.keys);
  const int text_x = x + 20;
  CheckWidth(action, line.action,
             picture.width() - 4 - text_x - TextWidth(keys, key_text) - 3 * action.font->width());
  DrawText(picture, keys, text_x, y, key_text);
  DrawText(picture, action, text_x + TextWidth(keys, key_text), y,
           DecodeUtf8(" \u2014 " + line.action));
}

int SurfaceY(int height, const PondLayout& layout) {
  return int(std::lround(height * layout.sky));
}
int BottomY(int height, const PondLayout& layout) {
  return int(std::lround(height * layout.bottom));
}

Picture PondScene(int width, int height, PondMood mood, const PondLayout& layout) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  const double w = width, h = height;
  const double surface = SurfaceY(height, layout);
  const double bottom = BottomY(height, layout);

  // Sky, sun and clouds; a poisoned pond lies under a grey sky.
  cairo_rectangle(cr, 0, 0, w, surface);
  SetColour(cr, mood == PondMood::kClear ? kLightCyan : kLightGrey);
  cairo_fill(cr);
  std::vector<Rect> taken = layout.keep_clear;
  // The centre x of the first place for a thing of half-width rx and
  // half-height ry at cy, from `preferred` on, that meets nothing taken.
  const auto place = [&](double preferred, double cy, double rx, double ry) -> std::optional<double> {
    for (int step = 0; step <= 20; ++step) {
      const double fraction = step == 0 ? preferred : 0.05 * step;
      const double cx = w * fraction;
      const Rect box{int(cx - rx) - 2, int(cy - ry) - 2, int(cx + rx) + 2, int(cy + ry) + 2};
      if (box.x1 < 0 || box.x2 >= width) continue;
      const bool meets = std::any_of(taken.begin(), taken.end(), [&](const Rect& r) {
        return box.x1 <= r.x2 && r.x1 <= box.x2 && box.y1 <= r.y2 && r.y1 <= box.y2;
      });
      if (meets) continue;
      taken.push_back(box);
      return cx;
    }
    return std::nullopt;
  };
  if (mood == PondMood::kClear) {
    if (const std::optional<double> sun_x = place(0.86, surface * 0.35, 11, 11)) {
      FillEllipse(cr, *sun_x, surface * 0.35, 11, 11, kYellow);
      FillEllipse(cr, *sun_x, surface * 0.35, 7, 7, kWhite);
    }
  }
  const double clouds[][3] = {{0.18, 0.30, 1.0}, {0.52, 0.22, 0.8}, {0.70, 0.45, 0.6}};
  for (const auto& cloud : clouds) {
    const double cy = surface * cloud[1], s = cloud[2];
    const std::optional<double> at = place(cloud[0], cy + 2 * s, 28 * s, 6 * s + 2 * s);
    if (!at) continue;
    const double cx = *at;
    for (int i = -2; i <= 2; ++i)
      FillEllipse(cr, cx + i * 9 * s, cy + std::abs(i) * 2 * s, 10 * s - std::abs(i) * 1.5, 6 * s,
                  mood == PondMood::kClear ? kWhite : kDarkGrey);
  }
  // The far shore: a line of trees behind the water.
  const uint8_t trees = mood == PondMood::kClear ? kGreen : kDarkGrey;
  for (int i = 0; i * 14 < width + 14; ++i) {
    const double x = i * 14 + (i % 3) * 3;
    const double r = 8 + (i * 7 % 5);
    EllipsePath(cr, x, surface - r * 0.6, r, r);
    SetShade(cr, trees, mood == PondMood::kClear ? kLightGreen : kBrown);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, surface - 4, w, 4);
  SetShade(cr, kGreen, kLightGreen);
  cairo_fill(cr);

  // Water: lighter near the top, darker in the depth.
  uint8_t top = kCyan, deep = kBlue, light = kLightCyan;
  if (mood == PondMood::kMurky) {
    top = kBrown;
    deep = kDarkGrey;
    light = kGreen;
  } else if (mood == PondMood::kPoisoned) {
    top = kMagenta;
    deep = kDarkGrey;
    light = kLightMagenta;
  }
  cairo_rectangle(cr, 0, surface, w, bottom - surface);
  SetColour(cr, top);
  cairo_fill(cr);
  const double depth = bottom - surface;
  cairo_rectangle(cr, 0, surface + depth * 0.62, w, depth * 0.38);
  SetShade(cr, top, deep);
  cairo_fill(cr);
  if (mood == PondMood::kMurky) {
    cairo_rectangle(cr, 0, surface, w, depth);
    SetSprinkle(cr, top, kGreen);
    cairo_fill(cr);
  }
  // Shafts of light slanting down from the surface.
  for (int i = 0; i < 4; ++i) {
    const double x = w * (0.15 + i * 0.22);
    const double shaft[] = {x,      surface,
                            x + 18, surface,
                            x + 60, surface + depth * 0.55,
                            x + 48, surface + depth * 0.55};
    PolygonPath(cr, shaft, 4);
    SetSprinkle(cr, top, light);
    cairo_fill(cr);
  }
  // The surface and its ripples.
  Line(cr, 0, surface + 0.5, w, surface + 0.5, light);
  for (int i = 0; i < width / 40; ++i) {
    const double x = i * 40 + (i % 2) * 17 + 6;
    const double y = surface + 4 + (i % 3) * 5;
    Line(cr, x, y + 0.5, x + 12, y + 0.5, light);
  }
  // Mud and stones on the bottom.
  cairo_move_to(cr, 0, bottom + 4);
  for (int x = 0; x <= width; x += 16)
    cairo_line_to(cr, x, bottom + 3 * std::sin(x * 0.05) + (x % 48 == 0 ? -2 : 0));
  cairo_line_to(cr, w, h);
  cairo_line_to(cr, 0, h);
  cairo_close_path(cr);
  SetShade(cr, kBrown, mood == PondMood::kClear ? kDarkGrey : kBlack);
  cairo_fill(cr);
  for (int i = 0; i * 37 < width; ++i) {
    const double x = i * 37 + (i * 13 % 11);
    const double y = bottom + 6 + (i * 7 % 4) * (h - bottom - 10) / 4;
    if (y > h - 3) continue;
    EllipsePath(cr, x, y, 4 + i % 3, 2.5);
    SetShade(cr, kDarkGrey, kLightGrey);
    cairo_fill(cr);
  }
  // Banks sloping into the water on both sides.
  if (layout.banks) {
    for (int side = 0; side < 2; ++side) {
      const double edge = side == 0 ? 0 : w;
      const double dir = side == 0 ? 1 : -1;
      cairo_move_to(cr, edge, surface - 6);
      cairo_curve_to(cr, edge + dir * w * 0.05, surface - 6, edge + dir * w * 0.06,
                     surface + depth * 0.5, edge + dir * w * 0.10, h);
      cairo_line_to(cr, edge, h);
      cairo_close_path(cr);
      SetSprinkle(cr, kBrown, kDarkGrey);
      cairo_fill(cr);
      cairo_move_to(cr, edge, surface - 8);
      cairo_curve_to(cr, edge + dir * w * 0.05, surface - 8, edge + dir * w * 0.06,
                     surface + depth * 0.5, edge + dir * w * 0.10, h);
      SetColour(cr, mood == PondMood::kClear ? kLightGreen : kGreen);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
  }
  // A few bubbles rising.
  if (mood != PondMood::kMurky) {
    const double bubbles[][3] = {
        {0.34, 0.55, 2.5}, {0.35, 0.42, 2}, {0.62, 0.70, 3}, {0.63, 0.58, 2}, {0.80, 0.40, 2.5}};
    for (const auto& bubble : bubbles) {
      EllipsePath(cr, w * bubble[0], surface + depth * bubble[1], bubble[2], bubble[2]);
      SetColour(cr, kWhite);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  return canvas.ToPicture();
}

}  // namespace mv::artgen
