#pragma once
// Bitmap console fonts (PSF1 and PSF2, gzip-compressed or not) with their
// Unicode tables, and text set in them straight into a picture.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "picture.h"

namespace mv::artgen {

class Font {
 public:
  // Throws std::runtime_error for a missing or malformed file.
  static Font Load(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Has(char32_t code) const;
  // Throws std::runtime_error for a character the font lacks, so that no
  // picture ships with a missing letter.
  bool Pixel(char32_t code, int x, int y) const;

  // Terminus draws the Cyrillic и and й exactly as a Latin u, which a child
  // reads as u: both get the и of print instead, the font's own н with its
  // bar turned into the diagonal (й keeps its breve). Fonts without н or и
  // are left as they are.
  void GiveCyrillicIItsDiagonal();

 private:
  const uint8_t* Glyph(char32_t code) const;

  int width_ = 0;
  int height_ = 0;
  int bytes_per_glyph_ = 0;
  std::vector<uint8_t> glyphs_;
  std::unordered_map<char32_t, int> index_;
};

std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

// A text that cannot be set as asked: the words, and what is wrong with them.
class TextError : public std::runtime_error {
 public:
  TextError(std::string text, const std::string& problem)
      : std::runtime_error(problem + ": " + text), text_(std::move(text)), problem_(problem) {}
  const std::string& text() const { return text_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string text_;
  std::string problem_;
};

struct TextStyle {
  const Font* font = nullptr;
  uint8_t colour = 15;
  int scale = 1;
  // Drawn one pixel (times scale) down and right, under the text.
  uint8_t shadow = kClear;
};

int TextWidth(const TextStyle& style, const std::u32string& text);
int LineHeight(const TextStyle& style);
void DrawText(Picture& picture, const TextStyle& style, int x, int y, const std::u32string& text);
void DrawText(Picture& picture, const TextStyle& style, int x, int y, const std::string& text);
// Throws TextError when the text, set on one line, is wider than width_px.
void CheckWidth(const TextStyle& style, const std::string& text, int width_px);
// Centred between x1 and x2 inclusive, on one line that must fit there.
void DrawCentredIn(Picture& picture, const TextStyle& style, int x1, int x2, int y,
                   const std::string& text);

// Breaks text into lines of at most width_px at spaces; "\n" forces a break
// and a no-break space (U+00A0) keeps two words together. Throws
// TextError for a word wider than the line.
std::vector<std::u32string> WrapText(const TextStyle& style, const std::string& text, int width_px);

// Sets wrapped text into a box, `line_gap` pixels between lines; returns the
// y below the last line. Throws TextError when it does not fit, so that a
// picture never loses words.
int DrawParagraph(Picture& picture, const TextStyle& style, int x, int y, int width_px,
                  int height_px, const std::string& text, int line_gap = 0, bool centred = false);

}  // namespace mv::artgen
