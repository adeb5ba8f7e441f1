// LoadPlanarPicture on arbitrary file bytes, places, viewports and heap
// budgets. Beyond not crashing: the run ends normally, or with run-time error
// 100 for a file shorter than its header, or 203 when a budget made smaller
// here cannot hold one row; video memory changes only on the chosen page and
// inside the viewport (whole bytes across); the adapter is left with every
// plane enabled in write mode 0; the file is deleted exactly when asked.
//
// Input: x, y (16 bits each), the viewport's corners (four 16-bit words),
// one byte of choices (bit 0 delete after, bit 1 page 1, bit 2 a name longer
// than 64 characters, bits 4-5 the heap budget), then the file.
#include <array>
#include <cstring>

#include "display/planar_picture.h"
#include "fuzz_support.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace {

using namespace mv;
using mv::fuzz::Bytes;
using mv::fuzz::Expect;
namespace fs = std::filesystem;

constexpr char kName[] = "PICTURE.PLN";
using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;

const Planes& Pattern() {
  static const Planes* const pattern = [] {
    auto* p = new Planes;
    for (uint32_t plane = 0; plane < 4; ++plane)
      for (uint32_t offset = 0; offset < Ega::kPlaneSize; ++offset)
        (*p)[plane][offset] = uint8_t(offset * 29 + offset / 253 + plane * 53);
    return p;
  }();
  return *pattern;
}

// Budgets: the ordinary one, one that holds a little more than a small
// picture's row, one with nothing free.
constexpr size_t kBudgets[4] = {Heap::kDefaultBudget, 4096, 64, 0};

void CheckOnlyTheViewportChanged(const Ega& ega, const ViewPortType& view, bool page1) {
  const uint32_t page_offset = page1 ? Ega::kPageSize : 0;
  for (int plane = 0; plane < 4; ++plane) {
    if (std::memcmp(ega.planes[plane].data(), Pattern()[plane].data(), Ega::kPlaneSize) == 0)
      continue;
    for (uint32_t offset = 0; offset < Ega::kPlaneSize; ++offset) {
      if (ega.planes[plane][offset] == Pattern()[plane][offset]) continue;
      Expect(offset >= page_offset && offset < page_offset + Ega::kHeight * Ega::kBytesPerRow,
             "a byte changed outside the chosen page");
      const int row = int((offset - page_offset) / Ega::kBytesPerRow);
      const int column = int((offset - page_offset) % Ega::kBytesPerRow);
      Expect(row >= view.y1 && row <= view.y2, "a row changed outside the viewport");
      Expect(column >= view.x1 / 8 && column <= view.x2 / 8,
             "a column changed outside the viewport");
    }
  }
}

std::vector<Bytes> Seeds() {
  // 3 rows of 2 bytes a plane, every byte different.
  Bytes picture = {2, 0, 2, 0};
  for (int i = 0; i < 4 * 3 * 2; ++i) picture.push_back(uint8_t(0x11 * (i % 15 + 1)));
  struct Place {
    int16_t x, y, x1, y1, x2, y2;
    uint8_t choices;
  };
  const Place places[] = {
      {13, 5, 0, 0, 639, 349, 0},   {-8, -2, 0, 0, 639, 349, 1},     {630, 347, 0, 0, 639, 349, 2},
      {4, 4, 100, 50, 200, 120, 4}, {-300, 400, 0, 0, 639, 349, 16}, {0, 0, 8, 8, 15, 9, 32},
  };
  std::vector<Bytes> seeds;
  for (const Place& p : places) {
    Bytes seed;
    for (int16_t word : {p.x, p.y, p.x1, p.y1, p.x2, p.y2})
      mv::fuzz::AppendWord(seed, uint16_t(word));
    seed.push_back(p.choices);
    seed.insert(seed.end(), picture.begin(), picture.end());
    seeds.push_back(seed);
  }
  Bytes short_file = seeds[0];
  short_file.resize(13 + 3);
  seeds.push_back(short_file);
  Bytes wide = seeds[0];
  wide[13 + 2] = 0xFF;  // BytesPerRow 255 with the data cut short
  seeds.push_back(wide);
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mv::fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mv::fuzz::InputReader in(data, size);
  const int16_t x = in.signed_word(), y = in.signed_word();
  const int16_t x1 = in.signed_word(), y1 = in.signed_word();
  const int16_t x2 = in.signed_word(), y2 = in.signed_word();
  const uint8_t choices = in.byte();
  const Bytes file = in.rest();
  const bool delete_after = choices & 1;
  const bool page1 = choices & 2;
  const size_t budget = kBudgets[(choices >> 4) & 3];
  // Only the first 64 characters of a longer name name the file.
  const std::string file_name =
      choices & 4 ? std::string(kPlanarNameLength - 4, 'P') + ".PLN" : std::string(kName);
  const std::string name = choices & 4 ? file_name + "IGNORED" : file_name;
  const fs::path path = mv::fuzz::ScratchDir() / file_name;
  mv::fuzz::WriteBytes(path, file);

  Machine m;
  CurrentMachine current(m);
  m.dos.current_dir = mv::fuzz::ScratchDir();
  GraphReset();
  int driver = gfx::kEga, mode = gfx::kEgaHi;
  InitGraph(driver, mode, "");
  SetViewPort(x1, y1, x2, y2, true);
  ViewPortType view;
  GetViewSettings(view);
  m.ega.planes = Pattern();
  LoadIntoPage1 = page1;
  m.heap.set_budget(budget);

  bool loaded = false;
  // No "Runtime error" line: it would be drawn on the screen under test.
  m.dos.exit_proc = [&m] { m.dos.run_time_error = false; };
  const int exit_code = m.dos.run([&] { LoadPlanarPicture(x, y, name, delete_after, loaded); });
  LoadIntoPage1 = false;

  if (file.size() < 4) {
    Expect(exit_code == 100, "a file shorter than its header is run-time error 100");
  } else {
    Expect(exit_code == 0 || (exit_code == 203 && budget < Heap::kDefaultBudget),
           "an ordinary end, or heap exhaustion under a small budget");
  }
  CheckOnlyTheViewportChanged(m.ega, view, page1);
  if (exit_code == 0) {
    Expect(loaded, "an existing file is loaded");
    Expect(m.ega.seq.map_mask == 0x0F && m.ega.gc.write_mode() == 0 && m.ega.gc.bit_mask == 0xFF,
           "the adapter left with every plane in write mode 0");
    Expect(fs::exists(path) != delete_after, "the file deleted exactly when asked");
  }
  Expect(m.heap.in_use() == 0, "the buffer given back");
  Expect(m.dos.open_handles() == 0, "the file closed");
  std::error_code ec;
  fs::remove(path, ec);
  return 0;
}
