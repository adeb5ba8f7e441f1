#pragma once
// What every fuzz target shares: one scratch directory per process (the only
// place a target writes), a reader that takes an input apart, a check that
// stops the process when an expectation fails, and the seed corpus a target
// writes when MORVANEL_FUZZ_SEEDS names a directory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace mv::fuzz {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Made at first use under the system's temporary directory, removed at exit.
// The process's own current directory is left alone: libFuzzer writes its
// crash files there.
inline const fs::path& ScratchDir() {
  // Never destroyed, so the removal at exit can still name it.
  static const fs::path* const dir = [] {
    std::string pattern = (fs::temp_directory_path() / "morvanel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new fs::path(pattern);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(ScratchDir(), ec);
    });
    return made;
  }();
  return *dir;
}

// Empties the scratch directory, or one directory inside it, for the next input.
inline void ClearDir(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

inline void WriteBytes(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  WriteBytes(path, bytes.data(), bytes.size());
}

// Stops the process (libFuzzer keeps the input) when an expectation fails.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "expectation failed: %s\n", what);
  std::abort();
}

// Takes an input apart front to back; past its end everything reads as zero.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  uint16_t word() {
    const uint16_t low = byte();
    return uint16_t(low | byte() << 8);
  }
  int16_t signed_word() { return int16_t(word()); }
  // The next part: a 16-bit length, then that many bytes (fewer at the end).
  Bytes part() {
    const size_t length = word();
    const size_t n = std::min(length, size_t(end_ - p_));
    Bytes out(p_, p_ + n);
    p_ += n;
    return out;
  }
  Bytes rest() {
    Bytes out(p_, end_);
    p_ = end_;
    return out;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The inverse of InputReader::part, for seeds.
inline void AppendPart(Bytes& input, const Bytes& part) {
  const size_t n = std::min(part.size(), size_t(0xFFFF));
  input.push_back(uint8_t(n));
  input.push_back(uint8_t(n >> 8));
  input.insert(input.end(), part.begin(), part.begin() + long(n));
}
inline void AppendWord(Bytes& input, uint16_t word) {
  input.push_back(uint8_t(word));
  input.push_back(uint8_t(word >> 8));
}
inline Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// When MORVANEL_FUZZ_SEEDS is set, writes the seeds there as seed-N and ends
// the process; a fuzz pass starts from them.
template <typename MakeSeeds>
void WriteSeedsIfAsked(MakeSeeds make_seeds) {
  const char* dir = std::getenv("MORVANEL_FUZZ_SEEDS");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  int n = 0;
  for (const Bytes& seed : make_seeds())
    WriteBytes(fs::path(dir) / ("seed-" + std::to_string(n++)), seed);
  std::exit(0);
}

}  // namespace mv::fuzz
