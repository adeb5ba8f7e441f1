#pragma once
// The file operations the runtime needs, on top of DOS: a typed file of
// fixed-size records and a text file with the line rules of the exchange
// files. Each operation returns its I/O result (0, a DOS error code, or one of
// the run-time library's own numbers below); CheckIo turns a failure into a
// run-time error where the program is not meant to survive it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/dos.h"

namespace mv {

namespace ioerr {
constexpr int kDiskReadError = 100;  // a read came up short
constexpr int kDiskWriteError = 101;
constexpr int kFileNotAssigned = 102;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
}  // namespace ioerr

// A failed operation (result > 0) ends the program with that run-time error.
void CheckIo(int result);

class TypedFile {
 public:
  explicit TypedFile(uint16_t record_size = 128) : record_size_(record_size) {}

  // links: whether the file may be reached through a symbolic link when it
  // is only read (the module's own files may not).
  void Assign(std::string_view name, Links links = Links::kFollow) {
    name_ = name;
    links_ = links;
  }
  void SetRecordSize(uint16_t size) { record_size_ = size; }
  bool assigned() const { return !name_.empty(); }
  bool is_open() const { return open_; }

  // Open an existing file at its start (an open one is closed first).
  int Reset(OpenMode mode = OpenMode::kReadWrite);
  // Create it empty, replacing any file of the name, open for reading and writing.
  int Rewrite();
  // Make the file empty when nothing of its name exists, and leave it closed.
  // Something that does exist (another program may have just written it) is
  // kept, and no error.
  int CreateMissing();
  // One record at the current position. A short read leaves the bytes it got
  // at the start of the record and answers kDiskReadError.
  int Read(void* record);
  int Write(const void* record);
  // True at the file's end (in bytes: a trailing partial record is not the end).
  int Eof(bool& at_end);
  int Close();
  // Drop the handle without closing it: the machine it belonged to is gone.
  void Forget();

 private:
  std::string name_;
  Links links_ = Links::kFollow;
  uint16_t record_size_;
  uint16_t handle_ = 0;
  bool open_ = false;
};

class TextFile {
 public:
  TextFile() = default;
  // Text files live within one operation; one left open by a stop is closed
  // on the way out, so the export can rewrite the file the import was reading.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name, Links links = Links::kFollow) {
    name_ = name;
    links_ = links;
  }

  // Open for reading (read-only).
  int Reset();
  // Create empty for writing.
  int Rewrite();
  // As TypedFile::CreateMissing.
  int CreateMissing();
  // True at the physical end or when a Ctrl-Z comes next.
  int Eof(bool& at_end);
  // One line: up to a carriage return (a line feed directly after it belongs
  // to the line end; a lone line feed is an ordinary character), a Ctrl-Z or
  // the end. At most 255 characters are kept, the rest of the line is skipped.
  // At the end of the file the line is empty.
  int ReadLine(std::string& line);
  // The text and a carriage return and line feed.
  int WriteLine(std::string_view text);
  int Close();

  static constexpr size_t kMaxLineLength = 255;

 private:
  enum class Mode : uint8_t { kClosed, kInput, kOutput };
  // Next byte without taking it; -1 at the physical end.
  int peek(int& byte);

  std::string name_;
  Links links_ = Links::kFollow;
  uint16_t handle_ = 0;
  Mode mode_ = Mode::kClosed;
  std::array<uint8_t, 128> buffer_{};
  uint32_t buffer_pos_ = 0;
  uint32_t buffer_len_ = 0;
};

}  // namespace mv
