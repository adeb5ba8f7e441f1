// Many whole attempts in one run of the lesson: each attempt gives back every
// buffer it took, so the heap in use at every attempt's start stays where it
// was at the first. MORVANEL_SOAK_ATTEMPTS sets the number (fuzz/soak.sh runs
// a thousand); the resident set is reported beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "reliability/attempt_driver.h"

namespace mv::test {
namespace {

int AttemptsWanted() {
  const char* text = std::getenv("MORVANEL_SOAK_ATTEMPTS");
  const int wanted = text ? std::atoi(text) : 0;
  return wanted > 0 ? wanted : 50;
}

long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Item sets whose outcomes differ: four scenes (95), the open case that shows
// an entry left by an earlier attempt (209), the one decided by item 10
// alone, and a rule with a condition (191, three scenes).
constexpr std::array<int, 7> kItemSets[] = {
    {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 8, 9}, {10, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 8}};

TEST(Soak, EveryAttemptGivesBackAllItTook) {
  const int attempts = AttemptsWanted();
  TempDir dir;
  LessonPictures().Write(dir);
  WriteOutcomePictures(dir);
  AttemptRig rig(dir, dir);
  AttemptDriver& driver = rig.driver();
  driver.keep_steps = false;
  driver.attempts_to_play = attempts;

  std::vector<size_t> heap_in_use;
  std::vector<long> resident_kib;
  driver.at_attempt_start = [&] {
    heap_in_use.push_back(rig.machine().heap.in_use());
    resident_kib.push_back(ResidentKib());
    // Every third attempt skips its scenes with Esc; every fifth declines at the prompt.
    const int n = driver.attempts_begun;
    driver.scene_key = n % 3 == 0 ? kEscKey : kEnterKey;
    driver.prompt_key = n % 5 == 0 ? kEscKey : kEnterKey;
  };
  Script s;
  for (int a = 0; a < attempts; ++a) AddBoard(s, kItemSets[a % std::size(kItemSets)]);

  const LessonResult r = rig.Run(s);
  ASSERT_EQ(r.exit_code, 0) << r.stop;
  ASSERT_EQ(heap_in_use.size(), size_t(attempts) + 1) << "the title after the last attempt";
  EXPECT_GT(driver.scenes_shown, attempts) << "the outcome ran its scenes";
  size_t changed = 0;
  for (size_t i = 1; i < heap_in_use.size(); ++i)
    if (heap_in_use[i] != heap_in_use[0]) ++changed;
  EXPECT_EQ(changed, 0u) << "heap in use at the first start " << heap_in_use[0]
                         << ", after the last attempt " << heap_in_use.back();

  long peak_kib = 0;
  for (long kib : resident_kib) peak_kib = std::max(peak_kib, kib);
  std::printf(
      "soak: %d attempts, %d scenes; heap in use %zu bytes at every start; resident set "
      "%ld KiB after the first attempt, %ld KiB after the last, peak %ld KiB\n",
      attempts, driver.scenes_shown, heap_in_use[0], resident_kib[1], resident_kib.back(),
      peak_kib);
}

}  // namespace
}  // namespace mv::test
