// morvanel-pictures: the check on the sets the build draws and on damaged
// copies of them, the round trip through PNG, a picture from another
// program, and the command line.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "catalogue.h"
#include "check.h"
#include "picture_io.h"
#include "support/scenario.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;
using mv::pictures::CheckSet;
using mv::pictures::IndexedPicture;
using mv::pictures::LoadPcx;
using mv::pictures::SavePcx;

const fs::path kSets = MORVANEL_PICTURE_SETS_DIR;

std::vector<fs::path> GeneratedSets() {
  std::vector<fs::path> sets;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSets))
    if (entry.is_directory()) sets.push_back(entry.path());
  std::sort(sets.begin(), sets.end());
  return sets;
}

// The pictures of a set, leaving out the texts a set carries beside them (the
// window's title, the items' names).
std::vector<fs::path> PicturesOf(const fs::path& set) {
  std::vector<fs::path> pictures;
  for (const fs::directory_entry& entry : fs::directory_iterator(set))
    if (entry.path().extension() != ".txt") pictures.push_back(entry.path());
  return pictures;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

mv::test::RunResult RunPictures(const std::vector<std::string>& args) {
  return mv::test::RunProgram(MORVANEL_PICTURES_BINARY, args);
}

IndexedPicture Load(const fs::path& path) {
  const mv::pictures::PcxFile file = LoadPcx(path);
  EXPECT_EQ(file.result, 0) << path;
  return file.picture;
}

void Save(const IndexedPicture& picture, const fs::path& path) {
  SavePcx(picture, path);
}

void Recolour(const fs::path& path, int x, int y, uint8_t colour) {
  IndexedPicture picture = Load(path);
  picture.pixels[size_t(y) * picture.width + x] = colour;
  Save(picture, path);
}

// The same pixels in one plane: 1 where the colour is not black.
void WriteOnePlane(const fs::path& path) {
  const IndexedPicture picture = Load(path);
  const int bytes_per_line = (picture.width + 15) / 16 * 2;
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 1;
  out[8] = uint8_t(picture.width - 1), out[9] = uint8_t((picture.width - 1) >> 8);
  out[10] = uint8_t(picture.height - 1), out[11] = uint8_t((picture.height - 1) >> 8);
  const std::string palette = mv::test::ReadFile(path).substr(16, 48);
  std::copy(palette.begin(), palette.end(), out.begin() + 16);
  out[65] = 1;
  out[66] = uint8_t(bytes_per_line), out[67] = uint8_t(bytes_per_line >> 8);
  for (int y = 0; y < picture.height; ++y) {
    std::vector<uint8_t> line(size_t(bytes_per_line), 0);
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y)) line[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    for (uint8_t byte : line) {
      out.push_back(0xC1);
      out.push_back(byte);
    }
  }
  mv::test::WriteFile(path, out);
}

void PatchByte(const fs::path& path, size_t at, uint8_t value) {
  std::string bytes = mv::test::ReadFile(path);
  bytes[at] = char(value);
  mv::test::WriteFile(path, bytes);
}

// A pixel of item k's picture where the mask says the item is.
std::pair<int, int> InsideItem(const fs::path& set, int item) {
  const IndexedPicture mask = Load(set / ("Am" + std::to_string(item) + ".pcx"));
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.At(x, y) == 0) return {x, y};
  ADD_FAILURE() << "item " << item << " has an empty mask";
  return {0, 0};
}

TEST(PicturesCheck, EveryGeneratedSetIsCompleteAndCorrect) {
  const std::vector<fs::path> sets = GeneratedSets();
  ASSERT_FALSE(sets.empty()) << "no sets in " << kSets;
  for (const fs::path& set : sets) {
    EXPECT_EQ(Lines(CheckSet(set)), "") << set;
    // Every file a generated set holds is one the lesson opens, and the other way round.
    EXPECT_EQ(PicturesOf(set).size(), mv::pictures::LessonPictures().size()) << set;
  }
  const mv::test::RunResult run = RunPictures({"check", sets.front().string()});
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
}

// Each damage made to a copy of the English set, and the lines the check
// must print for it: each line starts with one of `expected`, and each of
// `expected` starts a line.
struct Damage {
  const char* what;
  std::function<void(const fs::path& set)> apply;
  std::vector<std::string> expected;
};

void PrintTo(const Damage& damage, std::ostream* out) {
  *out << damage.what;
}

class DamagedSet : public testing::TestWithParam<Damage> {};

TEST_P(DamagedSet, IsFoundWithAMessageNamingIt) {
  mv::test::TempDir copy;
  const fs::path set = copy / "set";
  fs::copy(kSets / "en", set);
  GetParam().apply(set);
  const std::vector<std::string> problems = CheckSet(set);
  for (const std::string& line : problems)
    EXPECT_TRUE(std::any_of(GetParam().expected.begin(), GetParam().expected.end(),
                            [&](const std::string& e) { return line.rfind(e, 0) == 0; }))
        << "unexpected: " << line;
  for (const std::string& e : GetParam().expected)
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [&](const std::string& line) { return line.rfind(e, 0) == 0; }))
        << "not reported: " << e << "\nreported:\n"
        << Lines(problems);
}

const Damage kDamages[] = {
    {"a missing file",
     [](const fs::path& set) { fs::remove(set / "d41.pcx"); },
     {"d41.pcx: missing; the lesson opens it as a result caption, at most 245 x 131"}},
    {"a wrong size",
     [](const fs::path& set) {
       IndexedPicture picture = Load(set / "A3.pcx");
       picture.width = 100;
       picture.pixels.resize(size_t(100) * picture.height);
       Save(picture, set / "A3.pcx");
     },
     {"A3.pcx: 100 x 56 pixels, expected exactly 108 x 56 for item 3 on the board"}},
    {"a caption too large",
     [](const fs::path& set) {
       Save({246, 100, std::vector<uint8_t>(246 * 100, 15)}, set / "d10.pcx");
     },
     {"d10.pcx: 246 x 100 pixels, expected at most 245 x 131"}},
    {"a verdict too large",
     [](const fs::path& set) {
       Save({590, 301, std::vector<uint8_t>(590 * 301, 15)}, set / "res1.pcx");
     },
     {"res1.pcx: 590 x 301 pixels, expected at most 590 x 300 for a verdict (drawn at 50, 50)"}},
    {"a mask with grey",
     [](const fs::path& set) { Recolour(set / "Am5.pcx", 0, 0, 7); },
     {"Am5.pcx: pixel (0, 0) is colour 7, expected black (0) or white (15)"}},
    {"a sprite that disagrees with the board",
     [](const fs::path& set) {
       const auto [x, y] = InsideItem(set, 4);
       const IndexedPicture colour = Load(set / "Ac4.pcx");
       Recolour(set / "Ac4.pcx", x, y, uint8_t(colour.At(x, y) ^ 4));
     },
     {"item 4 (A4.pcx, Ac4.pcx, Am4.pcx): the item carried into the pond differs from the one "
      "on the board at 1 pixel of 7168, the first at ("}},
    {"a mask with a hole in the item",
     [](const fs::path& set) {
       const auto [x, y] = InsideItem(set, 6);
       Recolour(set / "Am6.pcx", x, y, 15);
     },
     {"item 6 (A6.pcx, Ac6.pcx, Am6.pcx): around the item the pond would not show through at 1 "
      "pixel of 9040, the first at ("}},
    {"a name in two cases",
     [](const fs::path& set) { fs::copy_file(set / "h2.pcx", set / "H2.pcx"); },
     {"H2.pcx and h2.pcx: one picture under 2 names that differ only in letter case"}},
    {"a 1-plane picture where 4 are needed",
     [](const fs::path& set) { WriteOnePlane(set / "A-2.pcx"); },
     {"A-2.pcx: planes (header byte 65) is 1, expected 4: one plane shows only black and white"}},
    {"a board painted where an item's frame lies",
     [](const fs::path& set) { Recolour(set / "ramka.pcx", 539, 123, 15); },
     {"ramka.pcx: pixel (539, 123) in the frame of item 7 is colour 15, expected 9"}},
    {"a palette that is not the lesson's",
     [](const fs::path& set) { PatchByte(set / "esk.pcx", 16 + 3 * 5, 0x12); },
     {"esk.pcx: palette entry 5 (header bytes 31 to 33) is #1200AA, but the lesson shows colour 5 "
      "as #AA00AA"}},
    {"a file cut short",
     [](const fs::path& set) {
       const std::string bytes = mv::test::ReadFile(set / "h7.pcx");
       mv::test::WriteFile(set / "h7.pcx", bytes.substr(0, bytes.size() / 2));
     },
     {"h7.pcx: the picture data ends early; expected 350 rows of 4 planes"}},
    {"a file that is not PCX",
     [](const fs::path& set) { mv::test::WriteFile(set / "a-1.pcx", std::string("GIF89a...")); },
     {"a-1.pcx: not a PCX file: byte 0 is 0x47, expected 0x0A"}},
    {"8 bits per pixel",
     [](const fs::path& set) { PatchByte(set / "esk1.pcx", 3, 8); },
     {"esk1.pcx: bits per pixel (header byte 3) is 8, expected 1"}},
    {"a header claiming a picture of 65536 x 65536",
     [](const fs::path& set) {
       for (size_t at : {8, 9, 10, 11}) PatchByte(set / "h3.pcx", at, 0xFF);
       PatchByte(set / "h3.pcx", 66, 0x00);  // 8,192 bytes a line: room for the width
       PatchByte(set / "h3.pcx", 67, 0x20);
     },
     {"h3.pcx: 65536 x 65536 pixels, expected exactly 640 x 350 for the help page of item 3"}},
    {"no run-length encoding",
     [](const fs::path& set) { PatchByte(set / "esk2.pcx", 2, 0); },
     {"esk2.pcx: encoding (header byte 2) is 0, expected 1"}},
    // The roach's name in the band under the pike, nearer the pike; the
    // barrel's beside nothing of its own; a box that is no box.
    {"board names that read as another item's",
     [](const fs::path& set) {
       std::string texts = mv::test::ReadFile(set / "texts.txt");
       const auto move = [&](const std::string& key, const std::string& box) {
         const std::string line = "ramka.pcx\t" + key + "\t";
         const size_t at = texts.find(line);
         ASSERT_NE(at, std::string::npos) << key;
         texts.replace(at + line.size(), texts.find('\n', at) - at - line.size(), box);
       };
       move("label4-box", "76 122 115 135");
       move("label10-box", "20 300 60 310");
       move("label7-box", "20 300");
       mv::test::WriteFile(set / "texts.txt", texts);
     },
     {"ramka.pcx: the name of item 4 (\"Roach\") from (76, 122) to (115, 135): it stands nearer "
      "item 1 than its own",
      "ramka.pcx: the name of item 10 (\"Chemicals\") from (20, 300) to (60, 310): it stands "
      "neither above, below nor beside its item",
      "texts.txt: ramka.pcx label7-box is \"20 300\", expected four numbers x1 y1 x2 y2"}},
};

INSTANTIATE_TEST_SUITE_P(Faults, DamagedSet, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// What the lesson shows as intended must pass: a one-plane mask (the kit
// draws it in all four planes) and a board with labels beside the items.
TEST(PicturesCheck, AcceptsOnePlaneMasksAndLabelsOutsideTheFrames) {
  mv::test::TempDir copy;
  const fs::path set = copy / "set";
  fs::copy(kSets / "en", set);
  WriteOnePlane(set / "Am1.pcx");
  IndexedPicture board = Load(set / "ramka.pcx");
  // Between the frames of items 1 (down to row 124) and 4 and 5 (from row 139).
  for (int y = 127; y <= 136; ++y)
    for (int x = 30; x <= 150; x += 2) board.pixels[size_t(y) * board.width + x] = 15;
  Save(board, set / "ramka.pcx");
  EXPECT_EQ(Lines(CheckSet(set)), "");
}

TEST(PicturesCheck, CommandLineReportsEachProblemAndFails) {
  mv::test::TempDir copy;
  const fs::path set = copy / "set";
  fs::copy(kSets / "en", set);
  fs::remove(set / "Ac9.pcx");
  fs::remove(set / "esk.pcx");
  const mv::test::RunResult run = RunPictures({"check", set.string()});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, set.string() +
                         ": 2 problems\n"
                         "Ac9.pcx: missing; the lesson opens it as the colour picture of item 9, "
                         "exactly 85 x 59 pixels\n"
                         "esk.pcx: missing; the lesson opens it as a key strip, exactly 640 x 51 "
                         "pixels\n");
}

TEST(PicturesRoundTrip, ExportThenImportGivesTheSameFiles) {
  mv::test::TempDir work;
  for (const fs::path& set : GeneratedSets()) {
    const fs::path png = work / (set.filename().string() + "-png");
    const fs::path back = work / (set.filename().string() + "-pcx");
    const mv::test::RunResult exported = RunPictures({"export", set.string(), png.string()});
    ASSERT_EQ(exported.exit_status, 0) << exported.out << exported.err;
    const mv::test::RunResult imported =
        RunPictures({"import", "--exact", png.string(), back.string()});
    ASSERT_EQ(imported.exit_status, 0) << imported.out << imported.err;
    int compared = 0;
    for (const fs::path& picture : PicturesOf(set)) {
      const fs::path name = picture.filename();
      EXPECT_TRUE(fs::exists(png / name.stem().concat(".png"))) << name;
      EXPECT_EQ(mv::test::ReadFile(back / name), mv::test::ReadFile(picture)) << name;
      ++compared;
    }
    // The set's window title travels with its pictures, both ways.
    const std::string title = mv::test::ReadFile(set / "title.txt");
    EXPECT_EQ(mv::test::ReadFile(png / "title.txt"), title) << set;
    EXPECT_EQ(mv::test::ReadFile(back / "title.txt"), title) << set;
    // ... and so do the set's words.
    EXPECT_EQ(mv::test::ReadFile(png / "texts.txt"), mv::test::ReadFile(set / "texts.txt"));
    EXPECT_EQ(mv::test::ReadFile(back / "texts.txt"), mv::test::ReadFile(set / "texts.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(back), fs::directory_iterator()), compared + 2);
  }
}

// A set without title.txt still shows, under the English name: check warns
// and passes.
TEST(PicturesCheck, ASetWithoutATitleIsAWarningNotAFailure) {
  mv::test::TempDir copy;
  const fs::path set = copy / "set";
  fs::copy(kSets / "ru", set);
  fs::remove(set / "title.txt");
  const mv::test::RunResult run = RunPictures({"check", set.string()});
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "warning: " + set.string() +
                         " has no title.txt: the window's title will be the English \"The Living "
                         "Pond\"\n" + set.string() + ": the lesson will show this set as intended\n");
}

// A caption painted by ImageMagick in colours of its own: exact EGA colours
// stay, a grey between two becomes their checkerboard, and the set passes.
TEST(PicturesImport, PictureFromAnotherProgramImportsAndPasses) {
  mv::test::TempDir work;
  const fs::path set = work / "set";
  fs::copy(kSets / "en", set);
  const fs::path png = work / "d10.png";
  const std::string command =
      "convert -size 240x128 xc:'#808080' -fill '#00AA00' -draw "
      "'rectangle 10,10 100,60' -fill '#E0C040' -draw "
      "'circle 170,64 170,24' '" +
      png.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0 || !fs::exists(png))
    GTEST_SKIP() << "ImageMagick's convert is not installed (scripts/deps.sh installs it)";

  const mv::test::RunResult refused =
      RunPictures({"import", "--exact", png.string(), (set / "d10.pcx").string()});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.out.find("pixel (0, 0) is #808080, not one of the sixteen EGA colours"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(Load(set / "d10.pcx").width, 240) << "the refused import replaced the old picture";
  EXPECT_EQ(Load(set / "d10.pcx").height, 128) << "the refused import replaced the old picture";

  // Into the set's directory: the picture keeps its name.
  const mv::test::RunResult run = RunPictures({"import", png.string(), set.string()});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  const IndexedPicture caption = Load(set / "d10.pcx");
  ASSERT_EQ(caption.width, 240);
  EXPECT_EQ(caption.At(50, 30), 2) << "an exact EGA colour must be kept";
  // #808080 is the mean of light grey (7) and dark grey (8).
  EXPECT_EQ(caption.At(0, 0), 7);
  EXPECT_EQ(caption.At(1, 0), 8);
  EXPECT_EQ(caption.At(0, 1), 8);
  EXPECT_EQ(caption.At(1, 1), 7);
  EXPECT_EQ(Lines(CheckSet(set)), "");
}

// Each command says in one line what it wrote; a photo is brought to the 16
// colours with a warning of how much of it changed; a JPEG under a PNG's
// name is called what it is.
TEST(PicturesImport, SaysWhatItWroteWarnsOfAPhotoAndNamesAJpeg) {
  mv::test::TempDir work;
  const fs::path photo = work / "d11.png", jpeg = work / "d12.png";
  const std::string make = "convert -size 240x128 -seed 7 plasma:fractal '" + photo.string() +
                           "' 2>/dev/null && convert -size 240x128 xc:'#AA0000' 'jpeg:" +
                           jpeg.string() + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";

  const mv::test::RunResult imported = RunPictures({"import", photo.string(), work.path().string()});
  EXPECT_EQ(imported.exit_status, 0) << imported.out;
  std::smatch warning;
  ASSERT_TRUE(std::regex_search(
      imported.out, warning,
      std::regex("d11\\.png: a picture of ([0-9]+) colours: ([0-9]+) % of its pixels \\(([0-9]+)\\) "
                 "changed colour in the reduction to the lesson's 16 colours; a drawing in the 16 "
                 "EGA colours, or --exact, gives a clean result\n")))
      << imported.out;
  EXPECT_GT(std::stoi(warning[1]), 1000);
  EXPECT_GE(std::stoi(warning[2]), 90);
  EXPECT_NE(imported.out.find("import: wrote 1 lesson picture into " + work.path().string() + "\n"),
            std::string::npos)
      << imported.out;
  EXPECT_EQ(Load(work / "d11.pcx").width, 240);

  const mv::test::RunResult refused = RunPictures({"import", jpeg.string(), work.path().string()});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.out.find("d12.png: a JPEG picture, not a PNG, though its name says PNG"),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("import: wrote 0 lesson pictures into"), std::string::npos);
  EXPECT_FALSE(fs::exists(work / "d12.pcx"));

  const mv::test::RunResult exported = RunPictures({"export", (kSets / "en").string(),
                                                    (work / "png").string()});
  EXPECT_EQ(exported.exit_status, 0);
  size_t pictures = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSets / "en"))
    pictures += mv::pictures::Lower(entry.path().extension().string()) == ".pcx";
  EXPECT_EQ(exported.out, "export: wrote " + std::to_string(pictures) + " PNG pictures into " +
                              (work / "png").string() + "\n");
}

// Replacing an item means repainting every picture that shows it: the
// pike swims in the title and in three captions' icons besides its own five.
TEST(PicturesItem, ListsEveryPictureThatShowsTheItem) {
  const mv::test::RunResult pike = RunPictures({"item", "1"});
  EXPECT_EQ(pike.exit_status, 0);
  EXPECT_EQ(pike.out,
            "A1.pcx     on the board\n"
            "Ac1.pcx    carried into the pond (its colours)\n"
            "Am1.pcx    carried into the pond (its mask)\n"
            "h1.pcx     its help page\n"
            "lA1.pcx    in the scenes\n"
            "rA1.pcx    in the scenes\n"
            "A-2.pcx    on the title\n"
            "d60.pcx    a caption's picture\n"
            "d90.pcx    a caption's picture\n"
            "d91.pcx    a caption's picture\n");
  // The barrel: no scene of its own, not on the title, in the poisoned verdict.
  const mv::test::RunResult barrel = RunPictures({"item", "10"});
  EXPECT_EQ(barrel.out,
            "A10.pcx    on the board\n"
            "Ac10.pcx   carried into the pond (its colours)\n"
            "Am10.pcx   carried into the pond (its mask)\n"
            "h10.pcx    its help page\n"
            "d150.pcx   a caption's picture\n"
            "res.pcx    a verdict\n");
  for (const char* wrong : {"0", "11", "pike", "1x"}) {
    const mv::test::RunResult run = RunPictures({"item", wrong});
    EXPECT_EQ(run.exit_status, 2) << wrong;
    EXPECT_NE(run.err.find("item takes an item number from 1 to 10"), std::string::npos);
  }
}

TEST(PicturesImport, RefusesWhatTheLessonCannotShowAndWritesNothing) {
  mv::test::TempDir work;
  const auto png = [&](const std::string& name, int width, int height, uint32_t rgb,
                       uint8_t alpha = 255) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
      pixels.insert(pixels.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    EXPECT_TRUE(
        png_image_write_to_file(&image, (work / name).c_str(), 0, pixels.data(), 0, nullptr));
    return (work / name).string();
  };
  struct Case {
    std::string in, out, message;
  };
  const Case cases[] = {
      {png("small.png", 100, 50, 0x5555FF), "A3.pcx",
       "small.png: for A3.pcx: 100 x 50 pixels, expected exactly 108 x 56 for item 3 on the board"},
      {png("name.png", 10, 10, 0x5555FF), "A11.pcx",
       "name.png: the lesson opens no picture named A11.pcx"},
      {png("glass.png", 640, 51, 0x5555FF, 128), "esk.pcx",
       "glass.png: pixel (0, 0) is #5555FF with alpha 128: the lesson's pictures are opaque"},
  };
  for (const Case& c : cases) {
    const mv::test::RunResult run = RunPictures({"import", c.in, (work / c.out).string()});
    EXPECT_EQ(run.exit_status, 1) << c.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(work / c.out)) << c.out;
  }
  // A grey mask becomes black and white: a mask has no other colours.
  const std::string mask = png("Am7.png", 65, 125, 0x404040);
  ASSERT_EQ(RunPictures({"import", mask, (work / "Am7.pcx").string()}).exit_status, 0);
  const IndexedPicture imported = Load(work / "Am7.pcx");
  EXPECT_TRUE(std::all_of(imported.pixels.begin(), imported.pixels.end(),
                          [](uint8_t c) { return c == 0; }));
  // Importing next to a case twin would leave the lesson two files for one name.
  const std::string title = png("A-2.png", 640, 350, 0x0000AA);
  mv::test::WriteFile(work / "a-2.PCX", std::string("old"));
  const mv::test::RunResult twin = RunPictures({"import", title, (work / "A-2.pcx").string()});
  EXPECT_EQ(twin.exit_status, 1);
  EXPECT_NE(twin.out.find("already holds a-2.PCX"), std::string::npos) << twin.out;
  EXPECT_FALSE(fs::exists(work / "A-2.pcx"));
}

// A PNG of one colour, through libpng's own writer.
void WriteSolidPng(const fs::path& path, int width, int height, uint32_t rgb) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; ++i)
    pixels.insert(pixels.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

bool StraceWorks() {
  return mv::test::OnPath("strace") &&
         mv::test::Shell("strace -f -o /dev/null true >/dev/null 2>&1");
}

// The names in a directory, sorted.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// import replaces a picture whole or not at all: never through a link or a
// file of the user's beside it, never half-written, never waiting on a pipe.
TEST(PicturesImport, ReplacesThePictureWholeOrLeavesItAsItWas) {
  mv::test::TempDir work;
  const fs::path set = work / "set", outside = work / "outside";
  fs::create_directories(set);
  fs::create_directories(outside);
  const fs::path target = set / "A-2.pcx", png = work / "title.png";
  WriteSolidPng(png, 640, 350, 0x0000AA);
  const std::string old_picture = mv::test::ReadFile(kSets / "en" / "A-2.pcx");
  const std::string outside_bytes(5000, 'o');
  const auto lay_out = [&] {
    fs::remove_all(set);
    fs::create_directories(set);
    mv::test::WriteFile(target, old_picture);
    mv::test::WriteFile(outside / "target", outside_bytes);
  };
  const auto import = [&](const std::string& strace = "") {
    const std::string tool = std::string(MORVANEL_PICTURES_BINARY);
    if (strace.empty()) return RunPictures({"import", png.string(), target.string()});
    // The leak checker will not run under a tracer.
    return mv::test::RunProgram(
        "/usr/bin/env", {"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", "/dev/null", "-e",
                         strace, tool, "import", png.string(), target.string()});
  };

  // What lies where the old tool put its replacement is the user's: left as it is.
  lay_out();
  fs::create_symlink(outside / "target", target.string() + ".part");
  ASSERT_EQ(import().exit_status, 0);
  EXPECT_TRUE(mv::test::ReadFile(outside / "target") == outside_bytes)
      << "written through the link";
  EXPECT_TRUE(fs::is_symlink(target.string() + ".part"));
  EXPECT_EQ(Load(target).At(0, 0), 1) << "the new picture";
  lay_out();
  mv::test::WriteFile(target.string() + ".part", std::string("mine"));
  ASSERT_EQ(import().exit_status, 0);
  EXPECT_EQ(mv::test::ReadFile(target.string() + ".part"), "mine");
  EXPECT_EQ(NamesIn(set), (std::vector<std::string>{"A-2.pcx", "A-2.pcx.part"}));

  // A link or a pipe in the picture's place is refused at once and left alone.
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link");
    lay_out();
    fs::remove(target);
    if (pipe)
      ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    else
      fs::create_symlink(outside / "target", target);
    const mv::test::RunResult run = mv::test::RunProgram(
        MORVANEL_PICTURES_BINARY, {"import", png.string(), target.string()}, {{}, 20});
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.out.find(target.string() + ": cannot be written"), std::string::npos) << run.out;
    EXPECT_TRUE(pipe ? fs::is_fifo(fs::symlink_status(target)) : fs::is_symlink(target));
    EXPECT_TRUE(mv::test::ReadFile(outside / "target") == outside_bytes);
  }

  if (!StraceWorks()) GTEST_SKIP() << "the rest needs strace, allowed to trace";
  // The picture reaches the disk before it takes the old one's place: a
  // failed sync is a failed write.
  lay_out();
  const mv::test::RunResult failed = import("inject=fsync:error=EIO:when=1");
  EXPECT_EQ(failed.exit_status, 1) << failed.out << failed.err;
  EXPECT_NE(failed.out.find(target.string() + ": cannot be written"), std::string::npos)
      << failed.out;
  EXPECT_TRUE(mv::test::ReadFile(target) == old_picture);
  EXPECT_EQ(NamesIn(set), std::vector<std::string>{"A-2.pcx"});
  // A kill leaves the old picture and a replacement, which the next import clears.
  for (const char* kill : {"inject=fsync:signal=KILL:when=1", "inject=rename:signal=KILL:when=1"}) {
    SCOPED_TRACE(kill);
    lay_out();
    EXPECT_EQ(import(kill).exit_status, -1);
    EXPECT_TRUE(mv::test::ReadFile(target) == old_picture);
    EXPECT_EQ(NamesIn(set).size(), 2u) << "a replacement left beside the picture";
    ASSERT_EQ(import().exit_status, 0);
    EXPECT_EQ(NamesIn(set), std::vector<std::string>{"A-2.pcx"});
  }
}

// A pipe among the pictures is named and not waited on; a PNG that does not
// hold together is refused.
TEST(PicturesFiles, PipesAndBrokenPalettesAreProblemsNamed) {
  mv::test::TempDir work;
  const fs::path set = work / "set";
  fs::copy(kSets / "en", set);
  fs::remove(set / "A1.pcx");
  ASSERT_EQ(mkfifo((set / "A1.pcx").c_str(), 0644), 0);
  const mv::test::RunOptions limit{{}, 20};
  const mv::test::RunResult exported = mv::test::RunProgram(
      MORVANEL_PICTURES_BINARY, {"export", set.string(), (work / "png").string()}, limit);
  EXPECT_FALSE(exported.timed_out);
  EXPECT_EQ(exported.exit_status, 1);
  EXPECT_NE(exported.out.find((set / "A1.pcx").string() + ": not a regular file"),
            std::string::npos)
      << exported.out;
  EXPECT_TRUE(fs::exists(work / "png" / "A2.png")) << "the other pictures are exported";
  EXPECT_FALSE(fs::exists(work / "png" / "A1.png"));

  const mv::test::RunResult checked =
      mv::test::RunProgram(MORVANEL_PICTURES_BINARY, {"check", set.string()}, limit);
  EXPECT_FALSE(checked.timed_out);
  EXPECT_EQ(checked.exit_status, 1);
  EXPECT_NE(checked.out.find("A1.pcx"), std::string::npos) << checked.out;

  ASSERT_EQ(mkfifo((work / "pipe.png").c_str(), 0644), 0);
  const mv::test::RunResult piped = mv::test::RunProgram(
      MORVANEL_PICTURES_BINARY,
      {"import", (work / "pipe.png").string(), (work / "A-2.pcx").string()}, limit);
  EXPECT_FALSE(piped.timed_out);
  EXPECT_EQ(piped.exit_status, 1);
  EXPECT_NE(piped.out.find((work / "pipe.png").string() + ": not a regular file"),
            std::string::npos)
      << piped.out;

  // A palette of two colours, black and blue, and one line of pixels of colour
  // `stray`: within the palette it is 1, past it 7.
  const auto paletted = [](char stray) {
    const auto chunk = [](std::string& png, const char* type, const std::string& data) {
      for (int shift = 24; shift >= 0; shift -= 8) png += char(data.size() >> shift);
      const std::string body = type + data;
      png += body;
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
      for (int shift = 24; shift >= 0; shift -= 8) png += char(crc >> shift);
    };
    std::string rows;
    for (int y = 0; y < 350; ++y) rows += '\0' + std::string(640, y == 100 ? stray : '\1');
    std::string packed(compressBound(uLong(rows.size())), '\0');
    uLongf packed_size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
             reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    packed.resize(packed_size);
    std::string png = "\x89PNG\r\n\x1A\n";
    chunk(png, "IHDR", std::string("\0\0\x02\x80\0\0\x01\x5E\x08\x03\0\0\0", 13));
    chunk(png, "PLTE", std::string("\0\0\0\0\0\xAA", 6));
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
  };
  mv::test::WriteFile(work / "whole.png", paletted('\1'));
  ASSERT_EQ(RunPictures({"import", (work / "whole.png").string(), (work / "A-2.pcx").string()})
                .exit_status,
            0);
  EXPECT_EQ(Load(work / "A-2.pcx").At(0, 100), 1);
  fs::remove(work / "A-2.pcx");
  mv::test::WriteFile(work / "past.png", paletted('\7'));
  const mv::test::RunResult broken =
      RunPictures({"import", (work / "past.png").string(), (work / "A-2.pcx").string()});
  EXPECT_EQ(broken.exit_status, 1);
  EXPECT_NE(broken.out.find("palette"), std::string::npos) << broken.out;
  EXPECT_FALSE(fs::exists(work / "A-2.pcx"));
}

TEST(PicturesSheet, ShowsTheWholeSetAndMarksWhatIsMissing) {
  mv::test::TempDir work;
  const fs::path set = work / "set";
  fs::copy(kSets / "en", set);
  fs::remove(set / "d50.pcx");
  const fs::path sheet = work / "sheet.png";
  const mv::test::RunResult run = RunPictures({"sheet", set.string(), sheet.string()});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "d50.pcx: missing\n");
  const std::optional<mv::test::RgbImage> image = mv::test::ReadPng(sheet);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1360);
  // The item pictures are on it at their own size, pixel for pixel.
  const IndexedPicture pike = Load(set / "A1.pcx");
  bool found = false;
  for (int y = 0; y + pike.height <= image->height && !found; ++y)
    for (int x = 0; x + pike.width <= image->width && !found; ++x) {
      bool same = true;
      for (int row = 0; row < pike.height && same; ++row)
        for (int col = 0; col < pike.width && same; ++col)
          same = image->pixel(x + col, y + row) == mv::test::kEgaColours[pike.At(col, row)];
      found = same;
    }
  EXPECT_TRUE(found) << "A1.pcx is not on the sheet";
}

// The teacher's guide shows what the lesson shows: its title shot is the
// title picture and its verdict shot has the living pond's verdict where the
// lesson draws it: at (50, 50), the left edge on a whole byte, 48.
TEST(GuidePictures, AreTheLessonsOwnScreens) {
  const fs::path guide = MORVANEL_GUIDE_PICTURES_DIR;
  const auto same_at = [&](const std::string& shot_name, const std::string& picture_name, int x0,
                           int y0) {
    const std::optional<mv::test::RgbImage> shot = mv::test::ReadPng(guide / shot_name);
    if (!shot) return testing::AssertionFailure() << "no " << shot_name;
    const IndexedPicture picture = Load(kSets / "en" / picture_name);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (shot->pixel(x0 + x, y0 + y) != mv::test::kEgaColours[picture.At(x, y)])
          return testing::AssertionFailure()
                 << shot_name << " differs from " << picture_name << " at " << x << ", " << y;
    return testing::AssertionSuccess();
  };
  EXPECT_TRUE(same_at("title.png", "A-2.pcx", 0, 0));
  EXPECT_TRUE(same_at("help.png", "h1.pcx", 0, 0));
  EXPECT_TRUE(same_at("verdict.png", "res1.pcx", 48, 50));
  for (const char* name : {"board.png", "board-framed.png", "drag.png", "prompt.png", "scene.png"})
    EXPECT_EQ(mv::test::ReadPngHeader(guide / name).value_or(mv::test::PngHeader{}).width, 640u)
        << name;
  EXPECT_TRUE(mv::test::ReadPng(guide / "sheet-en.png"));
}

TEST(PicturesCommandLine, UsageErrorsAndHelp) {
  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {"draw", "x"},
                                                       {"check"},
                                                       {"check", "a", "b"},
                                                       {"import", "--fast", "a", "b"},
                                                       {"sheet", "a"}};
  for (const std::vector<std::string>& args : wrong) {
    const mv::test::RunResult run = RunPictures(args);
    EXPECT_EQ(run.exit_status, 2) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("usage: morvanel-pictures"), std::string::npos);
  }
  const mv::test::RunResult help = RunPictures({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("morvanel-pictures check DIR"), std::string::npos);
  EXPECT_EQ(RunPictures({"check", "/nonexistent/set"}).out,
            "/nonexistent/set: 1 problem\n/nonexistent/set: not a directory\n");
}

}  // namespace
