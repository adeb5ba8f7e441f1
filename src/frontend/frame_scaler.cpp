#include "frontend/frame_scaler.h"

#include <algorithm>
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
  scaled_.resize(size_t(picture.w));
}

void FrameScaler::scale_row(const uint8_t* rgb_row, int from, int to) {
  const PixelLayout& l = layout_;
  auto pixel = [&](const uint8_t* p) {
    return uint32_t(p[0]) << l.red_shift | uint32_t(p[1]) << l.green_shift |
           uint32_t(p[2]) << l.blue_shift | l.fixed;
  };
  uint32_t* out = scaled_.data();
  const int w = picture_.w;
  if (w == 2 * kPictureWidth) {
    for (int x = from / 2; x < (to + 1) / 2; ++x) {
      const uint64_t two = uint64_t(pixel(rgb_row + 3 * x)) * 0x100000001ull;
      std::memcpy(out + 2 * x, &two, 8);
    }
  } else if (w % kPictureWidth == 0) {
    // A whole scale: each source pixel repeated.
    const int repeat = w / kPictureWidth;
    for (int x = from / repeat; x < (to + repeat - 1) / repeat; ++x)
      std::fill_n(out + x * repeat, repeat, pixel(rgb_row + 3 * x));
  } else {
    for (int x = from; x < to; ++x) out[x] = pixel(rgb_row + 3 * size_t(source_of_col_[size_t(x)]));
  }
}

namespace {

// The first and one past the last byte where two rows differ.
void DifferingBytes(const uint8_t* a, const uint8_t* b, size_t n, size_t& first, size_t& end) {
  auto same8 = [&](size_t at) { return std::memcmp(a + at, b + at, 8) == 0; };
  size_t i = 0;
  while (i + 8 <= n && same8(i)) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  size_t j = n;
  while (j >= i + 8 && same8(j - 8)) j -= 8;
  while (j > i && a[j - 1] == b[j - 1]) --j;
  first = i;
  end = j;
}

}  // namespace

FrameScaler::Rows FrameScaler::draw(const uint8_t* rgb, uint8_t* pixels, int pitch, bool whole) {
  whole = whole || !drawn_;
  drawn_ = true;
  if (whole) {
    const uint32_t black = layout_.fixed;
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch));
      std::fill_n(row, width_, black);
    }
    last_rgb_.assign(rgb, rgb + kRgbRowBytes * kPictureHeight);
  }
  // Which picture rows changed, and between which columns.
  bool changed[kPictureHeight];
  size_t first_byte = whole ? 0 : kRgbRowBytes, end_byte = whole ? kRgbRowBytes : 0;
  bool any = whole;
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* now = rgb + size_t(y) * kRgbRowBytes;
    uint8_t* before = last_rgb_.data() + size_t(y) * kRgbRowBytes;
    changed[y] = whole || std::memcmp(now, before, kRgbRowBytes) != 0;
    if (!changed[y] || whole) continue;
    size_t from = 0, to = 0;
    DifferingBytes(now, before, kRgbRowBytes, from, to);
    first_byte = std::min(first_byte, from);
    end_byte = std::max(end_byte, to);
    std::memcpy(before + from, now + from, to - from);
    any = true;
  }
  Rows rows;
  if (whole) rows = {0, height_, 0, width_};
  if (!any || picture_.w <= 0) return rows;
  // The frame columns that show picture columns [first_column, end_column).
  const int first_column = int(first_byte / 3), end_column = int((end_byte + 2) / 3);
  const auto left = std::lower_bound(source_of_col_.begin(), source_of_col_.end(), first_column);
  const auto right = std::lower_bound(left, source_of_col_.end(), end_column);
  const int from = int(left - source_of_col_.begin()), to = int(right - source_of_col_.begin());
  int scaled_row = -1;
  int first = -1, end = -1;
  for (int y = 0; y < picture_.h; ++y) {
    const int source = source_of_row_[size_t(y)];
    if (!changed[source]) continue;
    if (source != scaled_row) {
      scale_row(rgb + size_t(source) * kRgbRowBytes, from, to);
      scaled_row = source;
    }
    const int frame_y = picture_.y + y;
    std::memcpy(pixels + size_t(frame_y) * size_t(pitch) + size_t(picture_.x + from) * 4,
                scaled_.data() + from, size_t(to - from) * 4);
    if (first < 0) first = frame_y;
    end = frame_y + 1;
  }
  if (!whole && first >= 0) rows = {first, end, picture_.x + from, picture_.x + to};
  return rows;
}

}  // namespace mv::interactive
