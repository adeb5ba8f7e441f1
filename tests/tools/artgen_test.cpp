// The default picture sets: artgen is run for English and for every language
// with a catalogue in po/, and every file is read back with netpbm's pcxtoppm,
// a decoder no one here wrote.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "palette.h"
#include "pcx_writer.h"
#include "picture.h"
#include "support/scenario.h"
#include "font.h"
#include "texts.h"

namespace {

namespace fs = std::filesystem;
using mv::artgen::kEgaPalette;

constexpr uint8_t kBlack = 0, kLightGrey = 7, kLightBlue = 9, kWhite = 15;

struct Rect {
  int x1, y1, x2, y2;
};

// The item catalogue: board corner and extent; a picture is XS+1 by YS+1.
struct Item {
  int xv, yv, xs, ys;
};
constexpr std::array<Item, 10> kItems = {{
    {32, 48, 271, 71},
    {328, 48, 159, 63},
    {504, 48, 107, 55},
    {32, 152, 127, 55},
    {176, 144, 79, 71},
    {272, 160, 112, 79},
    {544, 128, 64, 124},
    {40, 224, 136, 63},
    {408, 152, 84, 58},
    {400, 216, 119, 71},
}};

const char* const kCaptions[] = {"d10", "d11", "d12", "d20", "d30", "d31", "d40",
                                 "d41", "d50", "d60", "d90", "d91", "d92", "d150"};

// Every name the lesson can open, as it spells it, with the size it needs.
std::map<std::string, std::pair<int, int>> NamesTheLessonOpens() {
  std::map<std::string, std::pair<int, int>> names;
  for (const char* screen : {"A-2", "ramka", "a-1"}) names[screen] = {640, 350};
  for (int k = 1; k <= 10; ++k) {
    const Item& item = kItems[k - 1];
    const std::string s = std::to_string(k);
    for (const char* prefix : {"Am", "Ac", "A", "a"})
      names[prefix + s] = {item.xs + 1, item.ys + 1};
    names["h" + s] = {640, 350};
  }
  // Scene pictures: "l" or "r" before "A1".."A6" and, from the poison rule,
  // before "a1".."a4".
  for (int k = 1; k <= 6; ++k)
    for (const char* prefix : {"lA", "rA", "la", "ra"})
      names[prefix + std::to_string(k)] = {kItems[k - 1].xs + 1, kItems[k - 1].ys + 1};
  for (const char* caption : kCaptions) names[caption] = {240, 128};
  for (const char* verdict : {"res", "res1", "res2"}) names[verdict] = {540, 240};
  for (const char* strip : {"esk", "esk1", "esk2"}) names[strip] = {640, 51};
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A decoded picture as palette indices.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

int EgaIndex(uint8_t r, uint8_t g, uint8_t b) {
  for (int i = 0; i < 16; ++i)
    if (kEgaPalette[i].r == r && kEgaPalette[i].g == g && kEgaPalette[i].b == b) return i;
  return -1;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Decodes with pcxtoppm; every pixel must be one of the sixteen colours.
Image Decode(const fs::path& path) {
  Image image;
  FILE* pipe = popen(("pcxtoppm " + Quoted(path) + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run pcxtoppm";
    return image;
  }
  std::vector<uint8_t> ppm;
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    ppm.insert(ppm.end(), buffer, buffer + got);
  const int status = pclose(pipe);
  int maxval = 0, consumed = 0;
  const std::string head(ppm.begin(), ppm.begin() + long(std::min<size_t>(ppm.size(), 64)));
  if (status != 0 ||
      std::sscanf(head.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxval, &consumed) !=
          3 ||
      maxval != 255) {
    ADD_FAILURE() << "pcxtoppm did not decode " << path;
    return Image{};
  }
  const size_t start = size_t(consumed) + 1;
  if (ppm.size() < start + size_t(image.width) * image.height * 3) {
    ADD_FAILURE() << "short output for " << path;
    return Image{};
  }
  image.pixels.resize(size_t(image.width) * image.height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const int index = EgaIndex(ppm[start + 3 * i], ppm[start + 3 * i + 1], ppm[start + 3 * i + 2]);
    if (index < 0) {
      ADD_FAILURE() << path << " has a colour outside the EGA palette at pixel " << i;
      return Image{};
    }
    image.pixels[i] = uint8_t(index);
  }
  return image;
}

// English and every language that has a catalogue.
std::vector<std::string> Languages() {
  std::vector<std::string> languages = {"en"};
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(MORVANEL_SOURCE_DIR) / "po"))
    if (entry.path().extension() == ".po") languages.push_back(entry.path().stem().string());
  std::sort(languages.begin() + 1, languages.end());
  return languages;
}

std::vector<std::string> Translations() {
  std::vector<std::string> languages = Languages();
  languages.erase(languages.begin());
  return languages;
}

mv::test::RunResult Artgen(const std::vector<std::string>& arguments) {
  return mv::test::RunProgram(ARTGEN_BINARY, arguments);
}

// The sets, each drawn once for the whole program, and removed at its end.
class GeneratedSets {
 public:
  // The set of one language, drawn the first time it is asked for.
  static fs::path Dir(const std::string& lang) {
    static GeneratedSets sets;
    const fs::path dir = sets.root_ / lang;
    if (!sets.drawn_.insert(lang).second) return dir;
    const mv::test::RunResult run = Artgen({"--lang", lang, dir.string()});
    if (run.exit_status != 0) ADD_FAILURE() << "artgen failed for " << lang << ": " << run.err;
    // The shipped catalogues are complete: nothing falls back to English.
    if (run.err.find("artgen:") != std::string::npos)
      ADD_FAILURE() << "artgen warned for " << lang << ": " << run.err;
    return dir;
  }
  ~GeneratedSets() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  GeneratedSets() {
    char pattern[] = "/tmp/artgen_test_XXXXXX";
    if (mkdtemp(pattern)) root_ = pattern;
  }
  std::set<std::string> drawn_;
  fs::path root_;
};

// Opens a name in a set as DOS would: regardless of letter case.
Image Open(const fs::path& dir, const std::string& name) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (Lower(entry.path().filename().string()) == Lower(name + ".pcx"))
      return Decode(entry.path());
  ADD_FAILURE() << name << ".pcx is missing from " << dir;
  return Image{};
}

class PictureSet : public testing::TestWithParam<std::string> {
 protected:
  fs::path Dir() const { return GeneratedSets::Dir(GetParam()); }
  Image Open(const std::string& name) const { return ::Open(Dir(), name); }
};

TEST_P(PictureSet, EveryNameTheLessonOpensIsThereAtItsSize) {
  std::set<std::string> present;
  for (const fs::directory_entry& entry : fs::directory_iterator(Dir())) {
    if (entry.path().extension() == ".txt") continue;
    const std::string name = Lower(entry.path().filename().string());
    EXPECT_TRUE(present.insert(name).second) << "two files differ only in case: " << name;
  }
  std::set<std::string> expected;
  for (const auto& [name, size] : NamesTheLessonOpens()) {
    expected.insert(Lower(name + ".pcx"));
    const Image image = Open(name);
    EXPECT_EQ(image.width, size.first) << name;
    EXPECT_EQ(image.height, size.second) << name;
  }
  EXPECT_EQ(present, expected);
}

// What the lesson's decoder accepts: manufacturer 0Ah, run-length encoding,
// one bit in each of four planes, whole even-length lines; and the palette
// the pictures are meant for.
TEST_P(PictureSet, HeadersAreFourPlaneEgaPictures) {
  for (const fs::directory_entry& entry : fs::directory_iterator(Dir())) {
    if (entry.path().extension() != ".pcx") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> header(128);
    file.read(reinterpret_cast<char*>(header.data()), 128);
    ASSERT_TRUE(file) << entry.path();
    const auto word = [&](int at) { return header[at] | header[at + 1] << 8; };
    const int width = word(8) - word(4) + 1;
    EXPECT_EQ(header[0], 0x0A) << entry.path();
    EXPECT_EQ(header[2], 1) << entry.path();
    EXPECT_EQ(header[3], 1) << entry.path();
    EXPECT_EQ(header[65], 4) << entry.path();
    EXPECT_EQ(word(66) % 2, 0) << entry.path();
    EXPECT_GE(word(66) * 8, width) << entry.path();
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(header[16 + 3 * i], kEgaPalette[i].r) << entry.path();
      EXPECT_EQ(header[17 + 3 * i], kEgaPalette[i].g) << entry.path();
      EXPECT_EQ(header[18 + 3 * i], kEgaPalette[i].b) << entry.path();
    }
  }
}

// A colour-9 bar over an item and its frame must leave plain board behind.
TEST_P(PictureSet, BoardIsColourNineWhereverAnItemOrItsFrameLies) {
  const Image board = Open("ramka");
  ASSERT_EQ(board.width, 640);
  for (size_t k = 0; k < kItems.size(); ++k) {
    const Item& item = kItems[k];
    int wrong = 0;
    for (int y = item.yv - 5; y <= item.yv + item.ys + 5; ++y)
      for (int x = item.xv - 5; x <= item.xv + item.xs + 5; ++x)
        wrong += board.At(x, y) != kLightBlue;
    EXPECT_EQ(wrong, 0) << "item " << k + 1;
  }
}

// Dragging draws (screen AND mask) OR colour: over the board that must give
// the board picture of the item, and over black the item alone.
TEST_P(PictureSet, MaskAndColourRebuildTheItemOnTheBoard) {
  const Image board = Open("ramka");
  ASSERT_EQ(board.width, 640);
  for (int k = 1; k <= 10; ++k) {
    const Item& item = kItems[k - 1];
    const std::string s = std::to_string(k);
    const Image on_board = Open("A" + s), colour = Open("Ac" + s), mask = Open("Am" + s);
    ASSERT_EQ(on_board.pixels.size(), size_t(item.xs + 1) * (item.ys + 1)) << k;
    ASSERT_EQ(colour.pixels.size(), on_board.pixels.size()) << k;
    ASSERT_EQ(mask.pixels.size(), on_board.pixels.size()) << k;
    int drawn = 0, mismatched = 0, not_black_outside = 0, bad_mask = 0;
    for (int y = 0; y <= item.ys; ++y)
      for (int x = 0; x <= item.xs; ++x) {
        const uint8_t m = mask.At(x, y), c = colour.At(x, y);
        bad_mask += m != kBlack && m != kWhite;
        drawn += m == kBlack;
        not_black_outside += m == kWhite && c != kBlack;
        const uint8_t composed = uint8_t((board.At(item.xv + x, item.yv + y) & m) | c);
        mismatched += composed != on_board.At(x, y);
      }
    EXPECT_EQ(bad_mask, 0) << "item " << k;
    EXPECT_EQ(not_black_outside, 0) << "item " << k;
    EXPECT_EQ(mismatched, 0) << "item " << k;
    // A real drawing: it fills a good part of its box and leaves the corners free.
    EXPECT_GT(drawn, (item.xs + 1) * (item.ys + 1) / 5) << "item " << k;
    EXPECT_EQ(mask.At(0, 0), kWhite) << "item " << k;
    EXPECT_EQ(mask.At(item.xs, item.ys), kWhite) << "item " << k;
  }
}

// A scene draws lA/rA on the panel's colour 9, facing the caption beside it.
TEST_P(PictureSet, ScenePicturesAreTheItemFacingEachWay) {
  for (int k = 1; k <= 6; ++k) {
    const std::string s = std::to_string(k);
    const Image item = Open("A" + s), left = Open("lA" + s), right = Open("rA" + s);
    ASSERT_EQ(left.pixels.size(), item.pixels.size()) << k;
    ASSERT_EQ(right.pixels.size(), item.pixels.size()) << k;
    EXPECT_EQ(left.pixels, item.pixels) << k;
    int unmirrored = 0;
    for (int y = 0; y < item.height; ++y)
      for (int x = 0; x < item.width; ++x)
        unmirrored += right.At(x, y) != item.At(item.width - 1 - x, y);
    EXPECT_EQ(unmirrored, 0) << k;
  }
}

// Each button is drawn exactly over the rectangle that answers a click: its
// black edge is the rectangle's outer ring, its face and label lie inside,
// and nothing of it shows around it.
TEST_P(PictureSet, ButtonsFillTheirHotRectangles) {
  struct Button {
    const char* file;
    Rect area;
  };
  std::vector<Button> buttons = {
      {"A-2", {51, 304, 135, 321}},    {"A-2", {504, 303, 594, 322}},
      {"ramka", {50, 303, 137, 322}},  {"ramka", {164, 303, 249, 322}},
      {"ramka", {278, 304, 369, 321}}, {"ramka", {497, 311, 588, 331}},
  };
  for (int k = 1; k <= 10; ++k) buttons.push_back({nullptr, {505, 304, 593, 321}});
  int help_page = 0;
  for (const Button& button : buttons) {
    const std::string file = button.file ? button.file : "h" + std::to_string(++help_page);
    const Image screen = Open(file);
    ASSERT_EQ(screen.width, 640) << file;
    const Rect& r = button.area;
    int edge_not_black = 0, face = 0, label = 0, button_colour_outside = 0;
    for (int y = r.y1 - 1; y <= r.y2 + 1; ++y)
      for (int x = r.x1 - 1; x <= r.x2 + 1; ++x) {
        const uint8_t c = screen.At(x, y);
        const bool outside = x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2;
        const bool edge = !outside && (x == r.x1 || x == r.x2 || y == r.y1 || y == r.y2);
        const bool inner = x > r.x1 + 1 && x < r.x2 - 1 && y > r.y1 + 1 && y < r.y2 - 1;
        if (outside) {
          button_colour_outside += c == kBlack || c == kLightGrey;
        } else if (edge) {
          edge_not_black += c != kBlack;
        } else if (inner) {
          face += c == kLightGrey;
          label += c == kBlack;
        }
      }
    EXPECT_EQ(edge_not_black, 0) << file << " button at " << r.x1 << "," << r.y1;
    EXPECT_EQ(button_colour_outside, 0) << file << " button at " << r.x1 << "," << r.y1;
    EXPECT_GT(face, label) << file << " button at " << r.x1 << "," << r.y1;
    EXPECT_GT(label, 20) << file << " button at " << r.x1 << "," << r.y1 << " has no label";
  }
}

// Each item's name lies on the board beside it: white letters on the board's
// colour, outside every frame, and nearer to that item than to any other.
TEST_P(PictureSet, EveryItemHasItsNameBesideIt) {
  const Image board = Open("ramka");
  ASSERT_EQ(board.width, 640);
  const auto distance = [](const Item& item, int x, int y) {
    const int dx = std::max({item.xv - 5 - x, 0, x - (item.xv + item.xs + 5)});
    const int dy = std::max({item.yv - 5 - y, 0, y - (item.yv + item.ys + 5)});
    return std::max(dx, dy);
  };
  std::array<int, 10> nearest_to{};
  for (int y = 41; y <= 295; ++y)
    for (int x = 8; x <= 631; ++x) {
      if (board.At(x, y) == kLightBlue) continue;
      size_t best = 0;
      for (size_t k = 1; k < kItems.size(); ++k)
        if (distance(kItems[k], x, y) < distance(kItems[best], x, y)) best = k;
      EXPECT_EQ(board.At(x, y), kWhite) << "at " << x << "," << y;
      ++nearest_to[best];
    }
  for (size_t k = 0; k < kItems.size(); ++k)
    EXPECT_GE(nearest_to[k], 40) << "item " << k + 1 << " has no name beside it";
}

// The lesson's name keeps 8 pixels from each edge, and nothing of the sky
// (the sun, a cloud) lies within its box: every white pixel there is the
// letters' shadow, two pixels down and right of a letter's own.
TEST_P(PictureSet, TitleKeepsItsMarginAndTheSunAndCloudsClearOfIt) {
  constexpr uint8_t kBlue = 1, kYellow = 14;
  const Image title = Open("A-2");
  ASSERT_EQ(title.width, 640);
  int x1 = 640, x2 = -1, y1 = 72, y2 = -1;
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 640; ++x)
      if (title.At(x, y) == kBlue) {
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        y1 = std::min(y1, y), y2 = std::max(y2, y);
      }
  ASSERT_GE(x2, 0) << "no title";
  EXPECT_GE(x1, 8);
  EXPECT_LE(x2, 631);
  int sky_in_title = 0;
  for (int y = y1; y <= y2 + 2; ++y)
    for (int x = x1; x <= x2 + 2; ++x) {
      const uint8_t c = title.At(x, y);
      const bool shadow = c == kWhite && x >= 2 && y >= 2 && title.At(x - 2, y - 2) == kBlue;
      sky_in_title += c == kYellow || (c == kWhite && !shadow);
    }
  EXPECT_EQ(sky_in_title, 0);
}

TEST_P(PictureSet, TitleFileNamesTheLessonOnOneLine) {
  const std::string title = mv::test::ReadFile(Dir() / "title.txt");
  ASSERT_GE(title.size(), 2u);
  EXPECT_EQ(title.back(), '\n');
  EXPECT_EQ(title.find('\n'), title.size() - 1);
  if (GetParam() == "en") {
    EXPECT_EQ(title, "The Living Pond\n");
  } else if (GetParam() == "ru") {
    EXPECT_EQ(title, "Живой пруд\n");
  }
}

// Ten lines, the items' names in the set's language, board order.
TEST_P(PictureSet, ItemsFileNamesTheTenItems) {
  std::istringstream lines(mv::test::ReadFile(Dir() / "items.txt"));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  ASSERT_EQ(names.size(), 10u);
  for (const std::string& name : names) EXPECT_FALSE(name.empty());
  if (GetParam() == "en") {
    EXPECT_EQ(names.front(), "Pike");
    EXPECT_EQ(names.back(), "Barrel of chemicals");
  } else if (GetParam() == "ru") {
    EXPECT_EQ(names.front(), "Щука");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PictureSet, testing::ValuesIn(Languages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The same drawings in every set, but every lettered picture in its own words.
class TranslatedSet : public testing::TestWithParam<std::string> {};

TEST_P(TranslatedSet, IsLetteredAnewAndDrawnTheSame) {
  const fs::path english = GeneratedSets::Dir("en"), translated = GeneratedSets::Dir(GetParam());
  for (const fs::directory_entry& entry : fs::directory_iterator(english)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".pcx") continue;
    const bool lettered = !std::regex_match(name, std::regex("(A|Ac|Am|lA|rA)[0-9]+\\.pcx"));
    const Image source = Decode(entry.path()), lettered_anew = Decode(translated / name);
    if (lettered)
      EXPECT_NE(source.pixels, lettered_anew.pixels) << name;
    else
      EXPECT_EQ(source.pixels, lettered_anew.pixels) << name;
  }
  EXPECT_NE(mv::test::ReadFile(english / "title.txt"),
            mv::test::ReadFile(translated / "title.txt"));
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedSet, testing::ValuesIn(Translations()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// A catalogue of a few messages, as a translator's first draft would be.
std::string Catalogue(const std::string& messages, const std::string& charset = "UTF-8") {
  return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=" + charset + "\\n\"\n\n" +
         messages;
}

TEST(ArtgenCatalogue, MissingAndFuzzyMessagesStayEnglishAndAreListed) {
  mv::test::TempDir dir;
  fs::create_directory(dir / "po");
  mv::test::WriteFile(dir / "po" / "xx.po",
                      Catalogue("msgid \"Take\"\nmsgstr \"Nimm\"\n\n"
                                "msgctxt \"board label\"\nmsgid \"Pike\"\nmsgstr \"Esox\"\n\n"
                                "#, fuzzy\nmsgid \"The Living Pond\"\nmsgstr \"Vivo\"\n\n"
                                "msgid \"Exit\"\nmsgstr \"\"\n"));
  const mv::test::RunResult run =
      Artgen({"--lang", "xx", "--po", (dir / "po").string(), (dir / "out").string()});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("xx: 148 messages are not translated"), std::string::npos) << run.err;
  for (const char* listed :
       {"\"The Living Pond\"", "\"Exit\"", "\"Pike\"", "\"Perch\" (board label)"})
    EXPECT_NE(run.err.find(std::string("\n  ") + listed + "\n"), std::string::npos) << listed;
  EXPECT_EQ(run.err.find("\"Take\""), std::string::npos) << run.err;
  EXPECT_EQ(mv::test::ReadFile(dir / "out" / "title.txt"), "The Living Pond\n");

  // The set's words are the catalogue's, where it has them: a changed entry
  // reaches the described screen with the pictures.
  const std::string words = mv::test::ReadFile(dir / "out" / "texts.txt");
  for (const char* line : {"ramka.pcx\ttake\tNimm\n", "ramka.pcx\tlabel1\tEsox\n",
                           "h1.pcx\tname\tPike\n", "*\tlanguage\txx\n", "*\tsay-selected\t{item} selected\n"})
    EXPECT_NE(words.find(line), std::string::npos) << line;

  // Only the board, which shows both translations, differs from English.
  const fs::path english = GeneratedSets::Dir("en");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "out")) {
    const std::string name = entry.path().filename().string();
    if (name == "title.txt" || name == "texts.txt") continue;
    const bool same = mv::test::ReadFile(entry.path()) == mv::test::ReadFile(english / name);
    EXPECT_EQ(same, name != "ramka.pcx") << name;
  }
}

// Each fault stops artgen before it writes anything, naming the language, the
// message and the picture, or the catalogue's fault.
TEST(ArtgenCatalogue, TextsThatCannotBeDrawnAndBadCataloguesStopIt) {
  struct Case {
    std::string catalogue;
    std::vector<std::string> named;
  };
  const std::string long_text(60, 'w');
  const Case cases[] = {
      {Catalogue("msgid \"Take\"\nmsgstr \"Hineinnehmen\"\n"),
       {"xx: ramka.pcx: message \"Take\" (\"Hineinnehmen\")", "wider than its box"}},
      {Catalogue("msgctxt \"board label\"\nmsgid \"Roach\"\nmsgstr \"Rutilus rutilus rutilus\"\n"),
       {"xx: ramka.pcx: message \"Roach\"", "does not fit beside its item"}},
      {Catalogue("msgid \"Return\"\nmsgstr \"返回\"\n"),
       {"xx: h1.pcx: message \"Return\"", "U+8FD4"}},
      {Catalogue("msgid \"No algae\"\nmsgstr \"Keine Algen 😢\"\n"),
       {"xx: d50.pcx: message \"No algae\"", "U+1F622"}},
      {Catalogue("msgid \"Poison!\"\nmsgstr \"Poison!\"\n\nmsgid \"The chemicals from the barrel "
                 "got into the water. The fish were poisoned and died.\"\nmsgstr \"" +
                 [&] {
                   std::string many;
                   for (int i = 0; i < 12; ++i) many += "many words here ";
                   return many;
                 }() +
                 "\"\n"),
       {"xx: d150.pcx: message \"The chemicals from the barrel", "does not fit its box"}},
      {Catalogue("msgid \"Pike\"\nmsgstr \"" + long_text + "\"\n"),
       {"xx: h1.pcx: message \"Pike\"", "wider than its box"}},
      {Catalogue("msgid \"Take\"\nmsgstr \"Nimm\n"), {"xx.po:", "is not well formed"}},
      {Catalogue("msgid \"Take\"\nmsgstr \"Nimm\"\n", "ISO-8859-1"), {"charset=UTF-8"}},
  };
  for (const Case& c : cases) {
    mv::test::TempDir dir;
    fs::create_directory(dir / "po");
    mv::test::WriteFile(dir / "po" / "xx.po", c.catalogue);
    const mv::test::RunResult run =
        Artgen({"--lang", "xx", "--po", (dir / "po").string(), (dir / "out").string()});
    EXPECT_EQ(run.exit_status, 1) << c.catalogue;
    for (const std::string& part : c.named)
      EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << c.catalogue;
  }
}

TEST(ArtgenCommandLine, RefusesWhatItCannotDoAndWritesNothing) {
  char pattern[] = "/tmp/artgen_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  struct Case {
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"--lang xx " + Quoted(root / "out"), 2},
      {"--lang ../po/ru " + Quoted(root / "out"), 2},
      {"--lang ru --po " + Quoted(root / "no-po") + " " + Quoted(root / "out"), 2},
      {"--lang", 2},
      {"", 2},
      {"--fonts " + Quoted(root / "no-fonts") + " " + Quoted(root / "out"), 1},
  };
  for (const Case& c : cases) {
    const int status =
        std::system((std::string(ARTGEN_BINARY) + " " + c.arguments + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments;
    EXPECT_FALSE(fs::exists(root / "out") && !fs::is_empty(root / "out")) << c.arguments;
  }
  fs::remove_all(root);
}

// A picture is put in its file's place whole: another name of the old file
// keeps the old bytes, and a link or a pipe where a picture goes is refused
// and left alone, at once.
TEST(ArtgenCommandLine, ReplacesPicturesWholeAndLeavesLinksAndPipesAlone) {
  mv::test::TempDir root;
  const fs::path out = root / "out", outside = root / "outside";
  enum class Kind { kHardLink, kLink, kPipe };
  for (const Kind kind : {Kind::kHardLink, Kind::kLink, Kind::kPipe}) {
    SCOPED_TRACE(kind == Kind::kHardLink ? "a second name"
                 : kind == Kind::kLink   ? "a link"
                                         : "a pipe");
    fs::remove_all(out);
    fs::remove_all(outside);
    fs::create_directories(out);
    fs::create_directories(outside);
    const std::string old_bytes(3000, 'o');
    mv::test::WriteFile(outside / "old.pcx", old_bytes);
    const fs::path picture = out / "A-2.pcx";
    if (kind == Kind::kHardLink)
      fs::create_hard_link(outside / "old.pcx", picture);
    else if (kind == Kind::kLink)
      fs::create_symlink(outside / "old.pcx", picture);
    else
      ASSERT_EQ(mkfifo(picture.c_str(), 0644), 0);
    const mv::test::RunResult run = mv::test::RunProgram(ARTGEN_BINARY, {out.string()}, {{}, 60});
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(mv::test::ReadFile(outside / "old.pcx") == old_bytes);
    if (kind == Kind::kHardLink) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(mv::test::ReadFile(picture).substr(0, 1), "\x0A") << "the new picture";
      EXPECT_FALSE(fs::exists(out / "A-2.pcx.part"));
      continue;
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("cannot write " + picture.string() + ": not a regular file"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(kind == Kind::kLink ? fs::is_symlink(picture)
                                    : fs::is_fifo(fs::symlink_status(picture)));
  }
}

// The encoder against pcxtoppm on the cases that trip encoders: runs longer
// than a count byte holds, lone bytes that look like counts, padding past an
// odd width, and clear pixels.
TEST(PcxEncoder, PcxtoppmReadsBackEveryPixel) {
  using mv::artgen::Picture;
  const int width = 601, height = 6;
  Picture picture(width, height, 0);
  uint32_t seed = 12345;
  for (int x = 0; x < width; ++x) {
    picture.Set(x, 0, 15);                                    // 75 bytes of FFh in every plane
    const uint8_t count_like = uint8_t(0xC0 | (x / 8 % 64));  // differs from its neighbours
    picture.Set(x, 1, (count_like >> (7 - x % 8)) & 1);
    seed = seed * 1103515245u + 12345u;
    picture.Set(x, 2, uint8_t((seed >> 16) & 15));
    picture.Set(x, 3, mv::artgen::kClear);
    picture.Set(x, 4, uint8_t(x / 40 % 16));
    picture.Set(x, 5, x == width - 1 ? 14 : 9);
  }
  char pattern[] = "/tmp/artgen_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path path = fs::path(pattern) / "fixture.pcx";
  mv::artgen::WritePcx(picture, path.string());
  const Image decoded = Decode(path);
  ASSERT_EQ(decoded.width, width);
  ASSERT_EQ(decoded.height, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t expected = picture.At(x, y) == mv::artgen::kClear ? 0 : picture.At(x, y);
      ASSERT_EQ(decoded.At(x, y), expected) << "pixel " << x << "," << y;
    }
  fs::remove_all(pattern);
}

#ifdef MORVANEL_BINARY
// A whole attempt over the English set, through the real program: the
// balanced pond (items 7, 8, 9, 1, 5, 3, 6), a help page, a drag, the three
// scenes and the verdict. Each shot must show exactly the pictures that the
// lesson draws at that moment.
constexpr const char* kWholeAttempt =
    R"(# A whole attempt over the balanced pond: items 7, 8, 9, 1, 5, 3, 6.
wait-step 0C09
shot title.png
click left 90 312
wait-step 0E13
# Frame the pike and read its help page.
click left 167 83
wait-step 151F
shot board-framed.png
click left 200 312
wait-step 0E13
shot help.png
# Return, above the rows it shares with the board's Exit.
click left 550 306
wait-step 0E13
# reeds
click left 576 190
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 20 160
wait 50
click left
wait-step 1A1A
# water lily
click left 108 255
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 420 13
wait 50
click left
wait-step 1A1A
# algae
click left 450 181
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 230 40
wait 50
click left
wait-step 1A1A
# pike, photographed on its way
click left 167 83
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 200 150
wait 100
shot drag.png
move 100 110
wait 50
click left
wait-step 1A1A
# daphnia
click left 215 179
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 380 120
wait 50
click left
wait-step 1A1A
# crucian carp
click left 557 75
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 470 160
wait 50
click left
wait-step 1A1A
# crayfish: the seventh
click left 328 199
wait-step 151F
click left 90 312
wait-step 1524
wait 20
move 300 205
wait 50
click left
wait-step 191C
wait 1300
shot prompt.png
key enter
wait-step 0A3C
shot scene1.png
key enter
wait-step 0B3F
wait-step 0A3C
shot scene2.png
key enter
wait-step 0B3F
wait-step 0A3C
shot scene3.png
key enter
wait-step 0C49
shot verdict.png
key esc
)";

// Pixels of a shot that differ from `picture` placed at (x, y), counting only
// where `counts` says so.
template <typename Counts>
int Mismatches(const mv::test::RgbImage& shot, const Image& picture, int x, int y, Counts counts) {
  int wrong = 0;
  for (int row = 0; row < picture.height; ++row)
    for (int column = 0; column < picture.width; ++column)
      if (counts(column, row))
        wrong += shot.pixel(x + column, y + row) != mv::test::kEgaColours[picture.At(column, row)];
  return wrong;
}
int Mismatches(const mv::test::RgbImage& shot, const Image& picture, int x, int y) {
  return Mismatches(shot, picture, x, y, [](int, int) { return true; });
}

// Terminus draws и and й as a Latin u; the fonts artgen letters with give
// them the diagonal of the printed и, between the stems of the font's н.
TEST(ArtgenFonts, CyrillicIIsNotALatinU) {
  for (const char* name : {"Uni2-Terminus14", "Uni2-TerminusBold14", "Uni2-Terminus16",
                           "Uni2-TerminusBold16", "Uni2-TerminusBold28x14",
                           "Uni2-TerminusBold32x16"}) {
    SCOPED_TRACE(name);
    mv::artgen::Font font =
        mv::artgen::Font::Load(std::string(ARTGEN_TEST_FONT_DIR) + "/" + name + ".psf.gz");
    font.GiveCyrillicIItsDiagonal();
    const auto row = [&](char32_t c, int y) {
      std::string r;
      for (int x = 0; x < font.width(); ++x) r += font.Pixel(c, x, y) ? '#' : '.';
      return r;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < font.height(); ++y)
      if (row(U'\u043D', y).find('#') != std::string::npos) (top < 0 ? top : bottom) = y;
    ASSERT_GT(bottom, top + 3);
    for (char32_t c : {U'\u0438', U'\u0439'}) {
      // The stems stand where н has them; between them, the diagonal runs from
      // the foot on the left to the head on the right.
      const std::string stems = row(U'\u043D', top);
      const size_t left_inner = stems.find(".", stems.find('#'));
      const size_t right_inner = stems.rfind('.', stems.rfind('#'));
      const std::string head = row(c, top), foot = row(c, bottom);
      EXPECT_NE(head.substr(left_inner, right_inner - left_inner + 1).find('#'), std::string::npos);
      EXPECT_EQ(head[left_inner], '.') << head;
      EXPECT_EQ(foot[left_inner], '#') << foot;
      EXPECT_EQ(foot[right_inner], '.') << foot;
      int differs_from_u = 0;
      for (int y = top; y <= bottom; ++y) differs_from_u += row(c, y) != row(U'u', y);
      EXPECT_GT(differs_from_u, 0);
    }
  }
}

// Every instruction the English pictures give, against what the lesson then
// does through the real program: each row names its words in the texts
// artgen draws and the input they speak of, from the screen they are on.
TEST(InstructionTexts, EnglishSaysWhatTheLessonThenDoes) {
  const mv::artgen::Texts texts = mv::artgen::EnglishTexts();
  const std::string whole = kWholeAttempt;
  const std::string to_prompt = whole.substr(0, whole.find("wait-step 191C\n") + 15) + "wait 1300\n";
  const std::string to_scene = to_prompt + "key enter\nwait-step 0A3C\n";
  const std::string to_verdict = to_scene + "key esc\nwait-step 0C49\n";
  const std::string to_board = "wait-step 0C09\nclick left 90 312\nwait-step 0E13\n";
  // The reeds carried to (20, 160) and let go with a quick press and release.
  const std::string to_drop = to_board +
                              "click left 576 190\nwait-step 151F\nclick left 90 312\n"
                              "wait-step 1524\nwait 20\nmove 20 160\nwait 50\n"
                              "down left\nup left\nwait-step 162C\nwait 100\n";
  using Codes = std::vector<uint16_t>;
  struct Row {
    std::string says;  // the words on the screen
    std::string at, input;
    Codes then;     // step codes the lesson writes next, in this order
    Codes not_then;  // and ones it must not write after the input
    int exit_status;
  };
  const auto& esk = texts.strips[0];
  const auto& esk1 = texts.strips[1];
  const auto& esk2 = texts.strips[2];
  const std::string title_waits = "wait-step 0C09\nwait 200\n";
  const Row rows[] = {
      {texts.board_hint, to_board, "click left 90 312\nwait 200\n", {0x0828}, {0x1523, 0x1323}, 124},
      {texts.board_hint, to_board, "click left 576 190\nwait-step 151F\nclick left 90 312\nwait-step 1524\n",
       {0x151D, 0x1523}, {}, 124},
      {texts.pond_carry, to_drop, "wait 200\n", {}, {0x1918, 0x0E1C}, 124},
      {texts.pond_leave.keys + " " + texts.pond_leave.action, to_drop, "click left\nwait-step 1A1A\n",
       {0x1918, 0x1A1A}, {0x0E1C}, 124},
      {texts.pond_take_back.keys + " " + texts.pond_take_back.action, to_drop,
       "click right\nwait-step 0E1C\n", {0x0E1C}, {0x1918}, 124},
      {esk.first.keys + " " + esk.first.action, to_prompt, "click left\nwait-step 0A3C\n",
       {0x191F, 0x0A37, 0x0A3C}, {}, 124},
      {esk.first.keys + " " + esk.first.action, to_prompt, "key enter\nwait-step 0A3C\n",
       {0x191F, 0x0A37, 0x0A3C}, {}, 124},
      {esk.second.keys + " " + esk.second.action, to_prompt, "click right\n" + title_waits,
       {0x1A1E, 0x1004, 0x1005, 0x0C09}, {0x191F, 0x1108}, 124},
      {esk.second.keys + " " + esk.second.action, to_prompt, "key x\n" + title_waits,
       {0x1A1E, 0x1004, 0x0C09}, {0x191F, 0x1108}, 124},
      {esk1.first.keys + " " + esk1.first.action, to_scene, "key enter\nwait-step 0A3C\n",
       {0x0B3F, 0x0A39, 0x0A3C}, {0x0C46}, 124},
      {esk1.first.keys + " " + esk1.first.action, to_scene,
       "key enter\nwait-step 0A3C\nkey enter\nwait-step 0A3C\nkey enter\nwait-step 0C49\n",
       {0x0B3F, 0x0B3F, 0x0B3F, 0x0C46, 0x0C49}, {}, 124},
      {esk1.second.keys + " " + esk1.second.action, to_scene, "click right\nwait-step 0C49\n",
       {0x0C46, 0x0C49}, {0x0B3F}, 124},
      // A click still held when the title is up passes it, as Enter does.
      {esk2.first.keys + " " + esk2.first.action, to_verdict, "click left\nwait-step 0E13\n",
       {0x1909, 0x1004, 0x1108, 0x0E13}, {}, 124},
      {esk2.first.keys + " " + esk2.first.action, to_verdict, "key enter\nwait-step 0E13\n",
       {0x1004, 0x1108, 0x0E13}, {}, 124},
      {esk2.second.keys + " " + esk2.second.action, to_verdict, "click right\n", {}, {0x1004}, 0},
      {esk2.second.keys + " " + esk2.second.action, to_verdict, "key esc\n", {}, {0x1004}, 0},
  };
  // What the rows above were checked against: the words must not change alone.
  EXPECT_EQ(texts.board_hint, "First click an item, then Take (into the pond) or Help (about it).");
  EXPECT_EQ(texts.pond_carry, "Move the item into its place, then click to let go of it.");
  EXPECT_EQ(rows[3].says, "Then left button keep it here");
  EXPECT_EQ(rows[4].says, "or right button back to the board");
  EXPECT_EQ(rows[5].says, "Left button or Enter see what becomes of the pond");
  EXPECT_EQ(rows[7].says, "Right button or another key start anew at the title");
  EXPECT_EQ(rows[9].says, "Left button or Enter the next scene or the verdict");
  EXPECT_EQ(rows[11].says, "Right button or Esc straight to the verdict");
  EXPECT_EQ(rows[12].says, "Left button or Enter choose seven again");
  EXPECT_EQ(rows[14].says, "Right button or Esc end the lesson and close it");

  const fs::path set = GeneratedSets::Dir("en");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says + " / " + row.input);
    mv::test::TempDir dir;
    // A script of its own per row: the marker shows where the input begins.
    const mv::test::RunResult run = mv::test::RunHeadless(
        {"--trace", (dir / "trace.txt").string(), "--chdir", set.string(), "--module-dir",
         dir.path().string()},
        row.at + row.input, dir.path());
    EXPECT_EQ(run.exit_status, row.exit_status) << run.err;
    const Codes codes = mv::test::StepCodes(mv::test::ReadTrace(dir / "trace.txt"));
    mv::test::TempDir before_dir;
    const mv::test::RunResult before = mv::test::RunHeadless(
        {"--trace", (before_dir / "trace.txt").string(), "--chdir", set.string(), "--module-dir",
         before_dir.path().string()},
        row.at, before_dir.path());
    const Codes at = mv::test::StepCodes(mv::test::ReadTrace(before_dir / "trace.txt"));
    ASSERT_GE(codes.size(), at.size());
    const Codes after(codes.begin() + long(at.size()), codes.end());
    auto from = after.begin();
    for (uint16_t code : row.then) {
      from = std::find(from, after.end(), code);
      EXPECT_NE(from, after.end()) << "no step " << std::hex << code << " in order";
      if (from == after.end()) break;
      ++from;
    }
    for (uint16_t code : row.not_then)
      EXPECT_EQ(std::find(after.begin(), after.end(), code), after.end())
          << "step " << std::hex << code;
  }
}

TEST(WholeAttempt, EnglishSetCarriesTheLessonFromTitleToVerdict) {
  const fs::path set = GeneratedSets::Dir("en");
  mv::test::TempDir shots;
  const mv::test::RunResult run =
      mv::test::RunHeadless({"--trace", (shots / "trace.txt").string(), "--chdir", set.string()},
                            kWholeAttempt, shots.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<uint16_t> steps = mv::test::StepCodes(mv::test::ReadTrace(shots / "trace.txt"));
  EXPECT_NE(std::find(steps.begin(), steps.end(), 0x0C49), steps.end()) << "no final wait";

  const auto shot = [&](const char* name) {
    std::optional<mv::test::RgbImage> image = mv::test::ReadPng(shots / name);
    if (!image || image->width != 640 || image->height != 350) {
      ADD_FAILURE() << "no screenshot " << name;
      return mv::test::RgbImage{640, 350, std::vector<uint8_t>(640 * 350 * 3)};
    }
    return *image;
  };
  EXPECT_EQ(Mismatches(shot("title.png"), Open(set, "A-2"), 0, 0), 0);
  EXPECT_EQ(Mismatches(shot("help.png"), Open(set, "h1"), 0, 0), 0);

  // The pike framed in red on the board.
  const Item& pike = kItems[0];
  const mv::test::RgbImage framed = shot("board-framed.png");
  EXPECT_EQ(Mismatches(framed, Open(set, "a1"), pike.xv, pike.yv), 0);
  int frame_not_red = 0;
  for (int y = pike.yv - 5; y <= pike.yv + pike.ys + 5; ++y)
    for (int x = pike.xv - 5; x <= pike.xv + pike.xs + 5; ++x)
      if (x < pike.xv || x > pike.xv + pike.xs || y < pike.yv || y > pike.yv + pike.ys)
        frame_not_red += framed.pixel(x, y) != mv::test::kEgaColours[12];
  EXPECT_EQ(frame_not_red, 0);

  // In the drag the pike's shape covers the empty pond and nothing else.
  const mv::test::RgbImage drag = shot("drag.png");
  const Image mask = Open(set, "Am1"), colour = Open(set, "Ac1"), pond = Open(set, "a-1");
  EXPECT_EQ(
      Mismatches(drag, colour, 200, 150, [&](int x, int y) { return mask.At(x, y) == kBlack; }), 0);
  int pond_changed = 0;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.At(x, y) == kWhite)
        pond_changed +=
            drag.pixel(200 + x, 150 + y) != mv::test::kEgaColours[pond.At(200 + x, 150 + y)];
  EXPECT_EQ(pond_changed, 0);

  // The first scene: the pike, dropped at (100, 110), faces its caption on the right.
  const mv::test::RgbImage scene = shot("scene1.png");
  EXPECT_EQ(Mismatches(scene, Open(set, "rA1"), 104, 112), 0);
  EXPECT_EQ(Mismatches(scene, Open(set, "d91"), 104 + pike.xs + 1, 112), 0);
  EXPECT_EQ(Mismatches(scene, Open(set, "esk1"), 0, 299), 0);

  const mv::test::RgbImage verdict = shot("verdict.png");
  // Asked for at (50, 50); pictures start on a whole byte of the planes.
  EXPECT_EQ(Mismatches(verdict, Open(set, "res1"), 48, 50), 0);
  EXPECT_EQ(Mismatches(verdict, Open(set, "esk2"), 0, 299), 0);
}
#endif

}  // namespace
