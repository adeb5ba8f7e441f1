#pragma once
// Helpers for scenario tests: run the real program (headless, with a script)
// in a directory of its own, then read what it left: its exit status and
// output, its trace, its screenshots. Also a small PCX writer, so a test can
// make the pictures it needs. Header-only: every test is a program of its own.
//
//   mv::test::TempDir dir;
//   mv::test::WritePcx(dir / "title.pcx", mv::test::IndexImage(640, 350, 1));
//   auto run = mv::test::RunHeadless({"--trace", dir / "trace.txt"}, "wait 10\nshot s.png\n",
//                                    dir.path());
//   EXPECT_EQ(run.exit_status, 124) << run.err;
//   auto trace = mv::test::ReadTrace(dir / "trace.txt");
//   auto shot = mv::test::ReadPng(dir / "s.png");
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mv::test {

namespace fs = std::filesystem;

// --- files ------------------------------------------------------------------

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "morvanel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }
  operator const fs::path&() const { return path_; }  // NOLINT: reads well at call sites

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// --- running the program -------------------------------------------------------

struct RunResult {
  int exit_status = -1;    // the process's exit status; -1 when killed or not started
  bool timed_out = false;  // killed after the time limit
  std::string out, err;    // standard output and standard error
};

struct RunOptions {
  fs::path cwd;  // the process's working directory; empty: the test's own
  int time_limit_s = 120;
  std::vector<std::pair<std::string, std::string>> env;  // set (or, when empty, unset) in the child
};

// Runs program with args (argv[0] is the program), capturing its exit status
// and both output streams. Standard input is /dev/null.
inline RunResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                            const RunOptions& options = {}) {
  RunResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string cwd = options.cwd.string();

  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]), close(out_pipe[1]), close(err_pipe[0]), close(err_pipe[1]);
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : options.env) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_s);
  std::array<pollfd, 2> fds = {{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks = {&result.out, &result.err};
  int open_streams = 2;
  while (open_streams > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    if (poll(fds.data(), fds.size(), int(left.count())) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timed_out && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

#ifdef MORVANEL_BINARY
inline fs::path MorvanelBinary() {
  return MORVANEL_BINARY;
}

// Runs morvanel with args as they are.
inline RunResult RunMorvanel(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return RunProgram(MorvanelBinary(), args, options);
}

// Runs morvanel headless with a script of the given text (written to a file of
// its own), the args after "--headless --script FILE", in cwd (empty: the test's own).
inline RunResult RunHeadless(const std::vector<std::string>& args, std::string_view script,
                             const fs::path& cwd = {}, const RunOptions& options = {}) {
  TempDir script_dir;
  const fs::path script_path = script_dir / "script.txt";
  WriteFile(script_path, script);
  std::vector<std::string> all = {"--headless", "--script", script_path.string()};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions with_cwd = options;
  if (!cwd.empty()) with_cwd.cwd = cwd;
  return RunProgram(MorvanelBinary(), all, with_cwd);
}
#endif

// --- the trace ---------------------------------------------------------------

struct TraceLine {
  enum class Kind { kStep, kSound, kNoSound, kExit, kOther };
  Kind kind = Kind::kOther;
  uint16_t code = 0;   // kStep
  uint64_t count = 1;  // kStep: how many times in a row
  long value = 0;      // kSound: hertz; kExit: the exit code
  std::string text;    // the line as written
};

inline std::vector<TraceLine> ParseTrace(std::string_view text) {
  std::vector<TraceLine> lines;
  for (const std::string& line : SplitLines(text)) {
    TraceLine entry;
    entry.text = line;
    unsigned code = 0;
    unsigned long long count = 0;
    long value = 0;
    char tail = 0;
    if (line == "nosound") {
      entry.kind = TraceLine::Kind::kNoSound;
    } else if (std::sscanf(line.c_str(), "sound %ld%c", &value, &tail) == 1) {
      entry.kind = TraceLine::Kind::kSound, entry.value = value;
    } else if (std::sscanf(line.c_str(), "exit %ld%c", &value, &tail) == 1) {
      entry.kind = TraceLine::Kind::kExit, entry.value = value;
    } else if (line.size() >= 4 && std::all_of(line.begin(), line.begin() + 4, ::isxdigit) &&
               std::sscanf(line.c_str(), "%4X", &code) == 1) {
      if (line.size() == 4) {
        entry.kind = TraceLine::Kind::kStep, entry.code = uint16_t(code);
      } else if (std::sscanf(line.c_str() + 4, " x%llu%c", &count, &tail) == 1 && line[4] == ' ' &&
                 line[5] == 'x' && std::isdigit(uint8_t(line[6]))) {
        entry.kind = TraceLine::Kind::kStep, entry.code = uint16_t(code), entry.count = count;
      }
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

inline std::vector<TraceLine> ReadTrace(const fs::path& path) {
  return ParseTrace(ReadFile(path));
}

// The step codes of a trace in order, one per run of identical codes.
inline std::vector<uint16_t> StepCodes(const std::vector<TraceLine>& trace) {
  std::vector<uint16_t> codes;
  for (const TraceLine& line : trace)
    if (line.kind == TraceLine::Kind::kStep) codes.push_back(line.code);
  return codes;
}

// The exit code the trace ends with, if it has one.
inline std::optional<long> TraceExit(const std::vector<TraceLine>& trace) {
  if (trace.empty() || trace.back().kind != TraceLine::Kind::kExit) return std::nullopt;
  return trace.back().value;
}

// --- images --------------------------------------------------------------------

// Colour indices of the EGA's 16 colours, row by row.
struct IndexImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  IndexImage() = default;
  IndexImage(int w, int h, uint8_t colour = 0)
      : width(w), height(h), pixels(size_t(w) * size_t(h), colour) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void fill(int x1, int y1, int x2, int y2, uint8_t colour) {  // corners inclusive
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) at(x, y) = colour;
  }
};

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;             // three bytes a pixel, row by row
  uint32_t pixel(int x, int y) const {  // 0xRRGGBB
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// The default EGA palette at the card's levels.
constexpr std::array<uint32_t, 16> kEgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// What a screenshot of an index image in the default palette holds.
inline RgbImage RgbFromIndices(const IndexImage& image) {
  RgbImage out{image.width, image.height, std::vector<uint8_t>(image.pixels.size() * 3)};
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t c = kEgaColours[image.pixels[i] & 15];
    out.rgb[i * 3] = uint8_t(c >> 16), out.rgb[i * 3 + 1] = uint8_t(c >> 8);
    out.rgb[i * 3 + 2] = uint8_t(c);
  }
  return out;
}

struct PngHeader {
  uint32_t width = 0, height = 0;
  int bit_depth = 0;
  int colour_type = 0;  // 2 = RGB
};

// The IHDR fields of a PNG file, if it is one.
inline std::optional<PngHeader> ReadPngHeader(const fs::path& path) {
  std::string bytes = ReadFile(path);
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 29 || std::string_view(bytes).substr(0, 8) != kSignature ||
      std::string_view(bytes).substr(12, 4) != "IHDR")
    return std::nullopt;
  const auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
  };
  return PngHeader{be32(16), be32(20), uint8_t(bytes[24]), uint8_t(bytes[25])};
}

// The pixels of a PNG file as RGB, whatever its own format; nothing if it cannot be read.
inline std::optional<RgbImage> ReadPng(const fs::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage out{int(image.width), int(image.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// Empty when the images are equal; else what differs first (the size, or the
// first pixel in reading order, with both colours).
inline std::string DescribeDifference(const RgbImage& actual, const RgbImage& expected) {
  char text[128];
  if (actual.width != expected.width || actual.height != expected.height) {
    std::snprintf(text, sizeof text, "size %dx%d, expected %dx%d", actual.width, actual.height,
                  expected.width, expected.height);
    return text;
  }
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        std::snprintf(text, sizeof text, "first difference at (%d, %d): %06X, expected %06X", x, y,
                      actual.pixel(x, y), expected.pixel(x, y));
        return text;
      }
  return {};
}

// --- PCX pictures ------------------------------------------------------------

// A 4-plane, 1-bit-per-plane, run-length-encoded PCX file of the image, with
// the default EGA palette in its header, as the lesson's pictures are made.
// Each plane of each line is encoded on its own (no run crosses one).
inline std::vector<uint8_t> EncodePcx(const IndexImage& image) {
  const int bytes_per_line = ((image.width + 7) / 8 + 1) & ~1;  // PCX lines are even
  std::vector<uint8_t> out(128, 0);
  const auto put16 = [&](size_t at, int value) {
    out[at] = uint8_t(value), out[at + 1] = uint8_t(value >> 8);
  };
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version
  out[2] = 1;     // run-length encoding
  out[3] = 1;     // bits per pixel in a plane
  put16(4, 0), put16(6, 0), put16(8, image.width - 1), put16(10, image.height - 1);
  put16(12, 75), put16(14, 75);
  for (int i = 0; i < 16; ++i) {
    out[16 + i * 3] = uint8_t(kEgaColours[i] >> 16);
    out[17 + i * 3] = uint8_t(kEgaColours[i] >> 8);
    out[18 + i * 3] = uint8_t(kEgaColours[i]);
  }
  out[65] = 4;  // planes
  put16(66, bytes_per_line);
  put16(68, 1);  // colour palette
  std::vector<uint8_t> plane_line(static_cast<size_t>(bytes_per_line));
  for (int y = 0; y < image.height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      std::fill(plane_line.begin(), plane_line.end(), 0);
      for (int x = 0; x < image.width; ++x)
        if (image.at(x, y) >> plane & 1) plane_line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      for (size_t i = 0; i < plane_line.size();) {
        size_t run = 1;
        while (i + run < plane_line.size() && run < 63 && plane_line[i + run] == plane_line[i])
          ++run;
        if (run > 1 || plane_line[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(plane_line[i]);
        i += run;
      }
    }
  }
  return out;
}

inline void WritePcx(const fs::path& path, const IndexImage& image) {
  WriteFile(path, EncodePcx(image));
}

}  // namespace mv::test
