#include "machine/dos.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <unordered_map>

#include "host/host_files.h"
#include "machine/machine.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// DOS separates words of the command tail at any run of blanks and control characters.
std::vector<std::string_view> TailWords(std::string_view tail) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && uint8_t(tail[i]) <= 32) ++i;
    size_t start = i;
    while (i < tail.size() && uint8_t(tail[i]) > 32) ++i;
    if (i > start) words.push_back(tail.substr(start, i - start));
  }
  return words;
}

// A host with drive letters in its own paths (Windows) can take "C:" as it stands.
bool HostHasDrives() {
  return fs::path("C:/").has_root_name();
}

// How old a directory's modification time must be when it is read before its
// listing is reused: a change within the same timestamp tick as the reading
// (2 s on FAT) would otherwise leave the time as it was.
constexpr auto kSettledDirectoryAge = std::chrono::seconds(3);

}  // namespace

// The names in directories read before, so that a name looked up again and
// again (a picture redrawn at every poll) costs a stat instead of a read of
// the whole directory. A listing serves only while the directory's
// modification time is the one it was read at, and that time had settled.
class Dos::DirectoryListings {
 public:
  // The entry of dir that a DOS name component means: the exact name when it
  // exists, else the first case-insensitive match in name order (so the choice
  // does not depend on directory order), else the component as given.
  fs::path match(const fs::path& dir, std::string_view component) {
    std::error_code ec;
    const auto known = listings_.find(dir.native());
    // A directory never listed needs no look at its time while names are found as given.
    const bool listed = known != listings_.end();
    fs::file_time_type modified{};
    if (listed) {
      modified = fs::last_write_time(dir, ec);
      const Listing& kept = known->second;
      if (!ec && kept.settled && kept.modified == modified) return pick(kept, dir, component);
    }
    fs::path exact = dir / fs::path(std::string(component));
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    if (!listed) modified = fs::last_write_time(dir, ec);
    if (ec) return pick(read(dir, {}, false, scratch_), dir, component);
    const bool settled = modified + kSettledDirectoryAge < fs::file_time_type::clock::now();
    return pick(read(dir, modified, settled, listings_[dir.native()]), dir, component);
  }

 private:
  struct Listing {
    fs::file_time_type modified{};
    bool settled = false;
    std::vector<std::string> names;
  };

  // Of the names equal to the component but for case, the exact one if
  // there, else the least in byte order, so that the choice does not depend
  // on the order the directory gives. A walk over the names costs less than
  // keeping them sorted: a directory is short, and few names are looked up
  // in it more than once.
  static fs::path pick(const Listing& listing, const fs::path& dir, std::string_view component) {
    const std::string* least = nullptr;
    for (const std::string& name : listing.names) {
      if (!SameIgnoringAsciiCase(name, component)) continue;
      if (name == component) return dir / name;
      if (!least || name < *least) least = &name;
    }
    if (least) return dir / *least;
    return dir / fs::path(std::string(component));
  }

  static const Listing& read(const fs::path& dir, fs::file_time_type modified, bool settled,
                             Listing& into) {
    into.modified = modified;
    into.settled = settled;
    into.names.clear();
    host_files::ForEachName(dir, [&into](std::string_view name, unsigned char) {
      into.names.emplace_back(name);
      return true;
    });
    return into;
  }

  std::unordered_map<std::string, Listing> listings_;
  Listing scratch_;
};

namespace {

fs::file_status StatusOf(const fs::path& p) {
  std::error_code ec;
  return fs::status(p, ec);
}

bool IsDirectory(const fs::path& p) {
  return fs::is_directory(StatusOf(p));
}

// The DOS read-only attribute: no write permission for the owner. Checked by
// hand because the host lets a privileged user write such files anyway.
bool MarkedReadOnly(const fs::file_status& st) {
  return fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// A directory marked read-only takes no new file, though a file already in
// it that may be written is written where it is.
bool TakesNoNewFile(const fs::path& file) {
  return MarkedReadOnly(StatusOf(file.parent_path()));
}

int MissingFileError(const fs::path& p) {
  return IsDirectory(p.parent_path()) ? doserr::kFileNotFound : doserr::kPathNotFound;
}

// What a failed host call means to a DOS program.
int DosErrorFromErrno(int err, int fallback) {
  switch (static_cast<std::errc>(err)) {
    case std::errc::no_such_file_or_directory:
      return doserr::kFileNotFound;
    case std::errc::not_a_directory:
    case std::errc::filename_too_long:
      return doserr::kPathNotFound;
    case std::errc::too_many_files_open:
    case std::errc::too_many_files_open_in_system:
      return doserr::kTooManyOpenFiles;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
    case std::errc::read_only_file_system:
    case std::errc::is_a_directory:
    case std::errc::text_file_busy:
    case std::errc::too_many_symbolic_link_levels:  // a link where none may be
      return doserr::kAccessDenied;
    default:
      return fallback;
  }
}

bool IsDiskFull(int err) {
  return static_cast<std::errc>(err) == std::errc::no_space_on_device ||
         static_cast<std::errc>(err) == std::errc::file_too_large;
}

void AppendHex4(std::string& out, uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xF];
}

}  // namespace

// The host side of one open file. Streams are unbuffered, so every DOS call is
// one host call and a short write on a full disk shows at once.
//
// A handle that writes writes to a replacement beside the file: made empty by
// a create, or at the first write (or cut) of an open as a copy of the file.
// Closing the handle puts the replacement in the file's place.
struct Dos::OpenFile {
  enum class Direction : uint8_t { kNone, kRead, kWrite };

  std::FILE* stream = nullptr;
  fs::path path;
  OpenMode mode = OpenMode::kRead;
  Direction last = Direction::kNone;
  fs::path replacement;  // empty while the handle works on the file itself
  // No replacement can be made beside the file (a host may leave a writable
  // file in a directory the program may not add to): written in place.
  bool in_place = false;
  // The size the open saw, until the handle is used for anything else: asked
  // at once, it is the size now.
  std::optional<uint64_t> size_at_open;
  // A change was lost (a write or a cut failed or fell short): the
  // replacement is dropped at the close and the file keeps its old bytes.
  bool failed = false;

  ~OpenFile() {
    if (stream) std::fclose(stream);
    if (!replacement.empty()) {
      std::error_code ec;
      fs::remove(replacement, ec);
    }
  }
  // C streams need a positioning call between reading and writing.
  void turn_to(Direction next) {
    if (last != Direction::kNone && last != next) std::fseek(stream, 0, SEEK_CUR);
    last = next;
  }
  // Moves the handle onto a copy of the file before its first change.
  int prepare_change() {
    if (!replacement.empty() || in_place) return doserr::kOk;
    if (TakesNoNewFile(path)) {
      in_place = true;
      return doserr::kOk;
    }
    int fd = -1;
    fs::path temp;
    if (int err = host_files::CreateReplacement(path, temp, fd)) {
      in_place = host_files::NoRoomForReplacement(err);
      return in_place ? doserr::kOk : DosErrorFromErrno(err, doserr::kAccessDenied);
    }
    const long position = std::ftell(stream);
    std::FILE* copy = nullptr;
    int err = host_files::CopyContents(fileno(stream), fd);
    if (!err) copy = fdopen(fd, "r+b");
    if (!copy) {
      if (!err) err = errno;
      host_files::Discard(fd, temp);
      return IsDiskFull(err) ? doserr::kWriteFault : DosErrorFromErrno(err, doserr::kWriteFault);
    }
    std::setvbuf(copy, nullptr, _IONBF, 0);
    std::fseek(copy, position < 0 ? 0 : position, SEEK_SET);
    std::fclose(stream);
    stream = copy;
    replacement = temp;
    last = Direction::kNone;
    return doserr::kOk;
  }
  // Closes the handle; a replacement takes the file's place, unless a change
  // to it was lost (that failure was told when it happened).
  int finish() {
    std::FILE* done = stream;
    stream = nullptr;
    if (replacement.empty()) return std::fclose(done) == 0 ? doserr::kOk : doserr::kWriteFault;
    const fs::path temp = std::move(replacement);
    replacement.clear();
    if (failed) {
      std::fclose(done);
      std::error_code ec;
      fs::remove(temp, ec);
      return doserr::kOk;
    }
    std::fflush(done);
    const int err = host_files::ReplaceWith(fileno(done), temp, path);
    std::fclose(done);
    return err ? DosErrorFromErrno(err, doserr::kWriteFault) : doserr::kOk;
  }
};

Dos::Dos(Machine& m) : m_(m), listings_(std::make_unique<DirectoryListings>()) {}
Dos::~Dos() {
  close_all();
}

// --- program and command line ------------------------------------------------

int Dos::param_count() const {
  return int(TailWords(command_tail).size());
}

std::string Dos::param(int index) const {
  if (index == 0) {
    if (program_path.empty()) return {};
    std::error_code ec;
    fs::path full = fs::absolute(program_path, ec);
    if (ec) full = program_path;
    std::string dos_form = full.lexically_normal().generic_string();
    std::replace(dos_form.begin(), dos_form.end(), '/', '\\');
    return dos_form;
  }
  auto words = TailWords(command_tail);
  if (index < 0 || size_t(index) > words.size()) return {};
  return std::string(words[size_t(index) - 1]);
}

// --- names -------------------------------------------------------------------

int Dos::resolve(std::string_view dos_name, fs::path& host_path) const {
  host_path.clear();
  std::string name(dos_name.substr(0, dos_name.find('\0')));
  if (name.empty()) return doserr::kFileNotFound;
  std::replace(name.begin(), name.end(), '\\', '/');

  std::string_view rest = name;
  fs::path at;
  // The program's own directory stands in the name as DOS reports it; a
  // backslash in the host's name of it is a character, not a separator.
  const ProgramDirectory& program_dir = program_directory();
  const std::string_view given = dos_name.substr(0, dos_name.find('\0'));
  if (program_dir.dos_form.size() > 1 && given.starts_with(program_dir.dos_form)) {
    at = program_dir.host;
    name = given.substr(program_dir.dos_form.size());
    std::replace(name.begin(), name.end(), '\\', '/');
    rest = name;
  } else if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
    if (!HostHasDrives()) return doserr::kPathNotFound;
    at = fs::path(std::string(rest.substr(0, 2)) + "/");
    rest.remove_prefix(2);
  } else if (rest.front() == '/') {
    at = fs::path("/");
  } else if (!current_dir.empty()) {
    at = current_dir;
  } else {
    std::error_code ec;
    at = fs::current_path(ec);
  }

  while (!rest.empty()) {
    size_t cut = rest.find('/');
    std::string_view component = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      at = (at / "..").lexically_normal();
      continue;
    }
    at = listings_->match(at, component);
  }
  host_path = at;
  return doserr::kOk;
}

const Dos::ProgramDirectory& Dos::program_directory() const {
  if (program_dir_.of != program_path) {
    program_dir_.of = program_path;
    const std::string dos_path = param(0);
    program_dir_.dos_form = dos_path.substr(0, dos_path.find_last_of('\\') + 1);
    std::error_code ec;
    program_dir_.host = fs::absolute(program_path, ec).lexically_normal().parent_path();
  }
  return program_dir_;
}

fs::path Dos::resolve(std::string_view dos_name) const {
  fs::path host_path;
  resolve(dos_name, host_path);
  return host_path;
}

// --- files -------------------------------------------------------------------

Dos::OpenFile* Dos::file_of(uint16_t handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return nullptr;
  it->second->size_at_open.reset();
  return it->second.get();
}

int Dos::open_handles() const {
  return int(files_.size());
}

int Dos::open(std::string_view name, OpenMode mode, uint16_t& handle, Links links) {
  handle = 0;
  if (mode != OpenMode::kRead && mode != OpenMode::kWrite && mode != OpenMode::kReadWrite)
    return doserr::kInvalidAccess;
  if (open_handles() >= kMaxOpenFiles) return doserr::kTooManyOpenFiles;
  fs::path path;
  if (int err = resolve(name, path)) return err;
  return open_resolved(path, mode, handle, links);
}

int Dos::open_resolved(const fs::path& path, OpenMode mode, uint16_t& handle, Links links) {
  handle = 0;
  if (mode != OpenMode::kRead && mode != OpenMode::kWrite && mode != OpenMode::kReadWrite)
    return doserr::kInvalidAccess;
  if (open_handles() >= kMaxOpenFiles) return doserr::kTooManyOpenFiles;
  const bool follow_link = mode == OpenMode::kRead && links == Links::kFollow;
  const bool for_writing = mode != OpenMode::kRead;
  int fd = -1;
  // A file that opens needs none of the checks below (the open itself refuses
  // a link where none may be and what is not a regular file); they say why
  // one did not. Only the read-only attribute is the program's own to check.
  uint32_t permissions = 0;
  uint64_t size = 0;
  const int opened = host_files::OpenExisting(path, for_writing, follow_link, fd, &permissions, &size);
  if (opened == 0) {
    if (!for_writing || (permissions & host_files::kOwnerWrite))
      return attach(fd, path, mode, handle, size);
    host_files::Discard(fd, {});
    return doserr::kAccessDenied;
  }
  // Nothing there, not even a link to nothing, when links may be followed.
  if (opened == ENOENT && follow_link) return MissingFileError(path);
  std::error_code ec;
  if (!follow_link && fs::is_symlink(fs::symlink_status(path, ec))) return doserr::kAccessDenied;
  fs::file_status st = StatusOf(path);
  if (!fs::exists(st)) return MissingFileError(path);
  if (fs::is_directory(st)) return doserr::kAccessDenied;
  if (for_writing && MarkedReadOnly(st)) return doserr::kAccessDenied;
  if (int err = host_files::OpenExisting(path, for_writing, follow_link, fd))
    return DosErrorFromErrno(err, doserr::kAccessDenied);
  return attach(fd, path, mode, handle);
}

// What a create must find before it may make or replace the file at path.
int Dos::create_checks(std::string_view name, fs::path& path) {
  if (open_handles() >= kMaxOpenFiles) return doserr::kTooManyOpenFiles;
  if (int err = resolve(name, path)) return err;
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(path, ec);
  if (fs::is_symlink(own)) return doserr::kAccessDenied;
  if (fs::exists(own) && !fs::is_regular_file(own)) return doserr::kAccessDenied;
  if (MarkedReadOnly(own)) return doserr::kAccessDenied;
  fs::path parent = path.parent_path();
  fs::file_status parent_st = StatusOf(parent);
  if (!fs::is_directory(parent_st)) return doserr::kPathNotFound;
  if (MarkedReadOnly(parent_st) && !fs::exists(own)) return doserr::kAccessDenied;
  return doserr::kOk;
}

int Dos::create(std::string_view name, uint16_t& handle) {
  handle = 0;
  fs::path path;
  if (int err = create_checks(name, path)) return err;
  int fd = -1;
  fs::path temp;
  const int err = TakesNoNewFile(path) ? EACCES : host_files::CreateReplacement(path, temp, fd);
  if (err) {
    // A file that may be written where no file may be made is emptied in place.
    if (!host_files::NoRoomForReplacement(err) || !fs::exists(StatusOf(path)))
      return DosErrorFromErrno(err, doserr::kAccessDenied);
    if (int open_err = host_files::OpenExisting(path, true, false, fd))
      return DosErrorFromErrno(open_err, doserr::kAccessDenied);
    if (int empty_err = host_files::Empty(fd)) {
      host_files::Discard(fd, {});
      return DosErrorFromErrno(empty_err, doserr::kAccessDenied);
    }
    if (int attach_err = attach(fd, path, OpenMode::kReadWrite, handle)) return attach_err;
    files_[handle]->in_place = true;
    return doserr::kOk;
  }
  if (int err = attach(fd, path, OpenMode::kReadWrite, handle)) {
    std::error_code ec;
    fs::remove(temp, ec);
    return err;
  }
  files_[handle]->replacement = temp;
  return doserr::kOk;
}

int Dos::create_new(std::string_view name, uint16_t& handle) {
  handle = 0;
  fs::path path;
  std::error_code ec;
  if (int err = create_checks(name, path))
    return fs::exists(fs::symlink_status(path, ec)) ? doserr::kFileExists : err;
  int fd = -1;
  if (int err = host_files::CreateExclusive(path, fd))
    return err == EEXIST ? doserr::kFileExists : DosErrorFromErrno(err, doserr::kAccessDenied);
  return attach(fd, path, OpenMode::kReadWrite, handle);
}

// Takes the host file open on fd and gives it the lowest free handle.
int Dos::attach(int fd, const fs::path& path, OpenMode mode, uint16_t& handle,
                std::optional<uint64_t> size) {
  uint16_t free_handle = kFirstFileHandle;
  while (files_.count(free_handle)) ++free_handle;
  errno = 0;
  std::FILE* stream = fdopen(fd, mode == OpenMode::kRead ? "rb" : "r+b");
  if (!stream) {
    const int err = errno;
    host_files::Discard(fd, {});
    return DosErrorFromErrno(err, doserr::kAccessDenied);
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  auto file = std::make_unique<OpenFile>();
  file->stream = stream;
  file->path = path;
  file->mode = mode;
  file->size_at_open = size;
  files_[free_handle] = std::move(file);
  handle = free_handle;
  return doserr::kOk;
}

int Dos::read(uint16_t handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* f = file_of(handle);
  if (!f) return doserr::kInvalidHandle;
  if (f->mode == OpenMode::kWrite) return doserr::kAccessDenied;
  if (count == 0) return doserr::kOk;
  f->turn_to(OpenFile::Direction::kRead);
  done = uint32_t(std::fread(buffer, 1, count, f->stream));
  bool failed = done < count && std::ferror(f->stream);
  std::clearerr(f->stream);
  return failed ? doserr::kReadFault : doserr::kOk;
}

int Dos::write(uint16_t handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (handle == 1 || handle == 2) {
    write_stdout({static_cast<const char*>(buffer), count});
    done = count;
    return doserr::kOk;
  }
  OpenFile* f = file_of(handle);
  if (!f) return doserr::kInvalidHandle;
  if (f->mode == OpenMode::kRead) return doserr::kAccessDenied;
  if (count == 0) return doserr::kOk;
  if (int err = f->prepare_change()) return err;
  f->turn_to(OpenFile::Direction::kWrite);
  errno = 0;
  done = uint32_t(std::fwrite(buffer, 1, count, f->stream));
  if (done == count) return doserr::kOk;
  f->failed = true;
  int err = errno;
  std::clearerr(f->stream);
  return IsDiskFull(err) ? doserr::kOk : doserr::kWriteFault;
}

int Dos::seek(uint16_t handle, int64_t offset, int whence, uint64_t& position) {
  OpenFile* f = file_of(handle);
  if (!f) return doserr::kInvalidHandle;
  int64_t base = 0;
  switch (whence) {
    case 0:
      break;
    case 1:
      base = std::ftell(f->stream);
      break;
    case 2: {
      uint64_t size = 0;
      if (int err = file_size(handle, size)) return err;
      base = int64_t(size);
      break;
    }
    default:
      return doserr::kInvalidFunction;
  }
  int64_t target = base + offset;
  // DOS file positions are 32-bit; a C stream's may be narrower still.
  if (base < 0 || target < 0 || target > 0x7FFFFFFF) return doserr::kSeekError;
  if (std::fseek(f->stream, long(target), SEEK_SET) != 0) return doserr::kSeekError;
  f->last = OpenFile::Direction::kNone;
  position = uint64_t(target);
  return doserr::kOk;
}

int Dos::file_size(uint16_t handle, uint64_t& size) {
  size = 0;
  const auto it = files_.find(handle);
  if (it == files_.end()) return doserr::kInvalidHandle;
  if (const std::optional<uint64_t> known = it->second->size_at_open) {
    size = *known;
    it->second->size_at_open.reset();
    return doserr::kOk;
  }
  OpenFile* f = it->second.get();
  // Streams are unbuffered: the host file's size is the stream's.
  return host_files::SizeOf(fileno(f->stream), size) == 0 ? doserr::kOk : doserr::kSeekError;
}

int Dos::truncate(uint16_t handle) {
  OpenFile* f = file_of(handle);
  if (!f) return doserr::kInvalidHandle;
  if (f->mode == OpenMode::kRead) return doserr::kAccessDenied;
  long here = std::ftell(f->stream);
  if (here < 0) return doserr::kSeekError;
  if (int err = f->prepare_change()) return err;
  std::error_code ec;
  fs::resize_file(f->in_place ? f->path : f->replacement, uintmax_t(here), ec);
  if (ec) {
    f->failed = true;
    return DosErrorFromErrno(ec.value(), doserr::kAccessDenied);
  }
  std::fseek(f->stream, here, SEEK_SET);
  f->last = OpenFile::Direction::kNone;
  return doserr::kOk;
}

int Dos::close(uint16_t handle) {
  if (handle < kFirstFileHandle) return doserr::kOk;  // the standard devices stay
  auto it = files_.find(handle);
  if (it == files_.end()) return doserr::kInvalidHandle;
  const int err = it->second->finish();
  files_.erase(it);
  return err;
}

// As DOS does at the end of a program: every file written is kept.
void Dos::close_all() {
  for (auto& [handle, file] : files_) file->finish();
  files_.clear();
}

int Dos::remove(std::string_view name) {
  fs::path path;
  if (int err = resolve(name, path)) return err;
  fs::file_status st = StatusOf(path);
  if (!fs::exists(st)) return MissingFileError(path);
  if (fs::is_directory(st) || MarkedReadOnly(st)) return doserr::kAccessDenied;
  std::error_code ec;
  fs::remove(path, ec);
  return ec ? DosErrorFromErrno(ec.value(), doserr::kAccessDenied) : doserr::kOk;
}

// --- standard output ---------------------------------------------------------

void Dos::write_stdout(std::string_view bytes) {
  for (char c : bytes) {
    Regs r;
    r.ax = uint16_t(0x0E00 | uint8_t(c));
    r.bx = 0x0007;
    m_.intr(0x10, r);
  }
}

// --- termination -------------------------------------------------------------

int Dos::run(const std::function<void()>& program) {
  exit_code = 0;
  run_time_error = false;
  error_address = {};
  auto take_end = [this](const ProgramTermination& end) {
    exit_code = end.exit_code;
    run_time_error = end.run_time_error;
    error_address = {end.error_offset, end.error_segment};
  };

  try {
    program();
  } catch (const ProgramTermination& end) {
    take_end(end);
  }

  struct ChainRunning {
    bool& flag;
    explicit ChainRunning(bool& f) : flag(f) { flag = true; }
    ~ChainRunning() { flag = false; }
  };
  {
    ChainRunning running(exiting);
    // Each procedure is taken off before it runs, so one that ends the program
    // again is not entered twice, and the chain goes on with what it reinstated.
    while (exit_proc) {
      ExitProc proc = std::move(exit_proc);
      exit_proc = nullptr;
      try {
        proc();
      } catch (const ProgramTermination& end) {
        take_end(end);
      }
    }
  }

  if (run_time_error) {
    std::string message = "Runtime error " + std::to_string(exit_code) + " at ";
    AppendHex4(message, error_address.segment);
    message += ':';
    AppendHex4(message, error_address.offset);
    message += ".\r\n";
    write_stdout(message);
  }
  close_all();
  return exit_code;
}

// --- int 21h -----------------------------------------------------------------

void Dos::handle(Regs& r) {
  auto done = [&r](int err) {
    r.set_carry(err != doserr::kOk);
    if (err != doserr::kOk) r.ax = uint16_t(err);
  };
  switch (r.ah()) {
    case 0x02:  // character output
      write_stdout(std::string(1, char(r.dl())));
      r.set_al(r.dl());
      break;
    case 0x09: {  // string output up to '$'; bounded so a missing '$' cannot run forever
      std::string text;
      uint32_t at = FarPtr{r.dx, r.ds}.linear();
      for (uint32_t i = 0; i < 0x10000; ++i) {
        char c = char(m_.memory.read8(at + i));
        if (c == '$') break;
        text += c;
      }
      write_stdout(text);
      r.set_al('$');
      break;
    }
    case 0x25:  // set interrupt vector
      m_.interrupts.set_vector(r.al(), FarPtr{r.dx, r.ds});
      break;
    case 0x30:  // version: 5.0
      r.ax = 0x0005;
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x35: {  // get interrupt vector
      FarPtr v = m_.interrupts.vector(r.al());
      r.bx = v.offset;
      r.es = v.segment;
      break;
    }
    case 0x3E:  // close handle
      done(close(r.bx));
      break;
    case 0x40: {  // write to handle; zero bytes cut the file there
      if (r.cx == 0) {
        int err = r.bx < kFirstFileHandle ? doserr::kOk : truncate(r.bx);
        done(err);
        if (err == doserr::kOk) r.ax = 0;
        break;
      }
      std::string bytes(r.cx, '\0');
      uint32_t at = FarPtr{r.dx, r.ds}.linear();
      for (uint32_t i = 0; i < r.cx; ++i) bytes[i] = char(m_.memory.read8(at + i));
      uint32_t written = 0;
      int err = write(r.bx, bytes.data(), r.cx, written);
      done(err);
      if (err == doserr::kOk) r.ax = uint16_t(written);
      break;
    }
    case 0x4C:  // terminate with a return code
      throw Halt(r.al());
    default:
      done(doserr::kInvalidFunction);
      break;
  }
}

}  // namespace mv
