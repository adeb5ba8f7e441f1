// PcxDisplay on arbitrary file bytes at arbitrary places. Beyond not
// crashing, a picture may change video memory only inside its own rectangle
// on its own page (cut to the screen, whole bytes across, the bits of its
// last byte beyond its width kept), and must leave the adapter in write mode
// 0 with every plane enabled. Every way the host can decode must draw and
// answer alike.
//
// Input: x (16 bits), y (16 bits), page (byte), then the file.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"
#include "support/scenario.h"

namespace {

using namespace mv;
using mv::fuzz::Bytes;
using mv::fuzz::Expect;

constexpr char kName[] = "picture.pcx";

using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;

// What video memory holds before each picture, so that any change shows.
const Planes& Pattern() {
  static const Planes* const pattern = [] {
    auto* p = new Planes;
    for (uint32_t plane = 0; plane < 4; ++plane)
      for (uint32_t offset = 0; offset < Ega::kPlaneSize; ++offset)
        (*p)[plane][offset] = uint8_t(offset * 13 + offset / 251 + plane * 71);
    return p;
  }();
  return *pattern;
}

// What the header says, read independently of the decoder.
struct Window {
  bool valid = false;
  int width = 0, height = 0;
};

Window WindowOf(const Bytes& file) {
  Window w;
  if (file.size() < 128 || file[0] != 0x0A) return w;
  const auto word = [&](size_t at) { return int(file[at] | file[at + 1] << 8); };
  w.width = word(8) - word(4) + 1;
  w.height = word(10) - word(6) + 1;
  w.valid = w.width > 0 && w.height > 0;
  return w;
}

void CheckOnlyItsRectangleChanged(const Ega& ega, const Bytes& file, int x, int y, int page,
                                  bool drew) {
  const Window w = WindowOf(file);
  const int first_column = x >= 0 ? x / 8 : -((7 - x) / 8);
  const int columns = (w.width + 7) / 8;
  const uint8_t last_mask = w.width % 8 ? uint8_t(0xFF << (8 - w.width % 8)) : 0xFF;
  constexpr uint32_t kRow = Ega::kBytesPerRow;
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t offset = 0; offset < Ega::kPlaneSize; ++offset) {
      // Whole rows at a time while nothing differs.
      if (offset % kRow == 0 && offset + kRow <= Ega::kPlaneSize &&
          std::memcmp(&ega.planes[plane][offset], &Pattern()[plane][offset], kRow) == 0) {
        offset += kRow - 1;
        continue;
      }
      const uint8_t before = Pattern()[plane][offset];
      const uint8_t now = ega.planes[plane][offset];
      if (now == before) continue;
      Expect(drew && w.valid, "video memory changed although nothing was drawn");
      const uint32_t page_offset = uint32_t(page) * Ega::kPageSize;
      Expect(offset >= page_offset && offset < page_offset + Ega::kHeight * Ega::kBytesPerRow,
             "a byte changed outside the picture's page");
      const int row = int((offset - page_offset) / Ega::kBytesPerRow);
      const int column = int((offset - page_offset) % Ega::kBytesPerRow);
      Expect(row >= y && row < y + w.height, "a row changed outside the picture");
      Expect(column >= first_column && column < first_column + columns,
             "a column changed outside the picture");
      if (column == first_column + columns - 1)
        Expect(((now ^ before) & ~last_mask) == 0, "bits beyond the picture's width changed");
    }
  }
}

// Displays the file on a fresh machine with the named decoder, checks what
// holds of every display, and answers the result with video memory after it.
int16_t ShowWith(const std::string& decoder, const Bytes& file, int x, int y, int page,
                 Planes& after) {
  Machine m;
  CurrentMachine current(m);
  m.dos.current_dir = mv::fuzz::ScratchDir();
  GraphReset();
  int driver = gfx::kEga, mode = gfx::kEgaHi;
  InitGraph(driver, mode, "");
  UsePcxDecoder(decoder);
  PcxKitInit();
  SetDisplayType(kDisplayEgaHi);
  m.ega.planes = Pattern();

  // The kit matches names without regard to letter case.
  const int16_t result = PcxDisplay("PICTURE.PCX", x, y, page);
  Expect(result == pcxerr::kOk || result == pcxerr::kReadError || result == pcxerr::kNotPcx ||
             result == pcxerr::kUnsupported,
         "an answer the kit does not give for a file it could open");
  const bool drew = result == pcxerr::kOk || result == pcxerr::kReadError;
  CheckOnlyItsRectangleChanged(m.ega, file, x, y, page, drew);
  if (drew) {
    Expect(m.ega.gc.write_mode() == 0 && m.ega.gc.bit_mask == 0xFF && m.ega.seq.map_mask == 0x0F,
           "the adapter was not left in write mode 0 with all planes");
  }
  Expect(m.dos.open_handles() == 0, "the picture file was left open");
  after = m.ega.planes;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mv::fuzz::WriteSeedsIfAsked([] {
    using mv::test::IndexImage;
    std::vector<Bytes> seeds;
    IndexImage stripes(45, 9);
    for (int py = 0; py < stripes.height; ++py)
      for (int px = 0; px < stripes.width; ++px) stripes.at(px, py) = uint8_t((px / 3 + py) % 16);
    const Bytes picture = mv::test::EncodePcx(stripes);
    const std::array<std::array<int16_t, 3>, 4> places = {
        {{0, 0, 0}, {-13, -4, 0}, {620, 345, 1}, {300, 100, 1}}};
    for (const auto& place : places) {
      Bytes seed;
      mv::fuzz::AppendWord(seed, uint16_t(place[0]));
      mv::fuzz::AppendWord(seed, uint16_t(place[1]));
      seed.push_back(uint8_t(place[2]));
      seed.insert(seed.end(), picture.begin(), picture.end());
      seeds.push_back(seed);
    }
    // One plane only, and a picture cut short inside its data.
    Bytes one_plane = seeds[0];
    one_plane[5 + 65] = 1;
    seeds.push_back(one_plane);
    seeds.push_back(Bytes(seeds[0].begin(), seeds[0].begin() + 5 + 128 + 40));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mv::fuzz::InputReader in(data, size);
  const int x = in.signed_word();
  const int y = in.signed_word();
  const int page = in.byte() % 3;  // 2 is no page of the display
  const Bytes file = in.rest();
  mv::fuzz::WriteBytes(mv::fuzz::ScratchDir() / kName, file);

  // Every way this host decodes draws and answers as the first does.
  static Planes* const first = new Planes;
  static Planes* const other = new Planes;
  const std::vector<std::string> decoders = PcxDecoders();
  const int16_t result = ShowWith(decoders.front(), file, x, y, page, *first);
  for (size_t i = 1; i < decoders.size(); ++i) {
    Expect(ShowWith(decoders[i], file, x, y, page, *other) == result,
           "two decoders answered differently");
    Expect(*other == *first, "two decoders drew differently");
  }
  UsePcxDecoder(decoders.front());
  return 0;
}
