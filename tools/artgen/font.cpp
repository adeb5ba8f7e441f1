#include "font.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mv::artgen {
namespace {

constexpr char32_t kNoBreakSpace = 0xA0;

std::vector<uint8_t> ReadMaybeCompressed(const std::string& path) {
  // gzread passes an uncompressed file through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open the font " + path);
  std::vector<uint8_t> data;
  uint8_t buffer[16384];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  const bool failed = got < 0;
  gzclose(file);
  if (failed) throw std::runtime_error("cannot read the font " + path);
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& data, size_t at) {
  return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
         uint32_t(data[at + 3]) << 24;
}

}  // namespace

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    int extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      extra = 3;
    } else {
      throw std::runtime_error("bad UTF-8 in text: " + text);
    }
    if (i + size_t(extra) >= text.size() && extra > 0)
      throw std::runtime_error("truncated UTF-8 in text: " + text);
    for (int k = 1; k <= extra; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) throw std::runtime_error("bad UTF-8 in text: " + text);
      code = code << 6 | (next & 0x3F);
    }
    out.push_back(code);
    i += size_t(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t code : text) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | code >> 6);
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | code >> 12);
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | code >> 18);
      out += char(0x80 | (code >> 12 & 0x3F));
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

Font Font::Load(const std::string& path) {
  const std::vector<uint8_t> data = ReadMaybeCompressed(path);
  Font font;
  size_t glyph_count = 0;
  size_t glyphs_at = 0;
  bool has_table = false;
  bool psf2 = false;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    const uint8_t mode = data[2];
    font.width_ = 8;
    font.height_ = data[3];
    font.bytes_per_glyph_ = font.height_;
    glyph_count = (mode & 1) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    glyphs_at = 4;
  } else if (data.size() >= 32 && Le32(data, 0) == 0x864AB572u) {
    psf2 = true;
    glyphs_at = Le32(data, 8);
    has_table = (Le32(data, 12) & 1) != 0;
    glyph_count = Le32(data, 16);
    font.bytes_per_glyph_ = int(Le32(data, 20));
    font.height_ = int(Le32(data, 24));
    font.width_ = int(Le32(data, 28));
  } else {
    throw std::runtime_error("not a PSF font: " + path);
  }
  const size_t glyph_bytes = glyph_count * size_t(font.bytes_per_glyph_);
  if (font.width_ <= 0 || font.height_ <= 0 || glyphs_at + glyph_bytes > data.size() ||
      font.bytes_per_glyph_ < (font.width_ + 7) / 8 * font.height_)
    throw std::runtime_error("malformed PSF font: " + path);
  font.glyphs_.assign(data.begin() + long(glyphs_at), data.begin() + long(glyphs_at + glyph_bytes));
  if (!has_table) {
    for (size_t g = 0; g < glyph_count; ++g) font.index_.emplace(char32_t(g), int(g));
    return font;
  }

  // Each glyph's entry lists the characters it shows, then combining
  // sequences, which text here never needs.
  size_t at = glyphs_at + glyph_bytes;
  for (size_t g = 0; g < glyph_count && at < data.size(); ++g) {
    bool in_sequence = false;
    if (psf2) {
      while (at < data.size() && data[at] != 0xFF) {
        if (data[at] == 0xFE) {
          in_sequence = true;
          ++at;
          continue;
        }
        size_t length = 1;
        const uint8_t lead = data[at];
        if ((lead & 0xE0) == 0xC0)
          length = 2;
        else if ((lead & 0xF0) == 0xE0)
          length = 3;
        else if ((lead & 0xF8) == 0xF0)
          length = 4;
        if (at + length > data.size()) break;
        const std::u32string code =
            DecodeUtf8(std::string(data.begin() + long(at), data.begin() + long(at + length)));
        if (!in_sequence && code.size() == 1) font.index_.emplace(code[0], int(g));
        at += length;
      }
      ++at;
    } else {
      while (at + 1 < data.size()) {
        const uint16_t code = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (code == 0xFFFF) break;
        if (code == 0xFFFE)
          in_sequence = true;
        else if (!in_sequence)
          font.index_.emplace(char32_t(code), int(g));
      }
    }
  }
  return font;
}

bool Font::Has(char32_t code) const {
  return code == kNoBreakSpace || index_.count(code) != 0;
}

const uint8_t* Font::Glyph(char32_t code) const {
  if (code == kNoBreakSpace) code = U' ';
  const auto found = index_.find(code);
  if (found == index_.end())
    throw std::runtime_error("the font has no glyph for U+" + std::to_string(uint32_t(code)));
  return glyphs_.data() + size_t(found->second) * size_t(bytes_per_glyph_);
}

void Font::GiveCyrillicIItsDiagonal() {
  if (!Has(U'\u043D') || !Has(U'\u0438')) return;
  const int row_bytes = (width_ + 7) / 8;
  const auto row_of = [&](char32_t code, int y) {
    std::vector<bool> row(static_cast<size_t>(width_));
    for (int x = 0; x < width_; ++x) row[size_t(x)] = Pixel(code, x, y);
    return row;
  };
  // The н's rows, its stems as its first row has them, and the room between.
  int top = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const std::vector<bool> row = row_of(U'\u043D', y);
    if (std::find(row.begin(), row.end(), true) == row.end()) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0 || bottom - top < 3) return;
  const std::vector<bool> stems = row_of(U'\u043D', top);
  int left_end = 0, right_start = width_ - 1;
  while (left_end < width_ && !stems[size_t(left_end)]) ++left_end;
  const int left_start = left_end;
  while (left_end + 1 < width_ && stems[size_t(left_end + 1)]) ++left_end;
  while (right_start > left_end && !stems[size_t(right_start)]) --right_start;
  while (right_start - 1 > left_end && stems[size_t(right_start - 1)]) --right_start;
  const int thickness = left_end - left_start + 1;
  const int inner_left = left_end + 1, inner_right = right_start - 1;
  if (inner_right - inner_left + 1 < thickness) return;

  const auto add_glyph = [&](char32_t code, int body_top) {
    std::vector<uint8_t> glyph(size_t(bytes_per_glyph_), 0);
    const auto set = [&](int x, int y) { glyph[size_t(y * row_bytes + x / 8)] |= uint8_t(0x80 >> (x % 8)); };
    for (int y = 0; y < height_; ++y) {
      const bool body = y >= body_top && y <= bottom;
      const std::vector<bool> row = body ? stems : row_of(code, y);
      if (body && y < top) continue;
      for (int x = 0; x < width_; ++x)
        if (row[size_t(x)]) set(x, y);
      if (!body) continue;
      // From the foot of the left stem up to the head of the right one.
      const double t = double(bottom - y) / double(bottom - top);
      const int x0 = inner_left + int(std::lround(t * (inner_right - inner_left + 1 - thickness)));
      for (int x = x0; x < x0 + thickness; ++x) set(x, y);
    }
    index_[code] = int(glyphs_.size() / size_t(bytes_per_glyph_));
    glyphs_.insert(glyphs_.end(), glyph.begin(), glyph.end());
  };
  add_glyph(U'\u0438', top);
  if (Has(U'\u0439')) add_glyph(U'\u0439', top);
}

bool Font::Pixel(char32_t code, int x, int y) const {
  const uint8_t* glyph = Glyph(code);
  const int row_bytes = (width_ + 7) / 8;
  return (glyph[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
}

int TextWidth(const TextStyle& style, const std::u32string& text) {
  return int(text.size()) * style.font->width() * style.scale;
}

int LineHeight(const TextStyle& style) {
  return style.font->height() * style.scale;
}

namespace {

void DrawGlyphs(Picture& picture, const Font& font, int scale, int x, int y,
                const std::u32string& text, uint8_t colour) {
  for (char32_t code : text) {
    if (!font.Has(code)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", unsigned(code));
      throw TextError(EncodeUtf8(text), std::string("the font has no letter ") + hex + " (" +
                                            EncodeUtf8(std::u32string(1, code)) + ")");
    }
    for (int row = 0; row < font.height(); ++row)
      for (int column = 0; column < font.width(); ++column)
        if (font.Pixel(code, column, row))
          picture.FillRect(x + column * scale, y + row * scale, x + column * scale + scale - 1,
                           y + row * scale + scale - 1, colour);
    x += font.width() * scale;
  }
}

}  // namespace

void DrawText(Picture& picture, const TextStyle& style, int x, int y, const std::u32string& text) {
  if (style.shadow != kClear)
    DrawGlyphs(picture, *style.font, style.scale, x + style.scale, y + style.scale, text,
               style.shadow);
  DrawGlyphs(picture, *style.font, style.scale, x, y, text, style.colour);
}

void DrawText(Picture& picture, const TextStyle& style, int x, int y, const std::string& text) {
  DrawText(picture, style, x, y, DecodeUtf8(text));
}

void CheckWidth(const TextStyle& style, const std::string& text, int width_px) {
  const int width = TextWidth(style, DecodeUtf8(text));
  if (width > width_px)
    throw TextError(text, "the text is wider than its box (" + std::to_string(width) + " > " +
                              std::to_string(width_px) + " pixels)");
}

void DrawCentredIn(Picture& picture, const TextStyle& style, int x1, int x2, int y,
                   const std::string& text) {
  CheckWidth(style, text, x2 - x1 + 1);
  const std::u32string line = DecodeUtf8(text);
  DrawText(picture, style, x1 + (x2 - x1 + 1 - TextWidth(style, line)) / 2, y, line);
}

std::vector<std::u32string> WrapText(const TextStyle& style, const std::string& text,
                                     int width_px) {
  const int per_line = width_px / (style.font->width() * style.scale);
  std::vector<std::u32string> lines;
  std::u32string line;
  std::u32string word;
  const auto flush_word = [&] {
    if (word.empty()) return;
    if (int(word.size()) > per_line) throw TextError(text, "a word is wider than its line");
    if (line.empty()) {
      line = word;
    } else if (int(line.size() + 1 + word.size()) <= per_line) {
      line += U' ';
      line += word;
    } else {
      lines.push_back(line);
      line = word;
    }
    word.clear();
  };
  for (char32_t code : DecodeUtf8(text)) {
    if (code == U' ') {
      flush_word();
    } else if (code == U'\n') {
      flush_word();
      lines.push_back(line);
      line.clear();
    } else {
      word.push_back(code);
    }
  }
  flush_word();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int DrawParagraph(Picture& picture, const TextStyle& style, int x, int y, int width_px,
                  int height_px, const std::string& text, int line_gap, bool centred) {
  const std::vector<std::u32string> lines = WrapText(style, text, width_px);
  const int step = LineHeight(style) + line_gap;
  if (int(lines.size()) * step - line_gap > height_px)
    throw TextError(text, "the text does not fit its box");
  for (const std::u32string& line : lines) {
    const int left = centred ? x + (width_px - TextWidth(style, line)) / 2 : x;
    DrawText(picture, style, left, y, line);
    y += step;
  }
  return y;
}

}  // namespace mv::artgen
