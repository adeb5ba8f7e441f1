// A snapshot of arbitrary bytes restored with the load switch, then a whole
// attempt: title, seven commits, the outcome's prompt, its scenes and the
// verdict, the end at the final wait. The rules write every scene they count
// and the verdict, so a restored block meets the presentation only where a
// host could still change it: on request the snapshot's scene entries, scene
// count, verdict and drop points are put into the block as the presentation
// begins. Hostile picture names, scene items and counts out of range and
// placements far off the screen all meet the presentation that way.
//
// Beyond not crashing: the run ends normally at the final wait, writes only
// the module's own files, and opens no file outside its two directories (the
// scratch directory above them holds bait files, watched with inotify).
//
// Input: one byte of choices (bits 0-1 the item set, bit 2 Esc in the
// scenes, bit 3 declining at the prompt, bit 4 the save switch, bit 5 the
// snapshot's outcome entries put in at the presentation), then the snapshot.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "fuzz_support.h"
#include "lesson/state.h"
#include "reliability/attempt_driver.h"

namespace {

using namespace mv;
using mv::fuzz::Bytes;
using mv::fuzz::Expect;
namespace fs = std::filesystem;

// 95 (four scenes), 209 (scene 3 left open), item 10 (the verdict left open), 191.
constexpr std::array<int, 7> kItemSets[4] = {
    {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 8, 9}, {10, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 8}};

// Names a traversal from the picture directory would reach in the scratch directory.
constexpr const char* kBaitNames[] = {"bait.pcx", "A3.pcx", "d10.pcx", "res.pcx", "rA3.pcx"};

fs::path PicturesDir() {
  return mv::fuzz::ScratchDir() / "pictures";
}
fs::path ModuleDir() {
  return mv::fuzz::ScratchDir() / "module";
}

int g_watch_fd = -1;

// Files (not directories) opened directly in the scratch directory since the last call.
std::vector<std::string> BaitsOpened() {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(g_watch_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && !(event->mask & IN_ISDIR)) names.emplace_back(event->name);
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

// The presentation's inputs as a hostile block holds them.
void PutOutcomeEntries(const Bytes& snapshot) {
  lesson::StateBlock hostile{};
  if (!snapshot.empty())
    std::memcpy(static_cast<void*>(&hostile), snapshot.data(),
                std::min(snapshot.size(), lesson::kSnapshotSize));
  lesson::StateBlock& s = lesson::state();
  s.SA = hostile.SA;
  s.SD = hostile.SD;
  s.MB = hostile.MB;
  s.EJ = hostile.EJ;
  s.RES = hostile.RES;
  s.XF = hostile.XF;
  s.YF = hostile.YF;
}

Bytes BlockBytes(const lesson::StateBlock& block) {
  const auto* p = reinterpret_cast<const uint8_t*>(&block);
  return Bytes(p, p + lesson::kSnapshotSize);
}

std::vector<Bytes> Seeds() {
  using lesson::StateBlock;
  std::vector<Bytes> seeds;
  const auto add = [&](uint8_t choices, const Bytes& snapshot) {
    Bytes seed{choices};
    seed.insert(seed.end(), snapshot.begin(), snapshot.end());
    seeds.push_back(seed);
  };
  add(0, {});
  add(1, Bytes(100, 0xFF));
  StateBlock open_scene{};
  open_scene.SA[3] = "..\\..\\bait";
  open_scene.SD[3] = "..\\bait.pcx";
  open_scene.MB[3] = 6;
  open_scene.XF[6] = -30000;
  open_scene.YF[6] = 30000;
  open_scene.EJ = 3;
  add(1 | 32, BlockBytes(open_scene));
  open_scene.MB[3] = 11;
  open_scene.MB[4] = -5;
  open_scene.EJ = 32767;
  add(1 | 4 | 32, BlockBytes(open_scene));
  StateBlock verdict{};
  verdict.RES = "\\..\\..\\bait";
  verdict.EJ = -1;
  add(2 | 32, BlockBytes(verdict));
  verdict.RES = std::string(255, 'x');
  add(2 | 16 | 32, BlockBytes(verdict));
  StateBlock pressed{};
  pressed.CH = 13;
  pressed.EJ = -1;
  add(3, BlockBytes(pressed));
  add(0 | 8, Bytes(lesson::kSnapshotSize + 64, 0xA5));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mv::fuzz::WriteSeedsIfAsked(Seeds);
  fs::create_directories(PicturesDir());
  fs::create_directories(ModuleDir());
  mv::test::LessonPictures().Write(PicturesDir());
  mv::test::WriteOutcomePictures(PicturesDir());
  const mv::test::IndexImage bait(64, 64, 15);
  for (const char* name : kBaitNames) mv::test::WritePcx(mv::fuzz::ScratchDir() / name, bait);
  g_watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  Expect(g_watch_fd >= 0 &&
             inotify_add_watch(g_watch_fd, mv::fuzz::ScratchDir().c_str(), IN_OPEN) >= 0,
         "inotify watch on the scratch directory");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mv::fuzz::InputReader in(data, size);
  const uint8_t choices = in.byte();
  const Bytes snapshot = in.rest();
  mv::fuzz::ClearDir(ModuleDir());
  mv::fuzz::WriteBytes(ModuleDir() / "MORVANEL.ds", snapshot);
  BaitsOpened();

  mv::test::AttemptRig rig(PicturesDir(), ModuleDir());
  mv::test::AttemptDriver& driver = rig.driver();
  driver.keep_steps = false;
  driver.new_attempt = false;
  driver.scene_key = choices & 4 ? mv::test::kEscKey : mv::test::kEnterKey;
  driver.prompt_key = choices & 8 ? mv::test::kEscKey : mv::test::kEnterKey;
  if (choices & 32) {
    driver.at_step = [&](uint16_t code) {
      if (code == 0x0A37) PutOutcomeEntries(snapshot);
    };
  }
  mv::test::Script script;
  mv::test::AddBoard(script, kItemSets[choices & 3]);
  const mv::test::LessonResult result = rig.Run(script, choices & 16 ? "1 load save" : "1 load");

  if (!result.exit_code) std::fprintf(stderr, "run stopped: %s\n", result.stop.c_str());
  Expect(result.exit_code == 0, "the attempt ended normally at its final wait");
  // A declined prompt starts a new attempt, left at its title.
  Expect(driver.attempts_begun == (choices & 8 ? 2 : 1),
         "one attempt, or one more after a decline");
  const std::vector<std::string> baits = BaitsOpened();
  for (const std::string& name : baits)
    std::fprintf(stderr, "opened outside its directories: %s\n", name.c_str());
  Expect(baits.empty(), "no file outside the program's directories was opened");
  const std::set<std::string> allowed = {"MORVANEL.ds", "MORVANEL.v", "MORVANEL.nv"};
  for (const auto& entry : fs::directory_iterator(ModuleDir()))
    Expect(allowed.count(entry.path().filename().string()) == 1,
           "only the module's own files are written");
  Expect(rig.machine().dos.open_handles() == 0, "every file closed at the end");
  return 0;
}
