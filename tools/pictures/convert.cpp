#include "convert.h"

#include <cstdio>
#include <map>
#include <unordered_map>

#include "catalogue.h"
#include "ega_palette.h"

namespace mv::pictures {

namespace {
// More colours than any drawing in the 16 with a little antialiasing has.
constexpr size_t kManyColours = 256;
}  // namespace
namespace {

constexpr const char* kTextsFile = "texts.txt";

// A colour the lesson can show: one palette colour, or two in a checkerboard
// (the first where x + y is even), which the eye sees as their mean. A mix
// of far-apart colours shows its pattern: it costs more, so that of two
// mixes with the same mean the quieter one wins.
struct Shade {
  uint8_t first = 0, second = 0;
  int r = 0, g = 0, b = 0;
  long cost = 0;
};

long Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  const long dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return dr * dr + dg * dg + db * db;
}

constexpr long kPatternCostDivisor = 8;

std::vector<Shade> Shades(bool mask) {
  std::vector<Shade> shades;
  auto solid = [&](uint8_t i) {
    const pcx::Rgb& c = pcx::kEgaPalette[i];
    shades.push_back({i, i, c.r, c.g, c.b, 0});
  };
  // A mask is black or white, and a checkerboard in it would let the pond
  // show through the item.
  if (mask) {
    solid(0);
    solid(15);
    return shades;
  }
  for (uint8_t i = 0; i < 16; ++i) solid(i);
  for (uint8_t i = 0; i < 16; ++i)
    for (uint8_t j = uint8_t(i + 1); j < 16; ++j) {
      const pcx::Rgb& a = pcx::kEgaPalette[i];
      const pcx::Rgb& c = pcx::kEgaPalette[j];
      shades.push_back({i, j, (a.r + c.r + 1) / 2, (a.g + c.g + 1) / 2, (a.b + c.b + 1) / 2,
                        Distance(a.r, a.g, a.b, c.r, c.g, c.b) / kPatternCostDivisor});
    }
  return shades;
}

// Solid colours come first, so they win a tie with a mix.
const Shade& Nearest(const std::vector<Shade>& shades, int r, int g, int b) {
  const Shade* best = &shades.front();
  long best_score = -1;
  for (const Shade& s : shades) {
    const long score = Distance(r, g, b, s.r, s.g, s.b) + s.cost;
    if (best_score < 0 || score < best_score) best = &s, best_score = score;
  }
  return *best;
}

int ExactIndex(int r, int g, int b) {
  for (int i = 0; i < 16; ++i) {
    const pcx::Rgb& c = pcx::kEgaPalette[i];
    if (c.r == r && c.g == g && c.b == b) return i;
  }
  return -1;
}

std::string Pixel(int x, int y, const uint8_t* p) {
  char text[64];
  std::snprintf(text, sizeof text, "pixel (%d, %d) is #%02X%02X%02X", x, y, p[0], p[1], p[2]);
  return text;
}

std::string InAll(int count) {
  return count > 1 ? " (" + std::to_string(count) + " pixels in all)" : "";
}

// A file in `dir` whose name differs from `name` only in letter case.
std::optional<std::string> CaseTwin(const fs::path& dir, const std::string& name) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return std::nullopt;
  for (const fs::path& file : FilesIn(dir)) {
    const std::string other = file.filename().string();
    if (other != name && Lower(other) == Lower(name)) return other;
  }
  return std::nullopt;
}

// Written whole beside the target and put in its place, so that a failed
// write leaves the old picture.
std::optional<std::string> Write(const IndexedPicture& picture, const fs::path& path) {
  try {
    SavePcx(picture, path);
  } catch (const std::exception& error) {
    return path.string() + ": cannot be written (" + error.what() + ")";
  }
  return std::nullopt;
}

std::vector<std::string> ImportFile(const fs::path& in, const fs::path& out,
                                    const ImportOptions& options, Done* done) {
  const std::string name = out.filename().string();
  if (const auto twin = CaseTwin(out.parent_path().empty() ? "." : out.parent_path(), name))
    return {out.string() + ": the directory already holds " + *twin +
            ", the same picture for the lesson; remove or rename it first"};
  RgbaPicture png;
  if (const auto error = LoadPng(in, png)) return {in.string() + ": " + *error};
  IndexedPicture picture;
  Done converted;
  std::vector<std::string> problems = ToLessonPicture(png, name, options, picture, &converted);
  for (std::string& problem : problems) problem = in.string() + ": " + problem;
  if (!problems.empty()) return problems;
  if (const auto error = Write(picture, out)) return {*error};
  if (done) {
    ++done->written;
    for (const std::string& warning : converted.warnings)
      done->warnings.push_back(in.string() + ": " + warning);
  }
  return {};
}

// The set's words travel with its pictures, so that a replaced picture keeps
// its words, or gets new ones, only on purpose.
void CarryTexts(const fs::path& from, const fs::path& to, std::vector<std::string>& problems) {
  std::error_code error;
  const fs::path texts = from / kTextsFile;
  if (!fs::is_regular_file(texts, error)) return;
  fs::copy_file(texts, to / kTextsFile, fs::copy_options::overwrite_existing, error);
  if (error) problems.push_back((to / kTextsFile).string() + ": cannot be written (" + error.message() + ")");
}

}  // namespace

std::vector<std::string> ToLessonPicture(const RgbaPicture& png, const std::string& name,
                                         const ImportOptions& options, IndexedPicture& out,
                                         Done* done) {
  const LessonPicture* wanted = FindLessonPicture(name);
  if (!HasExtension(name, ".pcx")) return {name + " is not a PCX name"};
  if (!wanted) return {"the lesson opens no picture named " + name};
  if (const auto size = SizeProblem(*wanted, png.width, png.height))
    return {"for " + name + ": " + *size};

  const bool mask = wanted->kind == Kind::kMask;
  const std::vector<Shade> shades = Shades(mask);
  std::unordered_map<uint32_t, const Shade*> cache;
  out.width = png.width;
  out.height = png.height;
  out.pixels.assign(size_t(png.width) * size_t(png.height), 0);
  int translucent = 0, inexact = 0, first_translucent = -1, first_inexact = -1;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const size_t at = size_t(y) * size_t(png.width) + size_t(x);
      const uint8_t* p = png.rgba.data() + 4 * at;
      if (p[3] != 255 && !translucent++) first_translucent = int(at);
      const int exact = ExactIndex(p[0], p[1], p[2]);
      if (exact >= 0 && (!mask || exact == 0 || exact == 15)) {
        out.pixels[at] = uint8_t(exact);
        continue;
      }
      if (!inexact++) first_inexact = int(at);
      const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      const Shade*& shade = cache[key];
      if (!shade) shade = &Nearest(shades, p[0], p[1], p[2]);
      out.pixels[at] = (x + y) % 2 == 0 ? shade->first : shade->second;
    }
  std::vector<std::string> problems;
  auto where = [&](int at) {
    return Pixel(at % png.width, at / png.width, png.rgba.data() + 4 * size_t(at));
  };
  if (translucent)
    problems.push_back(where(first_translucent) + " with alpha " +
                       std::to_string(png.rgba[4 * size_t(first_translucent) + 3]) +
                       ": the lesson's pictures are opaque" + InAll(translucent));
  if (inexact && options.exact)
    problems.push_back(where(first_inexact) + ", not " +
                       (mask ? std::string("black (#000000) or white (#FFFFFF), as a mask is")
                             : std::string("one of the sixteen EGA colours")) +
                       InAll(inexact));
  // A photo, or a drawing with soft edges, of many colours: it is brought to
  // 16 colours, but a teacher should know how much of it that changed.
  if (problems.empty() && done && cache.size() > kManyColours) {
    const int percent = int((100LL * inexact + png.width * png.height / 2) /
                            (int64_t(png.width) * png.height));
    done->warnings.push_back(
        "a picture of " + std::to_string(cache.size()) + " colours: " +
        std::to_string(percent) + " % of its pixels (" + std::to_string(inexact) +
        ") changed colour in the reduction to the lesson's 16 colours; a drawing in the 16 EGA "
        "colours, or --exact, gives a clean result");
  }
  return problems;
}

std::vector<std::string> Import(const fs::path& in, const fs::path& out,
                                const ImportOptions& options, Done* done) {
  std::error_code error;
  if (!fs::is_directory(in, error)) {
    if (!fs::exists(in, error)) return {in.string() + ": no such file"};
    // Into a directory, as cp does: under the PNG's own name.
    if (fs::is_directory(out, error))
      return ImportFile(in, out / (in.stem().string() + ".pcx"), options, done);
    return ImportFile(in, out, options, done);
  }
  if (fs::exists(out, error) && !fs::is_directory(out, error))
    return {out.string() + ": not a directory, and " + in.string() + " is one"};
  std::map<std::string, std::vector<fs::path>> by_name;
  for (const fs::path& file : FilesIn(in))
    if (HasExtension(file, ".png")) by_name[Lower(file.stem().string())].push_back(file);
  std::vector<std::string> problems;
  for (const fs::path& other : OthersIn(in, ".png")) problems.push_back(NotARegularFile(other));
  if (by_name.empty() && problems.empty()) return {in.string() + ": no PNG pictures"};
  fs::create_directories(out, error);
  if (error) return {out.string() + ": cannot be made (" + error.message() + ")"};
  CarryTexts(in, out, problems);
  for (const auto& [key, files] : by_name) {
    if (files.size() > 1) {
      std::string names;
      for (const fs::path& f : files) names += (names.empty() ? "" : " and ") + f.string();
      problems.push_back(names +
                         ": one picture under names that differ only in letter case; "
                         "none of them is imported");
      continue;
    }
    for (std::string& problem :
         ImportFile(files.front(), out / (files.front().stem().string() + ".pcx"), options, done))
      problems.push_back(std::move(problem));
  }
  for (std::string& problem : CarryTitle(in, out)) problems.push_back(std::move(problem));
  return problems;
}

std::optional<fs::path> TitleFile(const fs::path& dir) {
  for (const fs::path& file : FilesIn(dir))
    if (Lower(file.filename().string()) == "title.txt") return file;
  return std::nullopt;
}

std::vector<std::string> CarryTitle(const fs::path& from, const fs::path& to) {
  const std::optional<fs::path> title = TitleFile(from);
  if (!title) return {};
  std::error_code error;
  // Another letter case of the name in the target is the same file to the lesson.
  if (const std::optional<fs::path> old = TitleFile(to); old && old->filename() != "title.txt")
    fs::remove(*old, error);
  fs::copy_file(*title, to / "title.txt", fs::copy_options::overwrite_existing, error);
  if (error) return {(to / "title.txt").string() + ": cannot be written (" + error.message() + ")"};
  return {};
}

std::vector<std::string> Export(const fs::path& dir, const fs::path& out, Done* done) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return {dir.string() + ": not a directory"};
  fs::create_directories(out, error);
  if (error) return {out.string() + ": cannot be made (" + error.message() + ")"};
  std::vector<std::string> problems;
  for (const fs::path& other : OthersIn(dir, ".pcx")) problems.push_back(NotARegularFile(other));
  int written = 0;
  for (const fs::path& file : FilesIn(dir)) {
    if (!HasExtension(file, ".pcx")) continue;
    const PcxFile pcx = LoadPcx(file);
    if (pcx.result != pcxerr::kOk) {
      problems.push_back(file.string() + ": cannot be decoded (" + std::to_string(pcx.result) +
                         "); run check for the reason");
      continue;
    }
    const fs::path png = out / (file.stem().string() + ".png");
    if (const auto failed = SavePng(png, ToRgb(pcx.picture), pcx.picture.width, pcx.picture.height))
      problems.push_back(*failed);
    else
      ++written;
  }
  if (!written && problems.empty()) problems.push_back(dir.string() + ": no PCX pictures");
  if (done) done->written += written;
  CarryTexts(dir, out, problems);
  for (std::string& problem : CarryTitle(dir, out)) problems.push_back(std::move(problem));
  return problems;
}

}  // namespace mv::pictures
