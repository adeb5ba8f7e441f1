// A picture displayed again is drawn from what was decoded the time before
// when its file reads back the same. Whatever came before, every display must
// leave the screen and answer exactly as the same display on a fresh kit.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/graph.h"
#include "stand_ins/pcx.h"
#include "support/scenario.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::IndexImage;

IndexImage Pattern(int width, int height, int seed) {
  IndexImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at(x, y) = uint8_t((x / 3 + y * seed + x * y) & 15);
  return image;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> file, size_t keep) {
  file.resize(keep);
  return file;
}

struct Display {
  std::vector<uint8_t> file;  // written as pic.pcx before the display
  int x = 0, y = 0;
};

using Planes = std::array<std::array<uint8_t, Ega::kPlaneSize>, 4>;

struct Outcome {
  int16_t result = 0;
  std::unique_ptr<Planes> planes;
};

class Screen {
 public:
  explicit Screen(const fs::path& dir) : current_(*m_) {
    m_->dos.current_dir = dir;
    GraphReset();
    int driver = gfx::kEga, mode = gfx::kEgaHi;
    InitGraph(driver, mode, "");
    PcxKitInit();
    SetDisplayType(kDisplayEgaHi);
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < Ega::kPlaneSize; ++i) m_->ega.planes[p][i] = uint8_t(i * 5 + p);
  }
  Outcome show(const fs::path& dir, const Display& d) {
    test::WriteFile(dir / "pic.pcx", d.file);
    Outcome out;
    out.result = PcxDisplay("PIC.PCX", d.x, d.y, 0);
    out.planes = std::make_unique<Planes>(m_->ega.planes);
    return out;
  }
  Ega& ega() { return m_->ega; }

 private:
  std::unique_ptr<Machine> m_ = std::make_unique<Machine>();
  CurrentMachine current_;
};

struct HistoryCase {
  std::string name;
  std::vector<Display> displays;
};

TEST(PcxRedraw, EveryDisplayMatchesTheSameDisplayOnAFreshKit) {
  const std::vector<uint8_t> a = test::EncodePcx(Pattern(100, 60, 3));
  const std::vector<uint8_t> b = test::EncodePcx(Pattern(100, 60, 5));  // same size, other pixels
  const std::vector<uint8_t> tall = test::EncodePcx(Pattern(64, 340, 7));
  const std::vector<uint8_t> cut = Truncated(tall, tall.size() / 2);
  const HistoryCase cases[] = {
      {"same_file_again", {{a, 8, 8}, {a, 8, 8}}},
      {"same_file_elsewhere", {{a, 8, 8}, {a, 203, 91}, {a, -37, -20}}},
      {"file_rewritten_with_other_pixels", {{a, 8, 8}, {b, 8, 8}, {a, 8, 8}}},
      {"fewer_rows_then_more", {{tall, 0, 300}, {tall, 0, 0}}},
      {"more_rows_then_fewer", {{tall, 0, 0}, {tall, 0, 340}}},
      {"early_end_inside_the_page_then_below_it", {{cut, 0, 0}, {cut, 0, 200}, {cut, 0, 0}}},
      {"nothing_on_the_page", {{a, 0, 350}, {a, 0, 10}}},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The kit is one for the whole program: the history runs first, then each
    // of its displays again on a kit started afresh over the screen it met.
    std::vector<Outcome> seen;
    std::vector<std::unique_ptr<Planes>> before;
    {
      Screen screen(dir);
      for (const Display& d : c.displays) {
        before.push_back(std::make_unique<Planes>(screen.ega().planes));
        seen.push_back(screen.show(dir, d));
      }
    }
    for (size_t i = 0; i < c.displays.size(); ++i) {
      SCOPED_TRACE("display " + std::to_string(i));
      Screen fresh(dir);
      fresh.ega().planes = *before[i];
      const Outcome expected = fresh.show(dir, c.displays[i]);
      EXPECT_EQ(seen[i].result, expected.result);
      EXPECT_TRUE(*seen[i].planes == *expected.planes);
    }
  }
}

// Between two displays of one name the picture changes on disk in every way
// a file can without the display's own doing; the second display must show
// and answer what a fresh kit does.
TEST(PcxRedraw, APictureChangedOnDiskIsDrawnAnewAtItsNextDisplay) {
  const std::vector<uint8_t> a = test::EncodePcx(Pattern(100, 60, 3));
  const std::vector<uint8_t> b = test::EncodePcx(Pattern(100, 60, 5));
  struct Case {
    std::string name;
    bool linked;  // pic.pcx a link to a file in another directory
    std::function<void(const fs::path& dir, const fs::path& target)> change;
  };
  const auto write = [](const fs::path& path, const std::vector<uint8_t>& bytes) {
    test::WriteFile(path, bytes);
  };
  const Case cases[] = {
      {"unchanged", false, [](const fs::path&, const fs::path&) {}},
      {"rewritten_in_place", false, [&](const fs::path&, const fs::path& t) { write(t, b); }},
      {"replaced_by_a_rename", false,
       [&](const fs::path& dir, const fs::path& t) {
         write(dir / "new.tmp", b);
         fs::rename(dir / "new.tmp", t);
       }},
      {"removed", false, [](const fs::path&, const fs::path& t) { fs::remove(t); }},
      {"directory_replaced_by_another", false,
       [&](const fs::path& dir, const fs::path&) {
         const fs::path old = dir.string() + ".old";
         fs::rename(dir, old);
         fs::create_directory(dir);
         write(dir / "pic.pcx", b);
       }},
      {"an_exact_name_appears", false,
       [&](const fs::path& dir, const fs::path&) { write(dir / "PIC.PCX", b); }},
      {"an_exact_name_moved_in_from_elsewhere", false,
       [&](const fs::path& dir, const fs::path&) {
         test::TempDir other;
         write(other / "PIC.PCX", b);
         fs::rename(other / "PIC.PCX", dir / "PIC.PCX");
       }},
      {"link_target_rewritten", true, [&](const fs::path&, const fs::path& t) { write(t, b); }},
      {"link_target_replaced_by_a_rename", true,
       [&](const fs::path&, const fs::path& t) {
         write(t.parent_path() / "new.tmp", b);
         fs::rename(t.parent_path() / "new.tmp", t);
       }},
      {"link_pointed_elsewhere", true,
       [&](const fs::path& dir, const fs::path& t) {
         write(t.parent_path() / "other.pcx", b);
         fs::remove(dir / "pic.pcx");
         fs::create_symlink(t.parent_path() / "other.pcx", dir / "pic.pcx");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir, elsewhere;
    const fs::path target = c.linked ? elsewhere / "target.pcx" : dir / "pic.pcx";
    write(target, a);
    if (c.linked) fs::create_symlink(target, dir / "pic.pcx");
    std::unique_ptr<Planes> before, seen_planes;
    int16_t seen = 0;
    {
      Screen screen(dir);
      // Shown twice first, so that the third display meets a picture
      // already kept and watched.
      ASSERT_EQ(PcxDisplay("PIC.PCX", 8, 8, 0), pcxerr::kOk);
      ASSERT_EQ(PcxDisplay("PIC.PCX", 8, 8, 0), pcxerr::kOk);
      before = std::make_unique<Planes>(screen.ega().planes);
      c.change(dir, target);
      seen = PcxDisplay("PIC.PCX", 16, 8, 0);
      seen_planes = std::make_unique<Planes>(screen.ega().planes);
    }
    Screen fresh(dir);
    fresh.ega().planes = *before;
    EXPECT_EQ(seen, PcxDisplay("PIC.PCX", 16, 8, 0));
    EXPECT_EQ(seen == pcxerr::kOk, c.name != "removed");
    EXPECT_TRUE(*seen_planes == fresh.ega().planes);
    std::error_code ignored;
    fs::remove_all(dir.path().string() + ".old", ignored);
  }
}

// The display reads its file through a DOS handle of its own: with none
// free it fails as it would on a fresh kit, even for a picture kept and
// watched, and draws again once a handle is free.
TEST(PcxRedraw, AKeptPictureNeedsAFreeHandleAsAnyOtherDoes) {
  test::TempDir dir;
  test::WriteFile(dir / "pic.pcx", test::EncodePcx(Pattern(100, 60, 3)));
  test::WriteFile(dir / "other.dat", std::string_view("any"));
  Screen screen(dir);
  ASSERT_EQ(PcxDisplay("PIC.PCX", 8, 8, 0), pcxerr::kOk);
  ASSERT_EQ(PcxDisplay("PIC.PCX", 8, 8, 0), pcxerr::kOk);
  Dos& dos = machine().dos;
  std::vector<uint16_t> handles;
  for (uint16_t h = 0; dos.open("OTHER.DAT", OpenMode::kRead, h) == doserr::kOk;)
    handles.push_back(h);
  ASSERT_EQ(dos.open_handles(), Dos::kMaxOpenFiles);
  const Planes before = screen.ega().planes;
  EXPECT_EQ(PcxDisplay("PIC.PCX", 16, 8, 0), pcxerr::kNotOpened);
  EXPECT_TRUE(screen.ega().planes == before);
  dos.close(handles.back());
  EXPECT_EQ(PcxDisplay("PIC.PCX", 16, 8, 0), pcxerr::kOk);
  EXPECT_FALSE(screen.ega().planes == before);
  for (const uint16_t h : handles) dos.close(h);
}

// Shown again at once, a picture is drawn again over whatever was drawn on
// it since, on either page, in the adapter's own way or straight to the planes.
TEST(PcxRedraw, APictureShownAgainCoversWhatWasDrawnOnItMeanwhile) {
  test::TempDir dir;
  test::WriteFile(dir / "pic.pcx", test::EncodePcx(Pattern(100, 60, 3)));
  for (const int page : {0, 1}) {
    SCOPED_TRACE("page " + std::to_string(page));
    Screen screen(dir);
    ASSERT_EQ(PcxDisplay("PIC.PCX", 16, 8, page), pcxerr::kOk);
    const Planes drawn = screen.ega().planes;
    const uint32_t inside = uint32_t(page) * Ega::kPageSize + 20 * Ega::kBytesPerRow + 4;
    screen.ega().planes[2][inside] ^= 0xFF;  // straight to the planes, as the stand-ins do
    screen.ega().touch();
    ASSERT_EQ(PcxDisplay("PIC.PCX", 16, 8, page), pcxerr::kOk);
    EXPECT_TRUE(screen.ega().planes == drawn);
    screen.ega().gc.set_reset = 0;  // through the adapter: write mode 0, all planes
    screen.ega().write(uint16_t(inside + 80), 0x00);
    ASSERT_EQ(PcxDisplay("PIC.PCX", 16, 8, page), pcxerr::kOk);
    EXPECT_TRUE(screen.ega().planes == drawn);
  }
}

// Pictures whose scan lines would take too much memory to keep are decoded
// as they are drawn; either way the page shows the picture, clipped.
TEST(PcxRedraw, LargePicturesAreDrawnAsSmallOnesAre) {
  test::TempDir dir;
  IndexImage big(2048, 1100);
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) big.at(x, y) = uint8_t((x / 16 + y / 8) & 15);
  const std::vector<uint8_t> file = test::EncodePcx(big);
  for (const int y : {0, -800}) {  // 350 rows to keep; 1,100 rows too many to keep
    SCOPED_TRACE("y = " + std::to_string(y));
    Screen screen(dir);
    ASSERT_EQ(screen.show(dir, {file, 0, y}).result, pcxerr::kOk);
    int wrong = 0;
    for (int sy = 0; sy < Ega::kHeight; ++sy)
      for (int sx = 0; sx < Ega::kWidth; ++sx)
        if (sy - y < big.height && screen.ega().pixel(0, sx, sy) != big.at(sx, sy - y)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace mv
