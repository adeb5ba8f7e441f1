#pragma once
// The communication area 0040:00F0-00FF shared with a host process through a
// 16-byte file mapped into memory, so the host sees the exit-code and
// step-code words as the module writes them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mv {

// The length of the area, and so of the file: 0040:00F0-00FF.
constexpr size_t kCommAreaFileSize = 16;

class CommAreaFile {
 public:
  CommAreaFile() = default;
  ~CommAreaFile();
  CommAreaFile(const CommAreaFile&) = delete;
  CommAreaFile& operator=(const CommAreaFile&) = delete;

  // Opens the file, creating it or lengthening it to 16 bytes; longer files are
  // left as they are. Returns an error message on failure.
  std::optional<std::string> open(const std::string& path);
  // The mapped area, for the machine's memory to be backed by
  // (Memory::attach_comm_area); the file must stay open as long as it is.
  uint8_t* bytes() const { return bytes_; }
  int fd() const { return fd_; }

 private:
  [[maybe_unused]] int fd_ = -1;  // unused where files cannot be mapped
  uint8_t* bytes_ = nullptr;
};

}  // namespace mv
