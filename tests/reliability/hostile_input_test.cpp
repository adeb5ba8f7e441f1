// Whole attempts over hostile files: pictures cut short or corrupt, and a
// block whose outcome entries a host or a snapshot filled with anything.
// The attempt goes on to its end, gives back what it took, opens nothing
// outside its directories and changes none of the files it reads.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lesson/state.h"
#include "reliability/attempt_driver.h"
#include "stand_ins/graph.h"

namespace mv::test {
namespace {

constexpr std::array<int, 7> kFirstSeven = {1, 2, 3, 4, 5, 6, 7};  // SBR 95: four scenes

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

// Every picture of the set is longer than its 128-byte header.
std::string Patched(std::string bytes, size_t at, int value, int width = 1) {
  for (int i = 0; i < width && at + size_t(i) < bytes.size(); ++i)
    bytes[at + size_t(i)] = char(value >> (8 * i));
  return bytes;
}

TEST(HostileInput, CorruptPicturesAreNotDrawnAndTheAttemptGoesOn) {
  struct Case {
    const char* what;
    std::function<std::string(std::string)> corrupt;
  };
  const Case cases[] = {
      {"cut in half", [](std::string p) { return p.substr(0, p.size() / 2); }},
      {"the header alone", [](std::string p) { return p.substr(0, 128); }},
      {"the header cut short", [](std::string p) { return p.substr(0, 60); }},
      {"empty", [](std::string) { return std::string(); }},
      {"not a picture", [](std::string p) { return Patched(p, 0, 0x0B); }},
      {"8 bits a pixel", [](std::string p) { return Patched(p, 3, 8); }},
      {"five planes", [](std::string p) { return Patched(p, 65, 5); }},
      {"a window ending before it starts",
       [](std::string p) { return Patched(Patched(p, 8, 0, 2), 4, 9, 2); }},
      {"no bytes a line", [](std::string p) { return Patched(p, 66, 0, 2); }},
      {"an enormous window and no data",
       [](std::string p) {
         p = Patched(Patched(Patched(p, 8, 0xFFFF, 2), 10, 0xFFFF, 2), 66, 0xFFFF, 2);
         return p.substr(0, 128);
       }},
      {"runs longer than every line",
       [](std::string p) {
         return p.size() <= 128 ? p : p.substr(0, 128) + std::string(p.size() - 128, char(0xFF));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    LessonPictures().Write(dir);
    WriteOutcomePictures(dir);
    for (const auto& [name, bytes] : FilesIn(dir)) WriteFile(dir / name, c.corrupt(bytes));
    const auto pictures = FilesIn(dir);
    const fs::path module_dir = dir / "lesson";
    fs::create_directories(module_dir);

    AttemptRig rig(dir, module_dir);
    rig.driver().new_attempt = false;
    size_t heap_at_start = 0;
    rig.driver().at_attempt_start = [&] { heap_at_start = rig.machine().heap.in_use(); };
    Script s;
    AddBoard(s, kFirstSeven);
    const LessonResult r = rig.Run(s);
    ASSERT_EQ(r.exit_code, 0) << r.stop;
    EXPECT_EQ(rig.driver().scenes_shown, 4);
    // At the final wait only the items' images are held.
    size_t item_images = 0;
    for (int k = 1; k <= lesson::kItemCount; ++k)
      item_images += 2 * Heap::rounded(ImageSize(0, 0, Item(k).xs, Item(k).ys));
    EXPECT_EQ(rig.machine().heap.in_use(), heap_at_start + item_images);
    EXPECT_EQ(FilesIn(dir), pictures) << "pictures are only read";
  }
}

// Where a hostile picture name could lead: bait files in the directory above
// the pictures, watched for opens.
class BaitWatch {
 public:
  explicit BaitWatch(const fs::path& dir) {
    for (const char* name : {"bait.pcx", "res.pcx", "d10.pcx", "rA3.pcx"})
      WritePcx(dir / name, IndexImage(64, 64, 15));
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
  }
  ~BaitWatch() {
    if (fd_ >= 0) close(fd_);
  }
  bool watching() const { return fd_ >= 0; }
  // Files (not directories) opened there since the watch began.
  std::vector<std::string> opened() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) names.emplace_back(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_ = -1;
};

TEST(HostileInput, OutcomeEntriesOfAHostileBlockMeetOnlyTheirOwnDirectory) {
  struct Case {
    const char* what;
    std::function<void(lesson::StateBlock&)> fill;
    int scenes;  // entries 1 to the count, clamped to 10, whose item is 1 to 10
  };
  const auto all_items = [](lesson::StateBlock& b, int16_t item) {
    for (int k = 1; k <= 10; ++k) b.MB[k] = item;
  };
  const Case cases[] = {
      {"names that climb out of the picture directory",
       [&](lesson::StateBlock& b) {
         all_items(b, 3);
         b.EJ = 2;
         b.SA[1] = "..\\..\\bait";
         b.SD[1] = "..\\bait.pcx";
         b.SA[2] = "/../bait";
         b.SD[2] = "C:..\\d10.pcx";
         b.RES = "\\..\\..\\bait";
       },
       2},
      {"a count far above the ten entries",
       [&](lesson::StateBlock& b) { all_items(b, 5), b.EJ = 32767; }, 10},
      {"a count below one", [&](lesson::StateBlock& b) { all_items(b, 5), b.EJ = -32768; }, 0},
      {"items outside 1 to 10",
       [](lesson::StateBlock& b) {
         const int16_t items[10] = {0, 11, -1, 4, 32767, -32768, 10, 1, 12, 6};
         for (int k = 1; k <= 10; ++k) b.MB[k] = items[k - 1];
         b.EJ = 10;
       },
       4},
      {"drops far off the screen",
       [&](lesson::StateBlock& b) {
         all_items(b, 1);
         b.EJ = 4;
         b.XF[1] = -32768, b.YF[1] = 32767;
         b.XF[2] = 32767, b.YF[2] = -32768;
       },
       4},
      {"names of 255 characters",
       [&](lesson::StateBlock& b) {
         all_items(b, 2);
         b.EJ = 1;
         b.SA[1] = std::string(255, 'A');
         b.SD[1] = std::string(255, '.');
         b.RES = std::string(255, 'r');
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path pictures = dir / "pictures", module_dir = dir / "lesson";
    fs::create_directories(pictures);
    fs::create_directories(module_dir);
    LessonPictures().Write(pictures);
    WriteOutcomePictures(pictures);
    BaitWatch watch(dir);
    ASSERT_TRUE(watch.watching());

    lesson::StateBlock hostile{};
    c.fill(hostile);
    AttemptRig rig(pictures, module_dir);
    rig.driver().new_attempt = false;
    size_t heap_at_presentation = 0, heap_at_verdict = 0;
    rig.driver().at_step = [&](uint16_t code) {
      lesson::StateBlock& s = lesson::state();
      if (code == 0x0A37) {
        s.SA = hostile.SA, s.SD = hostile.SD, s.MB = hostile.MB, s.EJ = hostile.EJ;
        s.RES = hostile.RES, s.XF = hostile.XF, s.YF = hostile.YF;
        heap_at_presentation = rig.machine().heap.in_use();
      }
      if (code == 0x0C46) heap_at_verdict = rig.machine().heap.in_use();
    };
    Script s;
    AddBoard(s, kFirstSeven);
    const LessonResult r = rig.Run(s);
    ASSERT_EQ(r.exit_code, 0) << r.stop;
    EXPECT_EQ(rig.driver().scenes_shown, c.scenes);
    EXPECT_EQ(heap_at_verdict, heap_at_presentation) << "every panel's save-under given back";
    EXPECT_EQ(watch.opened(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace mv::test
