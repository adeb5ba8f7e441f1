/*
 * Draws shapes through cairo and reads them back as a Picture in EGA colours. The free functions
 * work on a bare context such as the one Canvas owns: they set its source or add to its current
 * path, and a source stays set for the next call. Callers pick a colour or tile, build a path,
 * then fill or stroke it, and ToPicture converts the result.
 */
#include "canvas.h"

#include <stdexcept>

#include "palette.h"

namespace mv::artgen {

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  // A failed surface puts the context made from it in error too, so one check covers both calls.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cairo could not make a drawing surface");
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

Picture Canvas::ToPicture() const {
  // Pending drawing has to reach memory before the pixels are read directly.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  Picture picture(width_, height_);
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const uint32_t argb = row[x];
      // The top byte is alpha. An undrawn pixel is 0, so it is skipped and keeps the picture's
      // starting value.
      if ((argb >> 24) < 0x80) continue;
      picture.Set(x, y, NearestEga(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)));
    }
  }
  return picture;
}

void SetColour(cairo_t* cr, uint8_t colour) {
  const Rgb& rgb = kEgaPalette[colour & 15];
  cairo_set_source_rgb(cr, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
}

namespace {

// A 2 x 2 tile repeated over the device pixels, whatever the drawing's scale.
void SetTile(cairo_t* cr, const uint8_t (&colours)[4]) {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
  cairo_surface_flush(tile);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int i = 0; i < 4; ++i) {
    const Rgb& rgb = kEgaPalette[colours[i] & 15];
    uint32_t* pixel = reinterpret_cast<uint32_t*>(data + (i / 2) * stride) + (i % 2);
    *pixel = 0xFF000000u | uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b;
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // A pattern's matrix maps user space to tile space. Given the drawing's own matrix, it cancels
  // the scale, so one tile pixel covers one device pixel.
  cairo_matrix_t user_to_device;
  cairo_get_matrix(cr, &user_to_device);
  cairo_pattern_set_matrix(pattern, &user_to_device);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
}

}  // namespace

void SetShade(cairo_t* cr, uint8_t first, uint8_t second) {
  SetTile(cr, {first, second, second, first});
}

void SetSprinkle(cairo_t* cr, uint8_t first, uint8_t second) {
  SetTile(cr, {second, first, first, first});
}

// The scale is undone before any stroke, so an outline keeps an even width, while the path keeps
// its shape because cairo stores points already transformed. Both radii must be nonzero.
void EllipsePath(cairo_t* cr, double centre_x, double centre_y, double radius_x, double radius_y) {
  cairo_save(cr);
  cairo_translate(cr, centre_x, centre_y);
  cairo_scale(cr, radius_x, radius_y);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// `points` holds x, y pairs, 2 * count numbers in all, and count must be at least 1.
void PolygonPath(cairo_t* cr, const double* points, int count) {
  cairo_move_to(cr, points[0], points[1]);
  for (int i = 1; i < count; ++i) cairo_line_to(cr, points[2 * i], points[2 * i + 1]);
  cairo_close_path(cr);
}

void FillEllipse(cairo_t* cr, double centre_x, double centre_y, double radius_x, double radius_y,
                 uint8_t colour) {
  EllipsePath(cr, centre_x, centre_y, radius_x, radius_y);
  SetColour(cr, colour);
  cairo_fill(cr);
}

void Line(cairo_t* cr, double x1, double y1, double x2, double y2, uint8_t colour, double width) {
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// The fill uses the source the caller set beforehand. Afterwards the outline's colour is the
// source, so the next shape must set its own.
void FillAndOutline(cairo_t* cr, uint8_t outline, double width) {
  cairo_fill_preserve(cr);
  SetColour(cr, outline);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

}  // namespace mv::artgen
