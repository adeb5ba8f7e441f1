/*
 * Draws a whole picture set on one RGB image and saves it as PNG. MakeSheet goes through the
 * catalogue and makes a tile for each picture, decoded or marked as missing or unreadable,
 * gathered under headings. It then lays the tiles out, which gives the height of the sheet, and
 * only after that creates the Sheet and draws. Tiles point to pictures in a vector that must not
 * move until drawing ends.
 */
#include "sheet.h"

#include <algorithm>
#include <map>

#include "catalogue.h"
#include "machine/video_bios.h"
#include "picture_io.h"

namespace mv::pictures {
namespace {

// Four tiles of 320 with three gaps and two margins take 4 * 320 + 3 * 12 + 2 * 16 = 1348, so a
// fifth goes to the next row.
constexpr int kSheetWidth = 1360;  // four half-size screens a row
constexpr int kMarginPx = 16;
constexpr int kGapPx = 12;
constexpr int kLabelPx = 18;  // a line of the 8 x 14 font and room around it
constexpr int kGlyphWidth = 8;
constexpr uint32_t kBackground = 0x202830, kInk = 0xE8E8E8, kHeading = 0xFFFF55, kAlarm = 0xFF5555,
                   kEdge = 0x606870;

class Sheet {
 public:
  Sheet(int width, int height) : width_(width), height_(height), rgb_(size_t(width) * height * 3) {
    Fill(0, 0, width, height, kBackground);
  }

  // The other drawing methods end here, so this one test clips them all: a long label is cut at
  // the edge instead of writing outside rgb_. Colours are 0xRRGGBB.
  void Put(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = rgb_.data() + (size_t(y) * width_ + x) * 3;
    p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour);
  }
  void Fill(int x, int y, int w, int h, uint32_t colour) {
    for (int row = y; row < y + h; ++row)
      for (int col = x; col < x + w; ++col) Put(col, row, colour);
  }
  void Outline(int x, int y, int w, int h, uint32_t colour) {
    Fill(x, y, w, 1, colour), Fill(x, y + h - 1, w, 1, colour);
    Fill(x, y, 1, h, colour), Fill(x + w - 1, y, 1, h, colour);
  }
  void Text(int x, int y, const std::string& text, uint32_t colour) {
    for (const char c : text) {
      // char may be signed, and a byte above 127 would then index before the table.
      const uint8_t* glyph = kFont8x14[static_cast<unsigned char>(c)];
      for (int line = 0; line < VideoBios::kCellHeight; ++line)
        for (int bit = 0; bit < kGlyphWidth; ++bit)
          if (glyph[line] & (0x80 >> bit)) Put(x + bit, y + line, colour);
      x += kGlyphWidth;
    }
  }
  // A picture `shrink` times smaller, each pixel the mean of the ones it covers.
  void Draw(int x, int y, const IndexedPicture& picture, int shrink) {
    const std::vector<uint8_t> rgb = ToRgb(picture);
    // Rows and columns left over by the division are not drawn: a strip 51 high gives 25 rows at
    // half size.
    for (int row = 0; row < picture.height / shrink; ++row)
      for (int col = 0; col < picture.width / shrink; ++col) {
        // At half size a checkerboard of black and white becomes a flat grey: (0 + 255 + 255 + 0)
        // / 4 = 127.
        int sum[3] = {0, 0, 0};
        for (int dy = 0; dy < shrink; ++dy)
          for (int dx = 0; dx < shrink; ++dx) {
            const uint8_t* p =
                rgb.data() + (size_t(row * shrink + dy) * picture.width + col * shrink + dx) * 3;
            for (int i = 0; i < 3; ++i) sum[i] += p[i];
          }
        const int n = shrink * shrink;
        Put(x + col, y + row,
            uint32_t(sum[0] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n));
      }
  }

  const std::vector<uint8_t>& rgb() const { return rgb_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

struct Tile {
  std::string label;
  const IndexedPicture* picture = nullptr;  // nullptr: a marked box of `width` x `height`
  int width = 0, height = 0, shrink = 1;
  int x = 0, y = 0;
};

struct Group {
  std::string heading;
  std::vector<Tile> tiles;
  int y = 0;
};

// Screens are shown at half size, everything else as the lesson draws it.
int ShrinkOf(Kind kind) {
  return kind == Kind::kFullScreen || kind == Kind::kVerdict || kind == Kind::kStrip ? 2 : 1;
}

// The heading is also the key by which MakeSheet finds a tile's group, so kinds with the same text
// share one.
std::string GroupOf(const LessonPicture& picture) {
  switch (picture.kind) {
    case Kind::kFullScreen:
      return picture.item ? "Help pages (half size)" : "Screens (half size)";
    case Kind::kMask:
    case Kind::kColour:
    case Kind::kItem:
      return "Items: board picture, colour picture, mask";
    case Kind::kScene:
      return "Items in the result panels";
    case Kind::kCaption:
      return "Captions";
    case Kind::kVerdict:
      return "Verdicts (half size)";
    case Kind::kStrip:
      return "Key strips (half size)";
  }
  return "";
}

// The wider of picture and label, so that neighbouring labels do not overlap: 50 characters take
// 400 pixels even under a screen drawn 320 wide.
int TileWidth(const Tile& tile) {
  return std::max(tile.width / tile.shrink, int(tile.label.size()) * kGlyphWidth);
}

}  // namespace

std::vector<std::string> MakeSheet(const fs::path& dir, const fs::path& out_png) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return {dir.string() + ": not a directory"};
  std::map<std::string, fs::path> files;
  // emplace keeps the first, so of names that differ only in letter case the earlier in sorted
  // order is shown.
  for (const fs::path& file : FilesIn(dir)) files.emplace(Lower(file.filename().string()), file);

  std::vector<std::string> problems;
  std::vector<IndexedPicture> decoded;
  // Tiles keep pointers to the elements. At most one push per catalogue entry stays within this
  // reserve; growing past it would leave those pointers dangling.
  decoded.reserve(LessonPictures().size());
  std::vector<Group> groups;
  for (const LessonPicture& wanted : LessonPictures()) {
    const std::string heading = GroupOf(wanted);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.heading == heading; });
    if (group == groups.end()) group = groups.insert(groups.end(), Group{heading, {}, 0});
    Tile tile;
    tile.shrink = ShrinkOf(wanted.kind);
    const auto found = files.find(Lower(wanted.name));
    // A missing picture keeps its place, marked, at the size the lesson expects.
    const ItemPlace place = wanted.item && wanted.kind != Kind::kFullScreen
                                ? PlaceOfItem(wanted.item)
                                : ItemPlace{0, 0, 640, wanted.kind == Kind::kStrip ? 51 : 350};
    tile.width = wanted.kind == Kind::kCaption ? 245 : place.width;
    tile.height = wanted.kind == Kind::kCaption ? 131 : place.height;
    if (found == files.end()) {
      tile.label = wanted.name + " missing";
      problems.push_back(wanted.name + ": missing");
    } else {
      PcxFile pcx = LoadPcx(found->second);
      tile.label = found->second.filename().string();
      if (pcx.result == pcxerr::kOk) {
        decoded.push_back(std::move(pcx.picture));
        tile.picture = &decoded.back();
        // Drawn at its own size even if that is not the expected one, which is not reported here.
        tile.width = tile.picture->width;
        tile.height = tile.picture->height;
      } else {
        tile.label += " unreadable";
        problems.push_back(tile.label + ": cannot be decoded");
      }
    }
    group->tiles.push_back(tile);
  }

  // Left to right, a new row where the next tile does not fit.
  int y = kMarginPx;
  for (Group& group : groups) {
    group.y = y;
    y += kLabelPx + 4;
    int x = kMarginPx, row_height = 0;
    for (Tile& tile : group.tiles) {
      const int w = TileWidth(tile), h = tile.height / tile.shrink + kLabelPx;
      // The first test lets a tile too wide for any row stay at the start of one, instead of
      // leaving an empty row above it.
      if (x > kMarginPx && x + w > kSheetWidth - kMarginPx) {
        x = kMarginPx;
        y += row_height + kGapPx;
        row_height = 0;
      }
      tile.x = x, tile.y = y;
      x += w + kGapPx;
      row_height = std::max(row_height, h);
    }
    y += row_height + 2 * kGapPx;
  }

  // y already holds two gaps below the last row, so this leaves 24 + 16 - 12 = 28 pixels there.
  Sheet sheet(kSheetWidth, y + kMarginPx - kGapPx);
  for (const Group& group : groups) {
    sheet.Text(kMarginPx, group.y + 2, group.heading, kHeading);
    for (const Tile& tile : group.tiles) {
      const int w = tile.width / tile.shrink, h = tile.height / tile.shrink;
      if (tile.picture) {
        sheet.Draw(tile.x, tile.y, *tile.picture, tile.shrink);
      } else {
        sheet.Outline(tile.x, tile.y, w, h, kAlarm);
        // A diagonal marks the box. Stepping along the longer side leaves no holes: 320 x 175
        // takes 320 steps. An empty box takes none, so nothing is divided by zero.
        const int steps = std::max(w, h);
        for (int i = 0; i < steps; ++i)
          sheet.Put(tile.x + i * w / steps, tile.y + i * h / steps, kAlarm);
      }
      // One pixel outside the picture, so the frame covers none of it.
      sheet.Outline(tile.x - 1, tile.y - 1, w + 2, h + 2, tile.picture ? kEdge : kAlarm);
      sheet.Text(tile.x, tile.y + h + 3, tile.label, tile.picture ? kInk : kAlarm);
    }
  }
  if (const auto failed = SavePng(out_png, sheet.rgb(), sheet.width(), sheet.height()))
    problems.push_back(*failed);
  return problems;
}

}  // namespace mv::pictures
