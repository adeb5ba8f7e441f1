#include "organisms.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "canvas.h"
#include "lesson/state.h"
#include "palette.h"

namespace mv::artgen {
namespace {

// Drawing in fractions of the item's box, so one description serves every
// size; round things take their radius in fractions of the height.
struct Box {
  cairo_t* cr;
  double w, h;

  double X(double f) const { return f * w; }
  double Y(double f) const { return f * h; }
  void Move(double x, double y) const { cairo_move_to(cr, X(x), Y(y)); }
  void To(double x, double y) const { cairo_line_to(cr, X(x), Y(y)); }
  void Curve(double x1, double y1, double x2, double y2, double x3, double y3) const {
    cairo_curve_to(cr, X(x1), Y(y1), X(x2), Y(y2), X(x3), Y(y3));
  }
  void Oval(double x, double y, double rx, double ry) const {
    EllipsePath(cr, X(x), Y(y), Y(rx), Y(ry));
  }
  void Dot(double x, double y, double r, uint8_t colour) const {
    FillEllipse(cr, X(x), Y(y), Y(r), Y(r), colour);
  }
  void Stroke(uint8_t colour, double width = 1.0) const {
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  }
  void Fill(uint8_t colour) const {
    SetColour(cr, colour);
    cairo_fill(cr);
  }
  void FillShade(uint8_t a, uint8_t b) const {
    SetShade(cr, a, b);
    cairo_fill(cr);
  }
  void Segment(double x1, double y1, double x2, double y2, uint8_t colour,
               double width = 1.0) const {
    Line(cr, X(x1), Y(y1), X(x2), Y(y2), colour, width);
  }
  // Everything above (or below) a curve across the box.
  void AboveCurve(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3) const {
    Move(-0.1, y0);
    To(x0, y0);
    Curve(x1, y1, x2, y2, x3, y3);
    To(1.1, y3);
    To(1.1, -0.1);
    To(-0.1, -0.1);
    cairo_close_path(cr);
  }
  void BelowCurve(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3) const {
    Move(-0.1, y0);
    To(x0, y0);
    Curve(x1, y1, x2, y2, x3, y3);
    To(1.1, y3);
    To(1.1, 1.1);
    To(-0.1, 1.1);
    cairo_close_path(cr);
  }
};

struct Curve3 {
  double x0, y0, x1, y1, x2, y2, x3, y3;
};

struct FishColours {
  uint8_t back, back_shade, flank, flank_shade, belly, belly_shade;
  uint8_t fin, fin_shade, fin_ray;
  uint8_t outline;
  uint8_t iris;
};

// Body colour in three bands, blended through one-pixel checkerboards.
void ShadeBody(const Box& b, const std::function<void()>& body, const Curve3& back_line,
               const Curve3& belly_line, const FishColours& c) {
  cairo_save(b.cr);
  body();
  cairo_clip(b.cr);
  b.Move(-0.1, -0.1);
  b.To(1.1, -0.1);
  b.To(1.1, 1.1);
  b.To(-0.1, 1.1);
  cairo_close_path(b.cr);
  b.FillShade(c.flank, c.flank_shade);

  const double band = 2.5 / b.h;
  const Curve3& k = back_line;
  b.AboveCurve(k.x0, k.y0 + band, k.x1, k.y1 + band, k.x2, k.y2 + band, k.x3, k.y3 + band);
  b.FillShade(c.back, c.flank);
  b.AboveCurve(k.x0, k.y0, k.x1, k.y1, k.x2, k.y2, k.x3, k.y3);
  b.FillShade(c.back, c.back_shade);

  const Curve3& e = belly_line;
  b.BelowCurve(e.x0, e.y0 - band, e.x1, e.y1 - band, e.x2, e.y2 - band, e.x3, e.y3 - band);
  b.FillShade(c.belly, c.flank);
  b.BelowCurve(e.x0, e.y0, e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
  b.FillShade(c.belly, c.belly_shade);
  cairo_restore(b.cr);
}

void Fin(const Box& b, const std::function<void()>& path, const FishColours& c,
         const std::function<void()>& rays = {}) {
  path();
  b.FillShade(c.fin, c.fin_shade);
  if (rays) {
    cairo_save(b.cr);
    path();
    cairo_clip(b.cr);
    rays();
    cairo_restore(b.cr);
  }
  path();
  b.Stroke(c.outline);
}

// Rays fanning out from a base point to points along an edge.
void Rays(const Box& b, double base_x, double base_y, double from_x, double from_y, double to_x,
          double to_y, int count, uint8_t colour) {
  for (int i = 0; i < count; ++i) {
    const double t = (i + 0.5) / count;
    b.Segment(base_x, base_y, from_x + (to_x - from_x) * t, from_y + (to_y - from_y) * t, colour);
  }
}

void Eye(const Box& b, double x, double y, double r, const FishColours& c) {
  b.Dot(x, y, r, c.outline);
  b.Dot(x, y, r * 0.8, c.iris);
  b.Dot(x - r * 0.1 * b.h / b.w, y, r * 0.45, kBlack);
  b.Dot(x - r * 0.35 * b.h / b.w, y - r * 0.3, r * 0.15, kWhite);
}

// Overlapping arcs in rows: fish scales.
void Scales(const Box& b, double x0, double x1, double y0, double y1, double size_px,
            uint8_t colour) {
  const double step_x = size_px / b.w;
  const double step_y = size_px * 0.8 / b.h;
  int row = 0;
  for (double y = y0; y <= y1; y += step_y, ++row) {
    for (double x = x0 + (row % 2) * step_x / 2; x <= x1; x += step_x) {
      cairo_new_sub_path(b.cr);
      cairo_arc(b.cr, b.X(x), b.Y(y), size_px * 0.5, -1.4, 1.4);
    }
  }
  b.Stroke(colour);
}

void Pike(const Box& b) {
  const FishColours c{kGreen, kDarkGrey, kGreen, kLightGreen, kWhite, kLightGrey,
                      kBrown, kLightRed, kRed,   kBlack,      kYellow};
  const auto body = [&] {
    b.Move(0.005, 0.50);
    b.Curve(0.03, 0.44, 0.07, 0.39, 0.11, 0.37);
    b.Curve(0.19, 0.31, 0.30, 0.23, 0.43, 0.23);
    b.Curve(0.58, 0.23, 0.72, 0.33, 0.83, 0.40);
    b.To(0.83, 0.61);
    b.Curve(0.72, 0.68, 0.58, 0.79, 0.43, 0.79);
    b.Curve(0.28, 0.79, 0.17, 0.73, 0.10, 0.65);
    b.Curve(0.06, 0.61, 0.02, 0.56, 0.005, 0.50);
    cairo_close_path(b.cr);
  };
  // Tail, dorsal, anal and pelvic fins lie behind the body.
  Fin(
      b,
      [&] {
        b.Move(0.80, 0.39);
        b.Curve(0.88, 0.33, 0.95, 0.16, 0.995, 0.05);
        b.Curve(0.99, 0.25, 0.955, 0.40, 0.945, 0.50);
        b.Curve(0.955, 0.60, 0.99, 0.75, 0.995, 0.95);
        b.Curve(0.95, 0.84, 0.88, 0.68, 0.80, 0.62);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.82, 0.50, 0.995, 0.05, 0.995, 0.95, 9, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.61, 0.30);
        b.Curve(0.62, 0.15, 0.65, 0.03, 0.69, 0.02);
        b.Curve(0.74, 0.02, 0.76, 0.22, 0.78, 0.40);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.70, 0.40, 0.63, 0.05, 0.78, 0.20, 6, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.62, 0.70);
        b.Curve(0.64, 0.85, 0.67, 0.97, 0.70, 0.98);
        b.Curve(0.75, 0.97, 0.77, 0.80, 0.78, 0.62);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.70, 0.60, 0.64, 0.95, 0.78, 0.80, 5, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.44, 0.74);
        b.Curve(0.46, 0.86, 0.49, 0.96, 0.51, 0.96);
        b.Curve(0.54, 0.94, 0.55, 0.85, 0.55, 0.75);
        cairo_close_path(b.cr);
      },
      c);

  ShadeBody(b, body, {0.02, 0.46, 0.25, 0.35, 0.6, 0.36, 0.85, 0.47},
            {0.02, 0.53, 0.25, 0.72, 0.6, 0.70, 0.85, 0.58}, c);
  // Pale bean-shaped spots in rows along the flank.
  cairo_save(b.cr);
  body();
  cairo_clip(b.cr);
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < 14; ++i) {
      const double x = 0.25 + i * 0.042 + (row % 2) * 0.021;
      const double y = 0.37 + row * 0.11 + 0.02 * std::sin(i * 1.7 + row);
      if (x > 0.82) continue;
      b.Oval(x, y, 0.045, 0.028);
      SetShade(b.cr, kYellow, kLightGreen);
      cairo_fill(b.cr);
    }
  }
  // Lateral line.
  b.Move(0.21, 0.46);
  b.Curve(0.40, 0.44, 0.60, 0.46, 0.83, 0.50);
  b.Stroke(kDarkGrey);
  cairo_restore(b.cr);

  body();
  b.Stroke(c.outline);
  // Gill cover and the long duck-bill jaw.
  b.Move(0.19, 0.33);
  b.Curve(0.215, 0.42, 0.215, 0.58, 0.18, 0.70);
  b.Stroke(kDarkGrey);
  b.Move(0.005, 0.50);
  b.Curve(0.04, 0.52, 0.08, 0.54, 0.11, 0.55);
  b.Stroke(kBlack);
  for (int i = 0; i < 5; ++i) b.Dot(0.02 + i * 0.018, 0.515 + i * 0.008, 0.012, kWhite);
  Eye(b, 0.125, 0.43, 0.085, c);
  // Pectoral fin over the body.
  Fin(
      b,
      [&] {
        b.Move(0.20, 0.62);
        b.Curve(0.22, 0.72, 0.26, 0.80, 0.28, 0.80);
        b.Curve(0.29, 0.74, 0.26, 0.64, 0.23, 0.60);
        cairo_close_path(b.cr);
      },
      c);
}

void Perch(const Box& b) {
  const FishColours c{kGreen,    kDarkGrey, kLightGreen, kYellow, kWhite, kYellow,
                      kLightRed, kRed,      kRed,        kBlack,  kYellow};
  const auto body = [&] {
    b.Move(0.01, 0.56);
    b.Curve(0.04, 0.48, 0.10, 0.40, 0.18, 0.32);
    b.Curve(0.24, 0.26, 0.32, 0.22, 0.42, 0.22);
    b.Curve(0.58, 0.23, 0.72, 0.36, 0.81, 0.43);
    b.To(0.81, 0.62);
    b.Curve(0.70, 0.70, 0.58, 0.84, 0.40, 0.86);
    b.Curve(0.25, 0.87, 0.12, 0.80, 0.06, 0.70);
    b.Curve(0.03, 0.66, 0.01, 0.61, 0.01, 0.56);
    cairo_close_path(b.cr);
  };
  Fin(
      b,
      [&] {
        b.Move(0.78, 0.42);
        b.Curve(0.86, 0.36, 0.94, 0.22, 0.995, 0.14);
        b.Curve(0.99, 0.30, 0.96, 0.44, 0.955, 0.52);
        b.Curve(0.96, 0.62, 0.99, 0.76, 0.995, 0.92);
        b.Curve(0.93, 0.84, 0.86, 0.70, 0.78, 0.62);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.80, 0.52, 0.995, 0.14, 0.995, 0.92, 8, c.fin_ray); });
  // The spiny first dorsal fin: grey, with a black spot at its end.
  const FishColours spiny{c.back,    c.back_shade,  c.flank,    c.flank_shade,
                          c.belly,   c.belly_shade, kLightGrey, kDarkGrey,
                          kDarkGrey, kBlack,        c.iris};
  Fin(
      b,
      [&] {
        b.Move(0.25, 0.30);
        for (int i = 0; i < 7; ++i) {
          const double x = 0.27 + i * 0.04;
          b.To(x, 0.01 + 0.015 * i);
          b.To(x + 0.02, 0.10 + 0.015 * i);
        }
        b.To(0.56, 0.27);
        cairo_close_path(b.cr);
      },
      spiny,
      [&] {
        b.Oval(0.50, 0.15, 0.09, 0.08);
        b.Fill(kBlack);
      });
  Fin(
      b,
      [&] {
        b.Move(0.56, 0.26);
        b.Curve(0.58, 0.12, 0.64, 0.08, 0.68, 0.10);
        b.Curve(0.72, 0.12, 0.74, 0.26, 0.75, 0.36);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.65, 0.32, 0.58, 0.09, 0.74, 0.20, 5, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.58, 0.78);
        b.Curve(0.60, 0.90, 0.64, 0.99, 0.67, 0.99);
        b.Curve(0.71, 0.96, 0.72, 0.82, 0.73, 0.70);
        cairo_close_path(b.cr);
      },
      c);
  Fin(
      b,
      [&] {
        b.Move(0.30, 0.82);
        b.Curve(0.31, 0.92, 0.34, 0.99, 0.37, 0.99);
        b.Curve(0.40, 0.97, 0.41, 0.90, 0.40, 0.84);
        cairo_close_path(b.cr);
      },
      c);

  ShadeBody(b, body, {0.03, 0.48, 0.25, 0.30, 0.6, 0.33, 0.83, 0.49},
            {0.03, 0.64, 0.25, 0.80, 0.6, 0.78, 0.83, 0.60}, c);
  // Six dark bars down the flanks.
  cairo_save(b.cr);
  body();
  cairo_clip(b.cr);
  for (int i = 0; i < 6; ++i) {
    const double x = 0.27 + i * 0.09;
    b.Move(x - 0.025, 0.10);
    b.Curve(x - 0.035, 0.35, x - 0.01, 0.55, x - 0.005, 0.70);
    b.To(x + 0.025, 0.68);
    b.Curve(x + 0.02, 0.50, x + 0.02, 0.30, x + 0.025, 0.10);
    cairo_close_path(b.cr);
    b.FillShade(kGreen, kDarkGrey);
  }
  cairo_restore(b.cr);

  body();
  b.Stroke(c.outline);
  b.Move(0.23, 0.30);
  b.Curve(0.26, 0.42, 0.26, 0.58, 0.21, 0.76);
  b.Stroke(kGreen);
  b.Move(0.01, 0.56);
  b.Curve(0.04, 0.58, 0.07, 0.60, 0.09, 0.60);
  b.Stroke(kBlack);
  Eye(b, 0.12, 0.44, 0.095, c);
  Fin(
      b,
      [&] {
        b.Move(0.26, 0.56);
        b.Curve(0.29, 0.66, 0.33, 0.72, 0.36, 0.72);
        b.Curve(0.37, 0.66, 0.33, 0.58, 0.29, 0.54);
        cairo_close_path(b.cr);
      },
      c);
}

void CrucianCarp(const Box& b) {
  const FishColours c{kBrown, kDarkGrey, kYellow, kBrown, kYellow, kWhite,
                      kBrown, kRed,      kRed,    kBlack, kYellow};
  const auto body = [&] {
    b.Move(0.02, 0.54);
    b.Curve(0.05, 0.42, 0.12, 0.32, 0.22, 0.25);
    b.Curve(0.32, 0.18, 0.45, 0.16, 0.55, 0.18);
    b.Curve(0.68, 0.22, 0.76, 0.34, 0.81, 0.42);
    b.To(0.81, 0.63);
    b.Curve(0.74, 0.74, 0.64, 0.90, 0.48, 0.92);
    b.Curve(0.30, 0.93, 0.14, 0.84, 0.07, 0.72);
    b.Curve(0.04, 0.66, 0.02, 0.60, 0.02, 0.54);
    cairo_close_path(b.cr);
  };
  Fin(
      b,
      [&] {
        b.Move(0.78, 0.42);
        b.Curve(0.86, 0.34, 0.94, 0.20, 0.99, 0.14);
        b.Curve(0.99, 0.30, 0.95, 0.44, 0.945, 0.52);
        b.Curve(0.95, 0.62, 0.99, 0.76, 0.99, 0.90);
        b.Curve(0.93, 0.84, 0.86, 0.72, 0.78, 0.62);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.80, 0.52, 0.99, 0.14, 0.99, 0.90, 8, c.fin_ray); });
  // The long, high dorsal fin of a carp.
  Fin(
      b,
      [&] {
        b.Move(0.33, 0.22);
        b.Curve(0.36, 0.06, 0.42, 0.01, 0.46, 0.01);
        b.Curve(0.56, 0.03, 0.66, 0.12, 0.74, 0.30);
        b.To(0.70, 0.34);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.55, 0.30, 0.38, 0.02, 0.73, 0.25, 8, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.60, 0.84);
        b.Curve(0.62, 0.95, 0.66, 0.99, 0.69, 0.99);
        b.Curve(0.72, 0.96, 0.73, 0.82, 0.73, 0.74);
        cairo_close_path(b.cr);
      },
      c);
  Fin(
      b,
      [&] {
        b.Move(0.36, 0.88);
        b.Curve(0.37, 0.96, 0.40, 0.995, 0.43, 0.995);
        b.Curve(0.46, 0.97, 0.47, 0.92, 0.46, 0.88);
        cairo_close_path(b.cr);
      },
      c);

  ShadeBody(b, body, {0.04, 0.44, 0.25, 0.24, 0.6, 0.27, 0.83, 0.47},
            {0.04, 0.68, 0.25, 0.88, 0.6, 0.86, 0.83, 0.62}, c);
  cairo_save(b.cr);
  body();
  cairo_clip(b.cr);
  Scales(b, 0.30, 0.80, 0.24, 0.86, 7.0, kBrown);
  cairo_restore(b.cr);

  body();
  b.Stroke(c.outline);
  b.Move(0.25, 0.22);
  b.Curve(0.29, 0.40, 0.29, 0.60, 0.24, 0.82);
  b.Stroke(kBrown);
  b.Move(0.02, 0.54);
  b.Curve(0.04, 0.56, 0.06, 0.58, 0.08, 0.58);
  b.Stroke(kBlack);
  Eye(b, 0.13, 0.42, 0.085, c);
  Fin(
      b,
      [&] {
        b.Move(0.28, 0.62);
        b.Curve(0.31, 0.72, 0.35, 0.78, 0.39, 0.78);
        b.Curve(0.40, 0.72, 0.36, 0.64, 0.31, 0.60);
        cairo_close_path(b.cr);
      },
      c);
}

void Roach(const Box& b) {
  const FishColours c{kBlue,     kDarkGrey, kWhite, kLightGrey, kWhite,   kWhite,
                      kLightRed, kRed,      kRed,   kBlack,     kLightRed};
  const auto body = [&] {
    b.Move(0.01, 0.50);
    b.Curve(0.04, 0.40, 0.12, 0.28, 0.22, 0.21);
    b.Curve(0.32, 0.15, 0.42, 0.14, 0.52, 0.17);
    b.Curve(0.64, 0.22, 0.74, 0.34, 0.81, 0.42);
    b.To(0.81, 0.60);
    b.Curve(0.72, 0.68, 0.60, 0.82, 0.44, 0.84);
    b.Curve(0.28, 0.86, 0.14, 0.78, 0.07, 0.66);
    b.Curve(0.04, 0.62, 0.01, 0.56, 0.01, 0.50);
    cairo_close_path(b.cr);
  };
  Fin(
      b,
      [&] {
        b.Move(0.78, 0.42);
        b.Curve(0.86, 0.34, 0.94, 0.14, 0.995, 0.04);
        b.Curve(0.99, 0.26, 0.95, 0.42, 0.935, 0.51);
        b.Curve(0.95, 0.60, 0.99, 0.78, 0.995, 0.96);
        b.Curve(0.93, 0.86, 0.86, 0.70, 0.78, 0.60);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.80, 0.51, 0.995, 0.04, 0.995, 0.96, 8, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.42, 0.18);
        b.Curve(0.44, 0.06, 0.47, 0.00, 0.50, 0.00);
        b.Curve(0.55, 0.04, 0.58, 0.14, 0.61, 0.22);
        cairo_close_path(b.cr);
      },
      c, [&] { Rays(b, 0.52, 0.24, 0.45, 0.04, 0.60, 0.18, 5, c.fin_ray); });
  Fin(
      b,
      [&] {
        b.Move(0.58, 0.76);
        b.Curve(0.60, 0.88, 0.63, 0.97, 0.66, 0.97);
        b.Curve(0.70, 0.94, 0.71, 0.80, 0.72, 0.70);
        cairo_close_path(b.cr);
      },
      c);
  Fin(
      b,
      [&] {
        b.Move(0.38, 0.82);
        b.Curve(0.39, 0.92, 0.42, 0.98, 0.45, 0.98);
        b.Curve(0.48, 0.95, 0.49, 0.88, 0.48, 0.82);
        cairo_close_path(b.cr);
      },
      c);

  ShadeBody(b, body, {0.03, 0.40, 0.25, 0.22, 0.6, 0.26, 0.83, 0.46},
            {0.03, 0.60, 0.25, 0.74, 0.6, 0.74, 0.83, 0.57}, c);
  cairo_save(b.cr);
  body();
  cairo_clip(b.cr);
  Scales(b, 0.28, 0.80, 0.24, 0.80, 6.0, kLightGrey);
  b.Move(0.22, 0.44);
  b.Curve(0.40, 0.50, 0.60, 0.52, 0.81, 0.51);
  b.Stroke(kDarkGrey);
  cairo_restore(b.cr);

  body();
  b.Stroke(c.outline);
  b.Move(0.23, 0.24);
  b.Curve(0.27, 0.40, 0.27, 0.58, 0.22, 0.76);
  b.Stroke(kDarkGrey);
  b.Move(0.01, 0.50);
  b.Curve(0.03, 0.52, 0.05, 0.53, 0.07, 0.53);
  b.Stroke(kBlack);
  Eye(b, 0.12, 0.41, 0.10, c);
  Fin(
      b,
      [&] {
        b.Move(0.27, 0.58);
        b.Curve(0.30, 0.68, 0.34, 0.74, 0.38, 0.74);
        b.Curve(0.39, 0.68, 0.35, 0.60, 0.30, 0.56);
        cairo_close_path(b.cr);
      },
      c);
}

void Daphnia(const Box& box) {
  // Drawn in the box's own pixels.
  const Box b{box.cr, 1.0, 1.0};
  cairo_save(b.cr);
  cairo_scale(b.cr, box.w / 80.0, box.h / 72.0);
  const auto carapace = [&] {
    b.Move(30, 14);
    b.Curve(44, 6, 60, 12, 68, 24);
    b.Curve(74, 34, 72, 48, 66, 56);
    b.Curve(70, 62, 75, 66, 78, 70);  // the tail spine
    b.Curve(72, 68, 64, 64, 58, 62);
    b.Curve(48, 66, 36, 64, 30, 58);
    b.Curve(22, 48, 22, 24, 30, 14);
    cairo_close_path(b.cr);
  };
  const auto head = [&] {
    b.Move(32, 16);
    b.Curve(26, 8, 18, 10, 14, 20);
    b.Curve(10, 28, 8, 36, 12, 43);  // the beak
    b.Curve(18, 40, 26, 37, 32, 34);
    cairo_close_path(b.cr);
  };
  carapace();
  b.FillShade(kLightCyan, kWhite);
  cairo_save(b.cr);
  carapace();
  cairo_clip(b.cr);
  b.Move(66, 20);
  b.Curve(76, 40, 66, 58, 50, 66);
  b.To(80, 72);
  b.To(80, 10);
  cairo_close_path(b.cr);
  b.FillShade(kLightCyan, kCyan);
  // Legs beating inside the shell.
  for (int i = 0; i < 5; ++i) {
    const double x = 38 + i * 5.5;
    b.Move(x, 40);
    b.Curve(x - 3, 46, x - 1, 50, x - 4, 57);
    b.Stroke(kCyan);
  }
  // The gut, green with eaten algae.
  for (int pass = 0; pass < 2; ++pass) {
    b.Move(30, 32);
    b.Curve(38, 24, 54, 26, 59, 36);
    b.Curve(63, 44, 63, 52, 62, 58);
    b.Stroke(pass ? kLightGreen : kGreen, pass ? 1.0 : 3.0);
  }
  // Eggs in the brood pouch.
  for (int i = 0; i < 4; ++i) {
    const double x = 40 + i * 6.5;
    const double y = 19 + (i % 2) * 2.5 + (i == 3 ? 3 : 0);
    b.Dot(x, y, 3.2, kBrown);
    b.Dot(x - 0.5, y - 0.7, 1.8, kYellow);
  }
  cairo_restore(b.cr);
  carapace();
  b.Stroke(kBlue);

  head();
  b.FillShade(kLightCyan, kWhite);
  head();
  b.Stroke(kBlue);
  b.Dot(20, 22, 4.5, kBlack);
  b.Dot(19, 20.5, 1.2, kWhite);
  b.Dot(26, 30, 1.3, kBlack);
  // The big branched antennae it rows with, tipped with bristles.
  b.Move(29, 27);
  b.Curve(26, 20, 22, 15, 18, 12);
  b.Stroke(kBlue, 2.5);
  const double tips[][2] = {{4, 3}, {3, 17}};
  for (const auto& tip : tips) {
    b.Move(18, 12);
    b.To(tip[0], tip[1]);
    b.Stroke(kBlue, 1.5);
    const double dx = tip[0] - 18, dy = tip[1] - 12;
    const double length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    for (int i = -1; i <= 1; ++i)
      b.Segment(tip[0], tip[1], tip[0] + 3 * ux - 3 * uy * i, tip[1] + 3 * uy + 3 * ux * i, kBlue);
  }
  // A young one beside it.
  const auto young = [&] {
    b.Move(14, 54);
    b.Curve(20, 52, 24, 58, 22, 64);
    b.Curve(24, 66, 26, 68, 27, 70);
    b.Curve(22, 69, 18, 68, 14, 66);
    b.Curve(8, 64, 8, 56, 14, 54);
    cairo_close_path(b.cr);
  };
  young();
  b.FillShade(kLightCyan, kWhite);
  young();
  b.Stroke(kBlue);
  b.Dot(11.5, 57.5, 2, kBlack);
  b.Segment(13, 55, 6, 49, kBlue, 1.5);
  b.Segment(6, 49, 2, 46, kBlue);
  b.Segment(6, 49, 2, 52, kBlue);
  b.Dot(18, 60, 1.5, kLightGreen);
  cairo_restore(b.cr);
}

void Crayfish(const Box& b) {
  const uint8_t shell = kBrown, shell_shade = kGreen, dark = kRed, outline = kBlack;
  // Legs first, under the shell.
  for (int side = -1; side <= 1; side += 2) {
    for (int i = 0; i < 4; ++i) {
      const double x = 0.38 + i * 0.055;
      const double knee_y = 0.5 + side * (0.26 + 0.01 * i);
      const double foot_y = 0.5 + side * (0.38 - 0.02 * i);
      b.Move(x, 0.5 + side * 0.10);
      b.To(x + 0.02, knee_y);
      b.To(x + 0.07, foot_y);
      b.Stroke(outline, 2.5);
      b.Move(x, 0.5 + side * 0.10);
      b.To(x + 0.02, knee_y);
      b.To(x + 0.07, foot_y);
      b.Stroke(shell, 1.0);
    }
  }
  // Antennae reaching forward between the claws, and the short feelers.
  for (int side = -1; side <= 1; side += 2) {
    b.Move(0.22, 0.5 + side * 0.03);
    b.Curve(0.14, 0.5 + side * 0.05, 0.06, 0.5 + side * 0.10, 0.005, 0.5 + side * 0.16);
    b.Stroke(dark);
    b.Segment(0.20, 0.5 + side * 0.02, 0.10, 0.5 + side * 0.05, dark);
  }
  // Claws: a jointed arm, then the pincer held a little open.
  {
    const Box p{b.cr, 1.0, 1.0};
    cairo_save(p.cr);
    cairo_scale(p.cr, b.w / 113.0, b.h / 80.0);
    for (int side = -1; side <= 1; side += 2) {
      const auto y = [&](double dy) { return 40 + side * dy; };
      for (int pass = 0; pass < 2; ++pass) {
        p.Move(40, y(8));
        p.To(35, y(16));
        p.To(29, y(21));
        p.Stroke(pass ? shell : outline, pass ? 3.0 : 5.0);
      }
      const auto pincer = [&] {
        p.Move(31, y(19));
        p.Curve(33, y(27), 29, y(33), 23, y(33));
        p.To(13, y(32));
        p.Curve(7, y(32), 3, y(31), 1, y(29));
        p.Curve(4, y(27), 8, y(26), 12, y(26));
        p.Curve(8, y(24), 5, y(23), 2, y(21));
        p.Curve(5, y(18), 9, y(17), 14, y(17));
        p.Curve(20, y(16), 27, y(16), 31, y(19));
        cairo_close_path(p.cr);
      };
      pincer();
      p.FillShade(shell, shell_shade);
      cairo_save(p.cr);
      pincer();
      cairo_clip(p.cr);
      p.Oval(22, y(24), 6, 3);
      p.FillShade(shell, kYellow);
      p.Move(0, y(18));
      p.To(8, y(18));
      p.To(8, y(34));
      p.To(0, y(34));
      cairo_close_path(p.cr);
      p.Fill(dark);
      cairo_restore(p.cr);
      pincer();
      p.Stroke(outline);
      for (int i = 0; i < 4; ++i) p.Dot(16 + i * 3.5, y(29.5), 0.8, kYellow);
    }
    cairo_restore(p.cr);
  }
  // Tail fan.
  const auto fan = [&] {
    b.Move(0.84, 0.42);
    b.Curve(0.90, 0.30, 0.97, 0.26, 0.995, 0.30);
    b.Curve(0.98, 0.42, 0.98, 0.58, 0.995, 0.70);
    b.Curve(0.97, 0.74, 0.90, 0.70, 0.84, 0.58);
    cairo_close_path(b.cr);
  };
  fan();
  b.FillShade(shell, kYellow);
  fan();
  b.Stroke(outline);
  b.Segment(0.86, 0.5, 0.99, 0.38, dark);
  b.Segment(0.86, 0.5, 0.99, 0.62, dark);
  b.Segment(0.86, 0.5, 0.995, 0.50, dark);
  // Tail segments, each a rounded plate.
  for (int i = 4; i >= 0; --i) {
    const double x = 0.58 + i * 0.055;
    const double half = 0.15 - i * 0.012;
    b.Oval(x, 0.5, 0.10, half * 1.0);
    b.FillShade(shell, shell_shade);
    b.Oval(x, 0.5, 0.10, half * 1.0);
    b.Stroke(outline);
    b.Segment(x - 0.01, 0.5 - half * 0.6, x - 0.01, 0.5 + half * 0.6, dark);
  }
  // The shell over head and chest, with the pointed snout.
  const auto carapace = [&] {
    b.Move(0.17, 0.50);
    b.Curve(0.22, 0.44, 0.26, 0.38, 0.34, 0.35);
    b.Curve(0.44, 0.32, 0.54, 0.33, 0.60, 0.38);
    b.Curve(0.63, 0.44, 0.63, 0.56, 0.60, 0.62);
    b.Curve(0.54, 0.67, 0.44, 0.68, 0.34, 0.65);
    b.Curve(0.26, 0.62, 0.22, 0.56, 0.17, 0.50);
    cairo_close_path(b.cr);
  };
  carapace();
  b.FillShade(shell, shell_shade);
  cairo_save(b.cr);
  carapace();
  cairo_clip(b.cr);
  b.Oval(0.44, 0.46, 0.14, 0.06);
  b.FillShade(shell, kYellow);
  b.Move(0.38, 0.36);
  b.Curve(0.42, 0.45, 0.42, 0.55, 0.38, 0.64);
  b.Stroke(dark);
  cairo_restore(b.cr);
  carapace();
  b.Stroke(outline);
  // Eyes on short stalks.
  for (int side = -1; side <= 1; side += 2) {
    b.Segment(0.24, 0.5 + side * 0.04, 0.21, 0.5 + side * 0.09, outline, 1.5);
    b.Dot(0.21, 0.5 + side * 0.09, 0.035, kBlack);
  }
}

void Reeds(const Box& box) {
  const Box b{box.cr, 1.0, 1.0};
  cairo_save(b.cr);
  cairo_scale(b.cr, box.w / 65.0, box.h / 125.0);
  struct Stem {
    double base_x, top_x, top_y;
    bool plume;
  };
  const Stem stems[] = {
      {22, 12, 24, true},  {32, 30, 6, true},   {42, 50, 28, true},
      {28, 38, 50, false}, {48, 56, 64, false},
  };
  // Long narrow blades arching out from the stems and drooping at the tip.
  const auto blade = [&](double x, double y, double tip_x, double tip_y) {
    const double dx = tip_x - x;
    const auto path = [&] {
      b.Move(x, y);
      b.Curve(x + dx * 0.35, y - 14, x + dx * 0.8, tip_y - 8, tip_x, tip_y);
      b.Curve(x + dx * 0.75, tip_y - 4, x + dx * 0.35, y - 8, x, y + 4);
      cairo_close_path(b.cr);
    };
    path();
    b.FillShade(kLightGreen, kGreen);
    path();
    b.Stroke(kGreen);
  };
  for (const Stem& s : stems) {
    for (int pass = 0; pass < 2; ++pass) {
      b.Move(s.base_x, 123);
      b.Curve(s.base_x, 80, s.top_x, 60, s.top_x, s.top_y + 4);
      b.Stroke(pass ? kLightGreen : kGreen, pass ? 1.0 : 2.5);
    }
  }
  blade(24, 92, 2, 100);
  blade(30, 70, 4, 62);
  blade(36, 84, 62, 92);
  blade(44, 58, 63, 70);
  blade(31, 40, 10, 52);
  blade(46, 104, 64, 116);
  blade(26, 110, 6, 122);
  blade(38, 30, 58, 44);
  // Feathery plumes hanging to one side, silvery purple-brown.
  for (const Stem& s : stems) {
    if (!s.plume) continue;
    const double x = s.top_x, y = s.top_y;
    const auto plume = [&] {
      b.Move(x, y);
      b.Curve(x + 7, y - 2, x + 12, y + 10, x + 10, y + 24);
      b.Curve(x + 6, y + 18, x + 1, y + 14, x - 1, y + 8);
      b.Curve(x - 2, y + 5, x - 2, y + 2, x, y);
      cairo_close_path(b.cr);
    };
    plume();
    b.FillShade(kBrown, kLightGrey);
    cairo_save(b.cr);
    plume();
    cairo_clip(b.cr);
    for (int i = 0; i < 6; ++i)
      b.Segment(x - 1 + i * 0.6, y + 1 + i * 2.5, x + 6 + i * 0.9, y + 7 + i * 3.2, kMagenta);
    cairo_restore(b.cr);
    plume();
    b.Stroke(kBrown);
    b.Segment(x, y + 4, x, y - 1, kGreen, 1.5);
  }
  // Mud at the roots.
  b.Oval(33, 123, 28, 2.5);
  b.FillShade(kBrown, kDarkGrey);
  cairo_restore(b.cr);
}

void WaterLily(const Box& b) {
  // Stalks down to the roots in the mud.
  const double stalk_tops[][2] = {{0.22, 0.64}, {0.52, 0.52}, {0.80, 0.66}};
  for (const auto& top : stalk_tops) {
    b.Move(top[0], top[1]);
    b.Curve(top[0] + 0.04, 0.80, top[0] - 0.04, 0.90, top[0] + 0.02, 0.995);
    b.Stroke(kGreen, 2.0);
  }
  // Floating leaves seen from the bank: flat ovals with a notch.
  const auto pad = [&](double x, double y, double rx, double ry, double notch) {
    const auto path = [&] {
      const double r_x = b.Y(rx), r_y = b.Y(ry);
      cairo_save(b.cr);
      cairo_translate(b.cr, b.X(x), b.Y(y));
      cairo_scale(b.cr, r_x, r_y);
      cairo_move_to(b.cr, 0, 0);
      cairo_arc(b.cr, 0, 0, 1, notch + 0.25, notch - 0.25 + 6.283185307179586);
      cairo_close_path(b.cr);
      cairo_restore(b.cr);
    };
    path();
    b.FillShade(kGreen, kLightGreen);
    cairo_save(b.cr);
    path();
    cairo_clip(b.cr);
    b.Oval(x - 0.02, y - 0.03, rx * 0.7, ry * 0.5);
    b.Fill(kLightGreen);
    for (int i = 0; i < 6; ++i) {
      const double a = notch + 0.6 + i * 0.9;
      b.Segment(x, y, x + std::cos(a) * b.Y(rx) / b.w, y + std::sin(a) * ry, kGreen);
    }
    cairo_restore(b.cr);
    path();
    b.Stroke(kGreen);
  };
  pad(0.22, 0.66, 0.44, 0.13, 0.5);
  pad(0.80, 0.68, 0.40, 0.12, 2.6);
  pad(0.52, 0.74, 0.50, 0.15, 1.4);
  // The flower: pointed white petals round a golden heart.
  const double fx = 0.50, fy = 0.50;
  const auto petal = [&](double angle, double length, uint8_t fill, uint8_t shade) {
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double px = -dy, py = dx;
    const double unit_x = b.h / b.w;
    const double tip_x = fx + dx * length * unit_x, tip_y = fy + dy * length * 0.55;
    const double side = 0.07;
    b.Move(fx + px * side * unit_x, fy + py * side * 0.55);
    b.Curve(fx + (px * side + dx * length * 0.6) * unit_x,
            fy + (py * side + dy * length * 0.6) * 0.55, tip_x + px * 0.02 * unit_x,
            tip_y + py * 0.02, tip_x, tip_y);
    b.Curve(tip_x - px * 0.02 * unit_x, tip_y - py * 0.02,
            fx + (-px * side + dx * length * 0.6) * unit_x,
            fy + (-py * side + dy * length * 0.6) * 0.55, fx - px * side * unit_x,
            fy - py * side * 0.55);
    cairo_close_path(b.cr);
    b.FillShade(fill, shade);
    b.Move(fx + px * side * unit_x, fy + py * side * 0.55);
    b.Curve(fx + (px * side + dx * length * 0.6) * unit_x,
            fy + (py * side + dy * length * 0.6) * 0.55, tip_x + px * 0.02 * unit_x,
            tip_y + py * 0.02, tip_x, tip_y);
    b.Curve(tip_x - px * 0.02 * unit_x, tip_y - py * 0.02,
            fx + (-px * side + dx * length * 0.6) * unit_x,
            fy + (-py * side + dy * length * 0.6) * 0.55, fx - px * side * unit_x,
            fy - py * side * 0.55);
    cairo_close_path(b.cr);
    b.Stroke(kLightGrey);
  };
  const double pi = 3.141592653589793;
  // Back petals, then the outer ring, then the upright ones in front.
  for (int i = 0; i < 5; ++i) petal(pi + 0.25 + i * (pi - 0.5) / 4, 0.62, kLightGrey, kWhite);
  petal(pi - 0.05, 0.70, kWhite, kLightGrey);
  petal(0.05, 0.70, kWhite, kLightGrey);
  petal(pi + 0.5, 0.80, kWhite, kWhite);
  petal(2 * pi - 0.5, 0.80, kWhite, kWhite);
  b.Oval(fx, fy - 0.04, 0.16, 0.09);
  b.FillShade(kYellow, kBrown);
  for (int i = 0; i < 7; ++i) {
    const double x = fx + (i - 3) * 0.022;
    b.Segment(x, fy - 0.08, x + (i - 3) * 0.006, fy - 0.20 - 0.04 * (i % 2), kYellow, 1.5);
  }
  petal(1.5 * pi - 0.15, 0.85, kWhite, kWhite);
  petal(1.5 * pi + 0.15, 0.85, kWhite, kWhite);
}

void GreenAlgae(const Box& b) {
  // A drifting mat of threads, the mass of them in one shade...
  b.Oval(0.52, 0.55, 0.58, 0.30);
  b.FillShade(kGreen, kLightGreen);
  b.Oval(0.30, 0.42, 0.34, 0.22);
  b.FillShade(kGreen, kLightGreen);
  // ...and single threads winding through and out of it.
  for (int i = 0; i < 9; ++i) {
    const double y = 0.15 + i * 0.09;
    const double phase = i * 1.3;
    b.Move(0.02 + 0.03 * (i % 3), y);
    for (int k = 1; k <= 8; ++k) {
      const double x = 0.02 + k * 0.12;
      b.To(std::min(x, 0.99), y + 0.07 * std::sin(phase + k * 1.1));
    }
    b.Stroke(i % 2 ? kGreen : kLightGreen, 1.5);
  }
  // Round single cells and their chloroplast cups.
  const double cells[][2] = {{0.12, 0.80}, {0.78, 0.18}, {0.88, 0.80}, {0.50, 0.90},
                             {0.22, 0.18}, {0.64, 0.42}, {0.38, 0.60}};
  for (const auto& cell : cells) {
    b.Dot(cell[0], cell[1], 0.085, kGreen);
    b.Dot(cell[0], cell[1], 0.065, kLightGreen);
    b.Dot(cell[0] + 0.01, cell[1] + 0.015, 0.03, kGreen);
  }
  // Oxygen bubbles that the algae give off.
  const double bubbles[][3] = {{0.58, 0.06, 0.05}, {0.70, 0.28, 0.035}, {0.34, 0.08, 0.04}};
  for (const auto& bubble : bubbles) {
    b.Dot(bubble[0], bubble[1], bubble[2], kWhite);
    b.Dot(bubble[0], bubble[1], bubble[2] * 0.6, kLightCyan);
  }
}

void Barrel(const Box& b) {
  // The leak first: a poisonous pool spreading under the barrel.
  b.Oval(0.62, 0.90, 0.66, 0.09);
  b.FillShade(kMagenta, kLightMagenta);
  b.Oval(0.66, 0.90, 0.40, 0.05);
  b.FillShade(kLightMagenta, kMagenta);
  // The drum lying on its side, its lid toward us on the left.
  const auto drum = [&] {
    b.Move(0.16, 0.10);
    b.To(0.80, 0.10);
    b.Curve(0.93, 0.10, 0.93, 0.80, 0.80, 0.80);
    b.To(0.16, 0.80);
    cairo_close_path(b.cr);
  };
  drum();
  b.FillShade(kYellow, kBrown);
  cairo_save(b.cr);
  drum();
  cairo_clip(b.cr);
  b.Move(0.0, 0.10);
  b.To(1.0, 0.10);
  b.To(1.0, 0.26);
  b.To(0.0, 0.26);
  cairo_close_path(b.cr);
  b.Fill(kYellow);
  b.Move(0.0, 0.62);
  b.To(1.0, 0.62);
  b.To(1.0, 0.80);
  b.To(0.0, 0.80);
  cairo_close_path(b.cr);
  b.FillShade(kBrown, kDarkGrey);
  // Rust patches.
  b.Oval(0.70, 0.58, 0.12, 0.08);
  b.FillShade(kRed, kBrown);
  b.Oval(0.38, 0.70, 0.10, 0.06);
  b.FillShade(kRed, kBrown);
  // Hoops.
  for (double x : {0.40, 0.64}) {
    b.Move(x, 0.10);
    b.Curve(x + 0.05, 0.30, x + 0.05, 0.60, x, 0.80);
    b.Stroke(kDarkGrey, 2.0);
  }
  cairo_restore(b.cr);
  drum();
  b.Stroke(kBlack);
  // The lid.
  b.Oval(0.16, 0.45, 0.20, 0.35);
  b.FillShade(kYellow, kLightGrey);
  b.Oval(0.16, 0.45, 0.20, 0.35);
  b.Stroke(kBlack);
  b.Oval(0.16, 0.45, 0.15, 0.29);
  b.Stroke(kBrown);
  b.Dot(0.13, 0.28, 0.04, kDarkGrey);
  // A warning sign: a black-edged triangle with a skull.
  const double tri[] = {b.X(0.55), b.Y(0.17), b.X(0.67), b.Y(0.56), b.X(0.43), b.Y(0.56)};
  PolygonPath(b.cr, tri, 3);
  b.Fill(kBlack);
  const double inner[] = {b.X(0.55), b.Y(0.25), b.X(0.64), b.Y(0.52), b.X(0.46), b.Y(0.52)};
  PolygonPath(b.cr, inner, 3);
  b.Fill(kYellow);
  b.Oval(0.55, 0.38, 0.065, 0.06);
  b.Fill(kBlack);
  b.Move(0.53, 0.43);
  b.To(0.57, 0.43);
  b.To(0.57, 0.47);
  b.To(0.53, 0.47);
  cairo_close_path(b.cr);
  b.Fill(kBlack);
  b.Dot(0.535, 0.375, 0.018, kYellow);
  b.Dot(0.565, 0.375, 0.018, kYellow);
  // The crack and the stream running out of it.
  b.Move(0.78, 0.66);
  b.To(0.81, 0.70);
  b.To(0.79, 0.74);
  b.To(0.82, 0.79);
  b.Stroke(kBlack, 1.5);
  b.Move(0.81, 0.72);
  b.Curve(0.86, 0.76, 0.84, 0.84, 0.88, 0.90);
  b.Stroke(kLightMagenta, 3.0);
  b.Move(0.81, 0.72);
  b.Curve(0.86, 0.76, 0.84, 0.84, 0.88, 0.90);
  b.Stroke(kMagenta, 1.0);
  b.Dot(0.93, 0.60, 0.035, kLightMagenta);
  b.Dot(0.97, 0.48, 0.025, kLightMagenta);
  b.Dot(0.34, 0.88, 0.03, kWhite);
  b.Dot(0.96, 0.86, 0.025, kWhite);
}

}  // namespace

static_assert(kItemCount == lesson::kItemCount);

ItemPlace PlaceOf(int item) {
  if (item < 1 || item > kItemCount) throw std::out_of_range("no such item");
  // The board's own places, so a picture always fits the box the lesson
  // puts it in.
  const lesson::CatalogueItem& c = lesson::kCatalogue[item - 1];
  return {c.xv, c.yv, c.xs + 1, c.ys + 1};
}

Picture DrawItem(int item, double scale) {
  const ItemPlace place = PlaceOf(item);
  Canvas canvas(int(std::lround(place.width * scale)), int(std::lround(place.height * scale)));
  cairo_scale(canvas.cr(), scale, scale);
  const Box box{canvas.cr(), double(place.width), double(place.height)};
  switch (item) {
    case 1:
      Pike(box);
      break;
    case 2:
      Perch(box);
      break;
    case 3:
      CrucianCarp(box);
      break;
    case 4:
      Roach(box);
      break;
    case 5:
      Daphnia(box);
      break;
    case 6:
      Crayfish(box);
      break;
    case 7:
      Reeds(box);
      break;
    case 8:
      WaterLily(box);
      break;
    case 9:
      GreenAlgae(box);
      break;
    case 10:
      Barrel(box);
      break;
  }
  return canvas.ToPicture();
}

Picture DeadFish(int item, double scale) {
  const Picture alive = DrawItem(item, scale);
  Picture dead(alive.width(), alive.height());
  for (int y = 0; y < alive.height(); ++y)
    for (int x = 0; x < alive.width(); ++x) {
      uint8_t colour = alive.At(x, alive.height() - 1 - y);
      switch (colour) {
        case kGreen:
        case kBlue:
          colour = kDarkGrey;
          break;
        case kLightGreen:
        case kYellow:
        case kLightCyan:
          colour = kLightGrey;
          break;
        case kLightRed:
        case kRed:
        case kBrown:
          colour = kDarkGrey;
          break;
        default:
          break;
      }
      dead.Set(x, y, colour);
    }
  return dead;
}

}  // namespace mv::artgen
