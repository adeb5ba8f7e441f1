#include "frontend/window/frame_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mv::interactive {

namespace {

constexpr size_t kRgbRowBytes = size_t(kPictureWidth) * 3;

}  // namespace

void FrameScaler::set_geometry(int width, int height, Rect picture, PixelLayout layout) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // The picture as far as it lies inside the frame.
  picture.w = std::clamp(picture.w, 0, std::max(width_ - std::max(picture.x, 0), 0));
  picture.h = std::clamp(picture.h, 0, std::max(height_ - std::max(picture.y, 0), 0));
  picture.x = std::max(picture.x, 0);
  picture.y = std::max(picture.y, 0);
  picture_ = picture;
  layout_ = layout;
  drawn_ = false;
  source_of_row_.resize(size_t(picture.h));
  for (int y = 0; y < picture.h; ++y)
    source_of_row_[size_t(y)] = uint16_t((2 * y + 1) * kPictureHeight / (2 * picture.h));
  source_of_col_.resize(size_t(picture.w));
  for (int x = 0; x < picture.w; ++x)
    source_of_col_[size_t(x)] = uint16_t((2 * x + 1) * kPictureWidth / (2 * picture.w));
}

void FrameScaler::scale_row(const uint8_t* rgb_row, int from, int to, uint32_t* out) const {
  const PixelLayout& l = layout_;
  auto pixel = [&](const uint8_t* p) {
    return uint32_t(p[0]) << l.red_shift | uint32_t(p[1]) << l.green_shift |
           uint32_t(p[2]) << l.blue_shift | l.fixed;
  };
  const int w = picture_.w;
  if (w == 2 * kPictureWidth) {
    auto put = [out](int x, uint32_t pixel) {
      const uint64_t two = uint64_t(pixel) * 0x100000001ull;
      std::memcpy(out + 2 * x, &two, 8);
    };
    int x = from / 2;
    const int end = (to + 1) / 2;
    // In X's usual order (0xRRGGBB) a pixel is its three bytes read as a
    // big-endian number: one load of four, swapped, the fourth shifted out.
    // The row's last pixel is read byte by byte, as the load would run past it.
    if (std::endian::native == std::endian::little && l.red_shift == 16 && l.green_shift == 8 &&
        l.blue_shift == 0) {
      for (; x < std::min(end, kPictureWidth - 1); ++x) {
        uint32_t bytes = 0;
        std::memcpy(&bytes, rgb_row + 3 * x, 4);
        put(x, (__builtin_bswap32(bytes) >> 8) | l.fixed);
      }
    }
    for (; x < end; ++x) put(x, pixel(rgb_row + 3 * x));
  } else if (w % kPictureWidth == 0) {
    // A whole scale: each source pixel repeated.
    const int repeat = w / kPictureWidth;
    for (int x = from / repeat; x < (to + repeat - 1) / repeat; ++x)
      std::fill_n(out + x * repeat, repeat, pixel(rgb_row + 3 * x));
  } else {
    for (int x = from; x < to; ++x) out[x] = pixel(rgb_row + 3 * size_t(source_of_col_[size_t(x)]));
  }
}

FrameScaler::Rows FrameScaler::draw(const uint8_t* rgb, const ScreenPart& changed, uint8_t* pixels,
                                    int pitch, bool whole) {
  whole = whole || !drawn_;
  drawn_ = true;
  Rows rows;
  if (whole) {
    const uint32_t black = layout_.fixed;
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch));
      std::fill_n(row, width_, black);
    }
    rows = {0, height_, 0, width_};
  }
  static const ScreenPart kWhole = [] {
    ScreenPart all;
    all.add_all();
    return all;
  }();
  const ScreenPart& part = whole ? kWhole : changed;
  if (part.empty() || picture_.w <= 0) return rows;
  // Each changed picture row is scaled into the first frame row that shows
  // it, and copied from there into the others.
  const uint8_t* scaled = nullptr;
  int scaled_row = -1, from = 0, to = 0;
  int first = -1, end = -1, left = width_, right = 0;
  for (int y = 0; y < picture_.h; ++y) {
    const int source = source_of_row_[size_t(y)];
    if (!part.has(source)) continue;
    const int frame_y = picture_.y + y;
    auto* out = reinterpret_cast<uint32_t*>(pixels + size_t(frame_y) * size_t(pitch)) + picture_.x;
    if (source != scaled_row) {
      scaled_row = source;
      // The frame columns that show the row's changed picture columns.
      const auto begin = source_of_col_.begin();
      const auto at = std::lower_bound(begin, source_of_col_.end(), part.first[size_t(source)]);
      from = int(at - begin);
      to = int(std::lower_bound(at, source_of_col_.end(), part.end[size_t(source)]) - begin);
      if (from >= to) continue;
      scale_row(rgb + size_t(source) * kRgbRowBytes, from, to, out);
      scaled = reinterpret_cast<const uint8_t*>(out + from);
      left = std::min(left, picture_.x + from);
      right = std::max(right, picture_.x + to);
    } else if (from < to) {
      std::memcpy(out + from, scaled, size_t(to - from) * 4);
    } else {
      continue;
    }
    if (first < 0) first = frame_y;
    end = frame_y + 1;
  }
  if (!whole && first >= 0) rows = {first, end, left, right};
  return rows;
}

}  // namespace mv::interactive
