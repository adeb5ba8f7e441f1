// What a screen reader is told during a scripted attempt, in English and
// Russian, through the real program and the drawn picture sets (--say): each
// thing that happens once, in order, in the set's language, and a beep as words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace mv::test {
namespace {

// An item's centre on the board, as a click there selects it.
struct Item {
  int number, x, y;
};
// The barrel first, put back once; then seven, the barrel among them: one scene.
constexpr Item kBarrel{10, 459, 251};
const std::vector<Item> kPond = {kBarrel,           {5, 215, 179}, {6, 328, 199}, {7, 576, 190},
                                 {8, 108, 255},     {9, 450, 181}, {1, 167, 83}};

std::string Script() {
  std::string s = "wait-step 0C09\nkey enter\nwait-step 0E13\n";
  const auto select = [&](const Item& item) {
    s += "click left " + std::to_string(item.x) + " " + std::to_string(item.y) + "\nwait-step 151F\n";
  };
  select(kBarrel);
  s += "click left 206 312\nwait-step 0E13\nclick left 549 312\nwait-step 0F1B\nwait-step 0E13\n";
  select(kBarrel);
  // Dropped with the right button: put back at once.
  s += "click left 93 312\nwait-step 1524\nmove 300 100\nwait 20\ndown right\nwait-step 0E1C\nup right\n";
  for (size_t k = 0; k < kPond.size(); ++k) {
    s += "wait-step 0E13\n";
    select(kPond[k]);
    s += "click left 93 312\nwait-step 1524\nmove 300 100\nwait 20\ndown left\n";
    s += k + 1 < kPond.size() ? "wait-step 1A1A\n" : "wait-step 191C\n";
    s += "up left\n";
  }
  s += "down left\nwait-step 191F\nup left\nwait-step 0A3C\nkey enter\nwait-step 0C49\nkey esc\n";
  return s;
}

struct Language {
  const char* lang;
  std::vector<std::string> opening;                 // title, board, the barrel's help and put-back
  std::vector<std::string> ending;
  std::string beep;
};

const Language kEnglish{
    "en",
    {"The Living Pond", "Choose seven of the ten for your pond", "Barrel of chemicals selected",
     "Help about Barrel of chemicals", "Barrel of chemicals selected",
     "Barrel of chemicals is in your hand: choose a place in the pond",
     "Barrel of chemicals is in the pond: keep it there, or put it back",
     "Barrel of chemicals is back on the board"},
    {"All seven are in!", "Scene 1 of 1: Poison!", "The pond is poisoned!", "What next?"},
    "Beep: the lesson has stopped"};

const Language kRussian{
    "ru",
    {"Живой пруд", "Выбери семь из десяти для своего пруда", "Бочка с ядохимикатами: выбран",
     "Справка: Бочка с ядохимикатами", "Бочка с ядохимикатами: выбран",
     "Бочка с ядохимикатами в руке: выбери место в пруду",
     "Бочка с ядохимикатами в пруду: оставь здесь или верни на доску",
     "Бочка с ядохимикатами снова на доске"},
    {"Все семь в пруду!", "Сцена 1 из 1: Яд!", "Пруд отравлен!", "Что дальше?"},
    "Звуковой сигнал: урок остановлен"};

// The four lines of one item, in each language: selected, in hand, dropped, kept.
std::vector<std::string> ItemLines(const std::string& lang, const std::string& name, int n) {
  const std::string of = std::to_string(n);
  if (lang == "en")
    return {name + " selected", name + " is in your hand: choose a place in the pond",
            name + " is in the pond: keep it there, or put it back",
            name + " is in the pond (" + of + " of 7)"};
  return {name + ": выбран", name + " в руке: выбери место в пруду",
          name + " в пруду: оставь здесь или верни на доску", name + " в пруду (" + of + " из 7)"};
}

const std::vector<std::string> kEnglishNames = {"Barrel of chemicals", "Daphnia", "Crayfish", "Reeds",
                                                "Water lily", "Green algae", "Pike"};
const std::vector<std::string> kRussianNames = {"Бочка с ядохимикатами", "Дафнии", "Речной рак",
                                                "Тростник", "Кувшинка", "Зелёные водоросли", "Щука"};

std::vector<std::string> Said(const fs::path& file) {
  return SplitLines(ReadFile(file));
}

class Announcements : public ::testing::TestWithParam<const Language*> {};

TEST_P(Announcements, OfAScriptedAttemptAreSaidOnceEachInOrder) {
  const Language& l = *GetParam();
  const fs::path set = fs::path(MORVANEL_PICTURES_DIR) / l.lang;
  TempDir dir;
  const RunResult run = RunHeadless(
      {"--say", (dir / "say.txt").string(), "--chdir", set.string(), "--module-dir", dir.path().string()},
      Script());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> expected = l.opening;
  const auto& names = std::string(l.lang) == "en" ? kEnglishNames : kRussianNames;
  for (size_t k = 0; k < names.size(); ++k)
    for (const std::string& line : ItemLines(l.lang, names[k], int(k + 1))) expected.push_back(line);
  expected.insert(expected.end(), l.ending.begin(), l.ending.end());
  EXPECT_EQ(Said(dir / "say.txt"), expected);
}

// Ctrl+Break stops the lesson with a beep, which is said as well.
TEST_P(Announcements, OfABeepAreWords) {
  const Language& l = *GetParam();
  const fs::path set = fs::path(MORVANEL_PICTURES_DIR) / l.lang;
  TempDir dir;
  const RunResult run = RunHeadless(
      {"--say", (dir / "say.txt").string(), "--chdir", set.string(), "--module-dir", dir.path().string()},
      "wait-step 0C09\nkey ctrl-break\n");
  ASSERT_NE(run.exit_status, 124) << run.err;
  const std::vector<std::string> said = Said(dir / "say.txt");
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], l.beep);
}

INSTANTIATE_TEST_SUITE_P(EnglishAndRussian, Announcements, ::testing::Values(&kEnglish, &kRussian),
                         [](const auto& info) { return std::string(info.param->lang); });

}  // namespace
}  // namespace mv::test
