#include "runtime/pascal_file.h"

#include "machine/machine.h"

namespace mv {

namespace {
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
}  // namespace

void CheckIo(int result) {
  if (result > 0) throw RunError(result);
}

// --- typed file ------------------------------------------------------------

int TypedFile::Reset(OpenMode mode) {
  if (!assigned()) return ioerr::kFileNotAssigned;
  if (open_) Close();
  uint16_t handle = 0;
  int error = machine().dos.open(name_, mode, handle, links_);
  if (error) return error;
  handle_ = handle;
  open_ = true;
  return 0;
}

int TypedFile::Rewrite() {
  if (!assigned()) return ioerr::kFileNotAssigned;
  if (open_) Close();
  uint16_t handle = 0;
  int error = machine().dos.create(name_, handle);
  if (error) return error;
  handle_ = handle;
  open_ = true;
  return 0;
}

namespace {

int CreateIfNothingThere(std::string_view name) {
  uint16_t handle = 0;
  const int error = machine().dos.create_new(name, handle);
  if (error == doserr::kFileExists) return 0;
  if (error) return error;
  return machine().dos.close(handle);
}

}  // namespace

int TypedFile::CreateMissing() {
  if (!assigned()) return ioerr::kFileNotAssigned;
  if (open_) Close();
  return CreateIfNothingThere(name_);
}

int TypedFile::Read(void* record) {
  if (!open_) return ioerr::kFileNotOpen;
  uint32_t done = 0;
  int error = machine().dos.read(handle_, record, record_size_, done);
  if (error) return error;
  return done < record_size_ ? ioerr::kDiskReadError : 0;
}

int TypedFile::Write(const void* record) {
  if (!open_) return ioerr::kFileNotOpen;
  uint32_t done = 0;
  int error = machine().dos.write(handle_, record, record_size_, done);
  if (error) return error;
  return done < record_size_ ? ioerr::kDiskWriteError : 0;
}

int TypedFile::Eof(bool& at_end) {
  if (!open_) return ioerr::kFileNotOpen;
  Dos& dos = machine().dos;
  uint64_t position = 0;
  uint64_t size = 0;
  if (int error = dos.seek(handle_, 0, 1, position)) return error;
  if (int error = dos.file_size(handle_, size)) return error;
  at_end = position >= size;
  return 0;
}

int TypedFile::Close() {
  if (!open_) return ioerr::kFileNotOpen;
  open_ = false;
  return machine().dos.close(handle_);
}

void TypedFile::Forget() {
  open_ = false;
}

// --- text file -------------------------------------------------------------

TextFile::~TextFile() {
  if (mode_ != Mode::kClosed) Close();
}

int TextFile::Reset() {
  if (name_.empty()) return ioerr::kFileNotAssigned;
  if (mode_ != Mode::kClosed) Close();
  uint16_t handle = 0;
  int error = machine().dos.open(name_, OpenMode::kRead, handle, links_);
  if (error) return error;
  handle_ = handle;
  mode_ = Mode::kInput;
  buffer_pos_ = buffer_len_ = 0;
  return 0;
}

int TextFile::Rewrite() {
  if (name_.empty()) return ioerr::kFileNotAssigned;
  if (mode_ != Mode::kClosed) Close();
  uint16_t handle = 0;
  int error = machine().dos.create(name_, handle);
  if (error) return error;
  handle_ = handle;
  mode_ = Mode::kOutput;
  return 0;
}

int TextFile::CreateMissing() {
  if (name_.empty()) return ioerr::kFileNotAssigned;
  if (mode_ != Mode::kClosed) Close();
  return CreateIfNothingThere(name_);
}

int TextFile::peek(int& byte) {
  if (buffer_pos_ == buffer_len_) {
    uint32_t done = 0;
    if (int error = machine().dos.read(handle_, buffer_.data(), buffer_.size(), done)) return error;
    buffer_pos_ = 0;
    buffer_len_ = done;
  }
  byte = buffer_pos_ < buffer_len_ ? buffer_[buffer_pos_] : -1;
  return 0;
}

int TextFile::Eof(bool& at_end) {
  if (mode_ == Mode::kClosed) return ioerr::kFileNotOpen;
  if (mode_ != Mode::kInput) return ioerr::kNotOpenForInput;
  int byte = 0;
  if (int error = peek(byte)) return error;
  at_end = byte < 0 || byte == kCtrlZ;
  return 0;
}

int TextFile::ReadLine(std::string& line) {
  line.clear();
  if (mode_ == Mode::kClosed) return ioerr::kFileNotOpen;
  if (mode_ != Mode::kInput) return ioerr::kNotOpenForInput;
  for (;;) {
    int byte = 0;
    if (int error = peek(byte)) return error;
    if (byte < 0 || byte == kCtrlZ) return 0;
    ++buffer_pos_;
    if (byte == kCarriageReturn) break;
    if (line.size() < kMaxLineLength) line.push_back(char(byte));
  }
  int next = 0;
  if (int error = peek(next)) return error;
  if (next == kLineFeed) ++buffer_pos_;
  return 0;
}

int TextFile::WriteLine(std::string_view text) {
  if (mode_ == Mode::kClosed) return ioerr::kFileNotOpen;
  if (mode_ != Mode::kOutput) return ioerr::kNotOpenForOutput;
  std::string bytes(text);
  bytes += "\r\n";
  uint32_t done = 0;
  if (int error = machine().dos.write(handle_, bytes.data(), uint32_t(bytes.size()), done))
    return error;
  return done < bytes.size() ? ioerr::kDiskWriteError : 0;
}

int TextFile::Close() {
  if (mode_ == Mode::kClosed) return ioerr::kFileNotOpen;
  mode_ = Mode::kClosed;
  return machine().dos.close(handle_);
}

}  // namespace mv
