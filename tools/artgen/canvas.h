#pragma once
// A cairo surface drawn without antialiasing in palette colours only, so
// every pixel it yields is exactly one of the sixteen.
#include <cairo.h>

#include <cstdint>

#include "picture.h"

namespace mv::artgen {

class Canvas {
 public:
  // Starts clear.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Undrawn pixels come back clear.
  Picture ToPicture() const;

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void SetColour(cairo_t* cr, uint8_t colour);
// Two colours in a checkerboard of single device pixels, the way the EGA
// shows an in-between shade.
void SetShade(cairo_t* cr, uint8_t first, uint8_t second);
// `first` with every fourth pixel `second`: a light sprinkle of a shade.
void SetSprinkle(cairo_t* cr, uint8_t first, uint8_t second);

// Paths; they add to the current path.
void EllipsePath(cairo_t* cr, double centre_x, double centre_y, double radius_x, double radius_y);
void PolygonPath(cairo_t* cr, const double* points, int count);

void FillEllipse(cairo_t* cr, double centre_x, double centre_y, double radius_x, double radius_y,
                 uint8_t colour);
void Line(cairo_t* cr, double x1, double y1, double x2, double y2, uint8_t colour,
          double width = 1.0);
// Fills the current path and outlines it, then clears it.
void FillAndOutline(cairo_t* cr, uint8_t outline, double width = 1.0);

}  // namespace mv::artgen
