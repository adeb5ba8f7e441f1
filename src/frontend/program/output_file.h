#pragma once
// A file the program writes for its user: the trace, a screenshot, a
// recording. A regular file, or a name not yet taken, is written to a
// replacement beside it that takes its place at commit(), so an end at any
// moment leaves the old file or the new one, never a piece; anything else
// (/dev/stdout, a pipe, a device, a link) is written in place, as it is,
// unless the file must be a regular one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace mv {

class OutputFile {
 public:
  OutputFile();
  // Without a commit the replacement is dropped and the old file stays.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  enum class Target : uint8_t {
    kAny,          // what is not a regular file is written in place
    kRegularOnly,  // a link, pipe or device there is refused and left alone
  };
  // Returns an error message when the file cannot be written. What killed
  // runs left beside it in its directory is cleared first.
  std::optional<std::string> open(const std::string& path, Target target = Target::kAny);
  bool is_open() const { return fd_ >= 0; }
  // Buffered; what fails shows at commit().
  std::ostream& stream() { return stream_; }
  void write(const void* data, size_t size);
  // Writes out what is buffered and, for a replacement, syncs it and puts it
  // in place. Returns an error message when anything written was lost; the
  // old file then stays.
  std::optional<std::string> commit();

 private:
  class Buffer;
  void drop();

  int fd_ = -1;
  std::string path_;
  std::filesystem::path temp_;  // empty when written in place
  int error_ = 0;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

}  // namespace mv
