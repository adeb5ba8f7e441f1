#pragma once
// The communication area 0040:00F0-00FF shared with a host process through a
// 16-byte file mapped into memory, so the host sees the exit-code and
// step-code words as the module writes them.
#include <cstdint>
#include <optional>
#include <string>

namespace mv {

class Memory;

class CommAreaFile {
 public:
  CommAreaFile() = default;
  ~CommAreaFile();
  CommAreaFile(const CommAreaFile&) = delete;
  CommAreaFile& operator=(const CommAreaFile&) = delete;

  // Opens the file, creating it or lengthening it to 16 bytes; longer files are
  // left as they are. Returns an error message on failure.
  std::optional<std::string> open(const std::string& path);
  // Backs memory's communication area by the file. What the host left in the
  // file stays there, as it would in a shared area of a real machine.
  // The file must stay open as long as the memory is used.
  void attach(Memory& memory);

  uint8_t* bytes() const { return bytes_; }
  int fd() const { return fd_; }

 private:
  [[maybe_unused]] int fd_ = -1;  // unused where files cannot be mapped
  uint8_t* bytes_ = nullptr;
};

}  // namespace mv
