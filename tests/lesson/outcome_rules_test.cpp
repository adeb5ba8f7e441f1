/*
 * Puts sums of chosen items, or sums written by hand, into a state block, applies the outcome
 * rules and checks the scenes, scene count, verdict and step codes they leave. The fixture makes
 * its own machine current with a recorder as front end, so the codes can be read back afterwards.
 * Tests that need a clean start reset the block themselves, since the rules leave entries they do
 * not write as they were.
 */
#include "lesson/outcome_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace mv::lesson {
namespace {

// Records every step code the rules write.
class StepRecorder : public NullFrontEnd {
 public:
  void step_code(uint16_t code) override { codes.push_back(code); }
  // Grows over all the calls within one test, so a test that compares the whole list must clear it
  // before each call.
  std::vector<uint16_t> codes;
};

struct RulesFixture : ::testing::Test {
  Machine m;
  CurrentMachine current{m};
  StepRecorder steps;
  StateBlock s{};
  void SetUp() override { m.set_frontend(&steps); }

  // The sums the board would leave after committing exactly these items.
  void Choose(const std::set<int>& items) {
    // Zeroed first, so that a second choice does not add to the sums of the one before.
    s.SBR = s.SHIC = s.SFI = s.SPR = s.KILKA = s.SRAC = 0;
    for (int k : items) {
      const CatalogueItem& c = kCatalogue[k - 1];
      s.SBR += c.ad;
      s.SHIC += c.hic;
      s.SFI += c.fi;
      // The comparison adds 0 or 1: SPR ends as 1 only with item 5 in the set, and KILKA only with
      // item 10.
      s.SPR += k == 5;
      s.KILKA += k == 10;
    }
  }
  std::string Scene(int k) const {
    return s.SA[k].str() + " " + s.SD[k].str() + " " + std::to_string(s.MB[k]);
  }
};

// Every set of seven items the catalogue allows: the scene count is 1 to 4,
// each presented scene's picture is that of an item the learner placed (its
// panel is placed by that item's drop point), and the verdict follows the
// ecology: poison kills, one predator and one peaceful fish with all of the
// food chain live, anything else does not survive.
TEST_F(RulesFixture, EverySetOfSevenItems) {
  int sets = 0;
  // Bit k - 1 stands for item k, so mask 0x7F is items 1 to 7.
  for (int mask = 0; mask < 1 << 10; ++mask) {
    if (std::popcount(unsigned(mask)) != 7) continue;
    std::set<int> items;
    for (int k = 1; k <= 10; ++k)
      if (mask & 1 << (k - 1)) items.insert(k);
    ++sets;
    s = StateBlock{};
    Choose(items);
    ApplyOutcomeRules(s);
    SCOPED_TRACE("SBR " + std::to_string(s.SBR));

    const bool poisoned = items.count(10);
    const std::set<int> food_chain = {5, 6, 7, 8, 9};
    // Both ranges must be sorted for std::includes, which std::set ensures. Without item 10 only
    // four sets balance, such as 1, 3, 5, 6, 7, 8, 9.
    const bool balanced = !poisoned && items.count(1) + items.count(2) == 1 &&
                          items.count(3) + items.count(4) == 1 &&
                          std::includes(items.begin(), items.end(), food_chain.begin(),
                                        food_chain.end());
    if (poisoned) {
      EXPECT_EQ(s.RES.str(), "");
      EXPECT_EQ(s.EJ, 1);
      EXPECT_EQ(s.SD[1].str(), "d150.pcx");
    } else {
      EXPECT_EQ(s.RES.str(), balanced ? "1" : "2");
      EXPECT_GE(s.EJ, 1);
      EXPECT_LE(s.EJ, 4);
    }
    for (int k = 1; k <= s.EJ; ++k) {
      const std::string picture = s.SA[k].str();
      // Stops before the digit at index 1 is read from an empty name; "A5.pcx" has six characters,
      // and its 5 must equal MB.
      ASSERT_EQ(picture.size(), 6u) << Scene(k);
      EXPECT_EQ(picture[1] - '0', s.MB[k]) << Scene(k);
      EXPECT_TRUE(items.count(s.MB[k])) << "scene item not placed: " << Scene(k);
      EXPECT_EQ(s.SD[k].str().substr(0, 1), "d") << Scene(k);
    }
    EXPECT_EQ(steps.codes.back(), 0x0A36);
  }
  // Ten items taken seven at a time give 120 sets, which shows that the loop skipped none.
  EXPECT_EQ(sets, 120);
}

struct Case {
  const char* name;
  int16_t kilka, sbr, sfi, shic, spr;
  std::vector<std::string> scenes;  // "picture caption item", scene 1 upward
  // Kept apart from the number of scenes, because the rules can write more entries than they
  // count: the row for 235 lists four and expects 2.
  int16_t count;
  const char* verdict;
};

// Texts are compared exactly, so "a5.pcx" and "A5.pcx" are different results. The first row has
// the balanced sum 272, yet KILKA at 1 leaves the verdict empty.
TEST_F(RulesFixture, RowsAndTheirEdges) {
  const Case cases[] = {
      {"poison decides alone", 1, 272, 3, 1, 1, {"a3.pcx d150.pcx 3"}, 1, ""},
      {"poison, no peaceful fish, pike", 1, 0, 0, 0, 0, {"a1.pcx d150.pcx 1"}, 1, ""},
      {"poison, both predators", 1, 0, 0, 3, 0, {"a2.pcx d150.pcx 2"}, 1, ""},
      {"poison, roach", 1, 0, 2, 3, 0, {"a4.pcx d150.pcx 4"}, 1, ""},
      {"balanced, perch and roach", 0, 272, 3, 3, 1,
       {"A2.pcx d91.pcx 2", "A4.pcx d90.pcx 4", "A5.pcx d92.pcx 5"}, 3, "1"},
      {"balanced, pike and carp", 0, 272, 0, 0, 1,
       {"A1.pcx d91.pcx 1", "A3.pcx d90.pcx 3", "A5.pcx d92.pcx 5"}, 3, "1"},
      {"191 second row", 0, 191, 3, 1, 0,
       {"A4.pcx d10.pcx 4", "A6.pcx d12.pcx 6", "A1.pcx d40.pcx 1"}, 3, "2"},
      {"259 second row", 0, 259, 1, 3, 0, {"A2.pcx d40.pcx 2", "A3.pcx d41.pcx 3"}, 2, "2"},
      {"235 with daphnia: four written, two shown", 0, 235, 1, 1, 1,
       {"A3.pcx d10.pcx 3", "A5.pcx d11.pcx 5", "A6.pcx d12.pcx 6", "A5.pcx d50.pcx 5"}, 2, "2"},
      {"209 writes two and shows two", 0, 209, 3, 3, 1, {"A3.pcx d10.pcx 3", "a5.pcx d11.pcx 5"}, 2, "2"},
      {"261 one scene", 0, 261, 0, 0, 0, {"A6.pcx d12.pcx 6"}, 1, "2"},
      {"274 straight to the verdict", 0, 274, 0, 0, 0, {}, 0, "2"},
      {"unlisted straight to the verdict", 0, 999, 0, 0, 0, {}, 0, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s = StateBlock{};
    s.KILKA = c.kilka;
    s.SBR = c.sbr;
    s.SFI = c.sfi;
    s.SHIC = c.shic;
    s.SPR = c.spr;
    ApplyOutcomeRules(s);
    // The list counts from 0 and the block's scenes from 1.
    for (size_t k = 0; k < c.scenes.size(); ++k) EXPECT_EQ(Scene(int(k) + 1), c.scenes[k]);
    EXPECT_EQ(s.EJ, c.count);
    EXPECT_EQ(s.RES.str(), c.verdict);
  }
}

// The block is deliberately not reset between the two calls: 160 rewrites scene 1 and sets EJ to
// 1, while scenes 2 and 4 still hold what 95 wrote.
TEST_F(RulesFixture, EntriesNotWrittenKeepTheirValues) {
  s.SBR = 95;  // four scenes
  ApplyOutcomeRules(s);
  s.SBR = 160;  // one scene
  ApplyOutcomeRules(s);
  EXPECT_EQ(Scene(1), "A5.pcx d50.pcx 5");
  EXPECT_EQ(Scene(2), "A5.pcx d11.pcx 5");
  EXPECT_EQ(Scene(4), "A5.pcx d50.pcx 5");
  EXPECT_EQ(s.EJ, 1);
}

// At 272, SFI and SHIC change the first and third codes, 0x0B2E to 0x0D2E and 0x0F2E to 0x112E.
// The sums 160 and 1234 give the same codes, so these alone do not tell the two apart.
TEST_F(RulesFixture, StepCodesInTheirOrder) {
  const struct {
    int16_t kilka, sbr, sfi, shic;
    std::vector<uint16_t> codes;
  } cases[] = {
      {1, 0, 1, 0, {0x1531, 0x0A36}},
      {0, 272, 0, 0, {0x0B2E, 0x0B30, 0x0F2E, 0x0F30, 0x0F31, 0x0A36}},
      {0, 272, 3, 3, {0x0D2E, 0x0B30, 0x112E, 0x0F30, 0x0F31, 0x0A36}},
      {0, 160, 0, 0, {0x092D, 0x092E, 0x0930, 0x0932, 0x0A36}},
      {0, 1234, 0, 0, {0x092D, 0x092E, 0x0930, 0x0932, 0x0A36}},
  };
  for (const auto& c : cases) {
    steps.codes.clear();
    s = StateBlock{};
    s.KILKA = c.kilka;
    s.SBR = c.sbr;
    s.SFI = c.sfi;
    s.SHIC = c.shic;
    ApplyOutcomeRules(s);
    EXPECT_EQ(steps.codes, c.codes) << "SBR " << c.sbr;
  }
}

}  // namespace
}  // namespace mv::lesson
