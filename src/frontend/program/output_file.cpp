#include "frontend/program/output_file.h"

#include <cstring>
#include <memory>
#include <set>
#include <streambuf>

#include "host/host_files.h"

namespace mv {

class OutputFile::Buffer : public std::streambuf {
 public:
  // Left unset: nothing is read from it before it is written, and a run
  // that writes no trace never touches its pages.
  explicit Buffer(OutputFile& file) : file_(file), bytes_(new char[kSize]) { reset(); }
  int sync() override {
    const size_t pending = size_t(pptr() - pbase());
    if (pending && file_.fd_ >= 0 && !file_.error_)
      file_.error_ = host_files::WriteAll(file_.fd_, pbase(), pending);
    reset();
    return file_.error_ ? -1 : 0;
  }

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

 private:
  static constexpr size_t kSize = 1 << 16;
  void reset() { setp(bytes_.get(), bytes_.get() + kSize); }

  OutputFile& file_;
  std::unique_ptr<char[]> bytes_;
};

OutputFile::OutputFile() : buffer_(std::make_unique<Buffer>(*this)), stream_(buffer_.get()) {}

OutputFile::~OutputFile() {
  drop();
}

void OutputFile::drop() {
  if (fd_ >= 0) host_files::Discard(fd_, temp_);
  fd_ = -1;
  temp_.clear();
}

namespace {

// Once per directory and process: a run writes many shots into one.
void ClearLeftReplacementsOnce(const std::filesystem::path& file) {
  static std::set<std::string> cleared;
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  if (cleared.insert(dir.string()).second) host_files::RemoveLeftReplacements(dir);
}

}  // namespace

std::optional<std::string> OutputFile::open(const std::string& path, Target target) {
  drop();
  path_ = path;
  error_ = 0;
  const bool regular = host_files::RegularOrAbsent(path);
  if (!regular && target == Target::kRegularOnly)
    return "cannot write " + path +
           ": not a regular file (a link, a pipe or a device); left as it is";
  if (regular) ClearLeftReplacementsOnce(path);
  int err = regular ? host_files::CreateReplacement(path, temp_, fd_)
                    : host_files::OpenInPlace(path, fd_);
  // A writable file in a directory that takes no new file is written in place.
  if (host_files::NoRoomForReplacement(err) && std::filesystem::exists(path)) {
    temp_.clear();
    err = host_files::OpenInPlace(path, fd_);
  }
  if (err == 0) return std::nullopt;
  fd_ = -1;
  temp_.clear();
  return "cannot write " + path + ": " + std::strerror(err);
}

void OutputFile::write(const void* data, size_t size) {
  stream_.write(static_cast<const char*>(data), std::streamsize(size));
}

std::optional<std::string> OutputFile::commit() {
  if (fd_ < 0) return "cannot write " + path_ + ": not open";
  stream_.flush();
  int err = error_;
  if (!err && !temp_.empty()) err = host_files::ReplaceWith(fd_, temp_, path_);
  if (err) {
    drop();
    return "cannot write " + path_ + ": " + std::strerror(err);
  }
  host_files::Discard(fd_, {});
  fd_ = -1;
  temp_.clear();
  return std::nullopt;
}

}  // namespace mv
