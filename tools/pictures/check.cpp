#include "check.h"

#include <array>
#include <cstdio>
#include <map>

#include "catalogue.h"
#include "frontend/interactive/description.h"
#include "label_rule.h"
#include "ega_palette.h"
#include "picture_io.h"

namespace mv::pictures {
namespace {

using interactive::kSetTextsFile;
using interactive::SetTexts;

// The colour the lesson paints over an item and its frame; the board is of
// that colour wherever an item or its frame can be.
constexpr uint8_t kBoardColour = 9;
constexpr uint8_t kMaskInside = 0, kMaskOutside = 15;
constexpr int kFramePx = 5;

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string Colour(const pcx::Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

std::string At(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string More(int count) {
  return count > 1 ? " (" + std::to_string(count) + " pixels in all)" : "";
}

class SetChecker {
 public:
  explicit SetChecker(const fs::path& dir) : dir_(dir) {}

  std::vector<std::string> Run() {
    std::error_code error;
    if (!fs::is_directory(dir_, error)) return {dir_.string() + ": not a directory"};
    std::map<std::string, std::vector<std::string>> by_name;
    for (const fs::path& file : FilesIn(dir_))
      by_name[Lower(file.filename().string())].push_back(file.filename().string());
    for (const LessonPicture& wanted : LessonPictures()) {
      const auto found = by_name.find(Lower(wanted.name));
      if (found == by_name.end()) {
        Problem(wanted.name + ": missing; the lesson opens it as " + wanted.role + ", " +
                SizeRule(wanted) + " pixels");
        continue;
      }
      const std::vector<std::string>& files = found->second;
      if (files.size() > 1) {
        std::string names;
        for (const std::string& f : files) names += (names.empty() ? "" : " and ") + f;
        Problem(names + ": one picture under " + std::to_string(files.size()) +
                " names that differ only in letter case; the lesson may open any of them, keep "
                "one");
        continue;
      }
      CheckPicture(wanted, files.front());
    }
    for (int item = 1; item <= 10; ++item) CheckSprite(item);
    CheckFrames();
    CheckLabels();
    return problems_;
  }

 private:
  void Problem(const std::string& line) { problems_.push_back(line); }

  void CheckPicture(const LessonPicture& wanted, const std::string& file) {
    const PcxFile pcx = LoadPcx(dir_ / file);
    const PcxHeader& h = pcx.header;
    if (pcx.too_large) return Problem(file + ": " + *SizeProblem(wanted, h.width, h.height));
    switch (pcx.result) {
      case pcxerr::kOk:
      case pcxerr::kReadError:
        break;
      case pcxerr::kNotOpened:
        return Problem(file + ": cannot be read");
      case pcxerr::kNotPcx:
        return Problem(file + ": " +
                       (pcx.bytes
                            ? "not a PCX file: byte 0 is " + Hex(h.manufacturer) + ", expected 0x0A"
                            : std::string("empty, expected a PCX file")));
      default:
        if (h.bits_per_pixel != 1)
          return Problem(file + ": bits per pixel (header byte 3) is " +
                         std::to_string(h.bits_per_pixel) +
                         ", expected 1: the lesson reads EGA pictures of 1-bit planes");
        if (h.planes < 1 || h.planes > 4)
          return Problem(file + ": planes (header byte 65) is " + std::to_string(h.planes) +
                         ", expected 4");
        return Problem(file + ": the header's window (bytes 4 to 11) and bytes per line (bytes " +
                       "66, 67) describe no picture: " + std::to_string(h.width) + " x " +
                       std::to_string(h.height) + " pixels in lines of " +
                       std::to_string(h.bytes_per_line) + " bytes");
    }
    if (pcx.result == pcxerr::kReadError && pcx.bytes < 128)
      return Problem(file + ": " + std::to_string(pcx.bytes) +
                     " bytes, shorter than a PCX header (128 bytes)");
    if (h.encoding != 1)
      Problem(file + ": encoding (header byte 2) is " + std::to_string(h.encoding) +
              ", expected 1: the lesson reads every picture as run-length encoded");
    if (pcx.result == pcxerr::kReadError)
      Problem(file + ": the picture data ends early; expected " + std::to_string(h.height) +
              " rows of " + std::to_string(h.planes) + " planes");
    const bool mask = wanted.kind == Kind::kMask;
    if (h.planes != 4 && !(mask && h.planes == 1))
      Problem(file + ": planes (header byte 65) is " + std::to_string(h.planes) + ", expected 4" +
              (h.planes == 1 ? ": one plane shows only black and white"
                             : ": fewer planes show only some of the sixteen colours"));
    CheckPalette(file, h);
    if (const auto size = SizeProblem(wanted, h.width, h.height)) Problem(file + ": " + *size);
    if (mask) CheckMask(file, pcx.picture);
    if (pcx.result == pcxerr::kOk && !SizeProblem(wanted, h.width, h.height))
      decoded_[Lower(wanted.name)] = {file, pcx.picture};
  }

  // The lesson shows palette indices in the default EGA palette, whatever
  // the file says: a file whose palette differs shows other colours than
  // its painter saw.
  void CheckPalette(const std::string& file, const PcxHeader& h) {
    int differ = 0, first = -1;
    for (int i = 0; i < 16; ++i) {
      const pcx::Rgb stored{h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2]};
      if (stored == pcx::kEgaPalette[i]) continue;
      if (first < 0) first = i;
      ++differ;
    }
    if (first < 0) return;
    const pcx::Rgb stored{h.palette[3 * first], h.palette[3 * first + 1], h.palette[3 * first + 2]};
    Problem(file + ": palette entry " + std::to_string(first) + " (header bytes " +
            std::to_string(16 + 3 * first) + " to " + std::to_string(18 + 3 * first) + ") is " +
            Colour(stored) + ", but the lesson shows colour " + std::to_string(first) + " as " +
            Colour(pcx::kEgaPalette[first]) +
            (differ > 1 ? " (" + std::to_string(differ) + " entries differ)" : "") +
            "; import the picture from PNG to get the lesson's colours");
  }

  void CheckMask(const std::string& file, const IndexedPicture& picture) {
    int wrong = 0, first_x = 0, first_y = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t c = picture.At(x, y);
        if (c == kMaskInside || c == kMaskOutside) continue;
        if (!wrong++) first_x = x, first_y = y;
      }
    if (wrong)
      Problem(file + ": pixel " + At(first_x, first_y) + " is colour " +
              std::to_string(picture.At(first_x, first_y)) +
              ", expected black (0) or white (15): a mask is black where the item is and white "
              "elsewhere" +
              More(wrong));
  }

  const std::pair<std::string, IndexedPicture>* Decoded(const std::string& name) const {
    const auto found = decoded_.find(Lower(name));
    return found == decoded_.end() ? nullptr : &found->second;
  }

  // The dragged sprite is drawn as (below AND mask) OR colour; over the
  // board's colour it must look like the item's own board picture. Where the
  // mask is black the carried item shows the colour picture alone; where it
  // is white, the board shows through the colour picture's black.
  void CheckSprite(int item) {
    const std::string s = std::to_string(item);
    const auto* mask = Decoded("Am" + s + ".pcx");
    const auto* colour = Decoded("Ac" + s + ".pcx");
    const auto* board = Decoded("A" + s + ".pcx");
    if (!mask || !colour || !board) return;
    const IndexedPicture& m = mask->second;
    const IndexedPicture& c = colour->second;
    const IndexedPicture& a = board->second;
    struct Count {
      int pixels = 0, x = 0, y = 0;
      void add(int px, int py) {
        if (!pixels++) x = px, y = py;
      }
    } inside, outside;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const uint8_t sprite = uint8_t((kBoardColour & m.At(x, y)) | c.At(x, y));
        // A grey mask pixel is a fault of the mask, told by its own check.
        if (sprite == a.At(x, y) || (m.At(x, y) != kMaskInside && m.At(x, y) != kMaskOutside))
          continue;
        (m.At(x, y) == kMaskInside ? inside : outside).add(x, y);
      }
    const std::string item_name = "item " + s + " (" + board->first + ", " + colour->first +
                                  ", " + mask->first + ")";
    const auto share = [&](const Count& n) {
      return std::to_string(n.pixels) + " pixel" + (n.pixels == 1 ? "" : "s") + " of " +
             std::to_string(a.width * a.height) + ", the first at " + At(n.x, n.y);
    };
    if (inside.pixels)
      Problem(item_name + ": the item carried into the pond differs from the one on the board at " +
              share(inside) + ", where " + mask->first + " is black: repaint " + colour->first +
              " there with the colours of " + board->first + " (or the other way round)");
    if (outside.pixels)
      Problem(item_name + ": around the item the pond would not show through at " +
              share(outside) + ", where " + mask->first + " is white: there " + colour->first +
              " must be black and " + board->first + " light blue; or paint " + mask->first +
              " black where the item is");
  }

  // A taken or deselected item is painted over with the board's colour, from
  // 5 pixels outside its rectangle: the board must be of that colour there.
  void CheckFrames() {
    const auto* board = Decoded("ramka.pcx");
    if (!board) return;
    const IndexedPicture& p = board->second;
    for (int item = 1; item <= 10; ++item) {
      const ItemPlace place = PlaceOfItem(item);
      int wrong = 0, first_x = 0, first_y = 0;
      for (int y = place.y - kFramePx; y < place.y + place.height + kFramePx; ++y)
        for (int x = place.x - kFramePx; x < place.x + place.width + kFramePx; ++x) {
          if (p.At(x, y) == kBoardColour) continue;
          if (!wrong++) first_x = x, first_y = y;
        }
      if (wrong)
        Problem(board->first + ": pixel " + At(first_x, first_y) + " in the frame of item " +
                std::to_string(item) + " is colour " + std::to_string(p.At(first_x, first_y)) +
                ", expected " + std::to_string(kBoardColour) +
                " (light blue): the lesson paints that colour over an item and its frame, from " +
                At(place.x - kFramePx, place.y - kFramePx) + " to " +
                At(place.x + place.width - 1 + kFramePx, place.y + place.height - 1 + kFramePx) +
                More(wrong));
    }
  }

  // Where a set says its board names stand (artgen writes it in texts.txt),
  // each must read as its own item's.
  void CheckLabels() {
    const SetTexts texts = SetTexts::Read((dir_ / kSetTextsFile).string());
    std::array<labels::Box, 10> items{};
    for (int item = 1; item <= 10; ++item) {
      const ItemPlace p = PlaceOfItem(item);
      items[size_t(item - 1)] = {p.x, p.y, p.x + p.width - 1, p.y + p.height - 1};
    }
    for (int item = 1; item <= 10; ++item) {
      const std::string key = "label" + std::to_string(item);
      const std::string& where = texts.get("ramka.pcx", key + "-box");
      if (where.empty()) continue;
      labels::Box box;
      char tail = 0;
      if (std::sscanf(where.c_str(), "%d %d %d %d %c", &box.x1, &box.y1, &box.x2, &box.y2, &tail) != 4 ||
          box.x1 > box.x2 || box.y1 > box.y2) {
        Problem(std::string(kSetTextsFile) + ": ramka.pcx " + key + "-box is \"" + where +
                "\", expected four numbers x1 y1 x2 y2");
        continue;
      }
      const std::string problem = labels::LabelProblem(items, item, box);
      if (problem.empty()) continue;
      Problem("ramka.pcx: the name of item " + std::to_string(item) + " (\"" +
              texts.get("ramka.pcx", key) + "\") from " + At(box.x1, box.y1) + " to " +
              At(box.x2, box.y2) + ": " + problem +
              "; a name reads as the nearest item's, so it goes directly below its item, or "
              "above it where the board has no room (" + std::string(kSetTextsFile) + " says where)");
    }
  }

  fs::path dir_;
  std::vector<std::string> problems_;
  std::map<std::string, std::pair<std::string, IndexedPicture>> decoded_;
};

}  // namespace

std::vector<std::string> CheckSet(const fs::path& dir) {
  return SetChecker(dir).Run();
}

}  // namespace mv::pictures
