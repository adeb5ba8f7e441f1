// The host file calls of host_files.h, made with POSIX.
#include "host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace mv::host_files {

namespace fs = std::filesystem;

static_assert(kOwnerWrite == S_IWUSR);

namespace {

int Fail(int& fd) {
  const int err = errno;
  if (fd >= 0) ::close(fd);
  fd = -1;
  return err ? err : EIO;
}

}  // namespace

int OpenExisting(const fs::path& path, bool for_writing, bool follow_link, int& fd,
                 uint32_t* permissions, uint64_t* size) {
  // Non-blocking, so a pipe with no writer or a device cannot hold the open;
  // the type is checked on what was opened, not on a name that may change.
  int flags = (for_writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!follow_link) flags |= O_NOFOLLOW;
  fd = ::open(path.c_str(), flags);
  if (fd < 0) return Fail(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) return Fail(fd);
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    fd = -1;
    return kNotRegularFile;
  }
  if (permissions) *permissions = uint32_t(info.st_mode & 07777);
  if (size) *size = uint64_t(info.st_size);
  // O_NONBLOCK stays: reads and writes of a regular file never wait for a
  // peer, so it changes nothing for one.
  return 0;
}

int CreateExclusive(const fs::path& path, int& fd) {
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd < 0 ? Fail(fd) : 0;
}

namespace {

// A replacement's name: ".morvanel~" + the target's name + "~" + the
// process id + "~" + twelve hex digits drawn at random. No person writes
// such a name, and no other program makes one.
constexpr std::string_view kReplacementPrefix = ".morvanel~";
constexpr size_t kRandomDigits = 12;

std::string RandomDigits() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  while (digits.size() < kRandomDigits) {
    const unsigned drawn = device();
    for (int shift = 0; shift < 32 && digits.size() < kRandomDigits; shift += 4)
      digits += kHex[(drawn >> shift) & 15];
  }
  return digits;
}

// The process id in a name that CreateReplacement made; 0 for any other name.
long ReplacementMaker(std::string_view name) {
  if (!name.starts_with(kReplacementPrefix)) return 0;
  name.remove_prefix(kReplacementPrefix.size());
  const size_t random_at = name.rfind('~');
  if (random_at == std::string_view::npos || name.size() - random_at - 1 != kRandomDigits) return 0;
  if (name.find_first_not_of("0123456789abcdef", random_at + 1) != std::string_view::npos) return 0;
  const std::string_view rest = name.substr(0, random_at);
  const size_t pid_at = rest.rfind('~');
  if (pid_at == std::string_view::npos || pid_at == 0 || pid_at + 1 == rest.size()) return 0;
  const std::string_view pid = rest.substr(pid_at + 1);
  if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

}  // namespace

int CreateReplacement(const fs::path& target, fs::path& temp, int& fd) {
  struct stat existing {};
  const bool has_target = lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const std::string stem =
      std::string(kReplacementPrefix) + target.filename().string() + "~" + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target.parent_path() / (stem + "~" + RandomDigits());
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST) return Fail(fd);
  }
  if (fd < 0) return EEXIST;
  // Held while the file is open: a run clearing what killed runs left passes
  // over it even from where this process's id means nothing.
  flock(fd, LOCK_EX | LOCK_NB);
  if (has_target && fchmod(fd, existing.st_mode & 07777) != 0) {
    const int err = Fail(fd);
    ::unlink(temp.c_str());
    return err;
  }
  return 0;
}

bool NoRoomForReplacement(int err) {
  return err == EACCES || err == EPERM;
}

int SizeOf(int fd, uint64_t& size) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno ? errno : EIO;
  size = uint64_t(info.st_size);
  return 0;
}

int Empty(int fd) {
  return ftruncate(fd, 0) == 0 ? 0 : errno;
}

int CopyContents(int from, int to) {
  char buffer[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(from, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    at += got;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(to, buffer + put, size_t(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      put += n;
    }
  }
}

int ReplaceWith(int fd, const fs::path& temp, const fs::path& target) {
  int err = 0;
  if (fsync(fd) != 0) err = errno;
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  // The rename itself is on the disk only once the directory is.
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    ::close(dir_fd);
  }
  return 0;
}

bool RegularOrAbsent(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

int OpenInPlace(const fs::path& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  return fd < 0 ? Fail(fd) : 0;
}

int WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  for (size_t put = 0; put < size;) {
    const ssize_t n = ::write(fd, bytes + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    put += size_t(n);
  }
  return 0;
}

bool ForEachName(const fs::path& dir,
                 const std::function<bool(std::string_view name, unsigned char type)>& visit) {
  const auto take = [&visit](std::string_view name, unsigned char type) {
    return name == "." || name == ".." || visit(name, type);
  };
#ifdef __linux__
  // Straight from the kernel into a buffer of our own: without the look at
  // what was opened (the open refuses what is not a directory) and the
  // 32 KiB buffer from the heap that a directory stream takes. One page of
  // it holds a hundred names; more only push the calls below onto pages of
  // stack of their own.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buffer[4096];
  bool going = true;
  while (going) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; going && at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      going = take(entry->d_name, entry->d_type);
      at += entry->d_reclen;
    }
  }
  ::close(fd);
#else
  DIR* listing = opendir(dir.c_str());
  if (!listing) return false;
  while (const dirent* entry = readdir(listing))
    if (!take(entry->d_name, entry->d_type)) break;
  closedir(listing);
#endif
  return true;
}

void RemoveLeftReplacements(const fs::path& dir) {
  ForEachName(dir, [&dir](std::string_view name, unsigned char) {
    const long pid = ReplacementMaker(name);
    if (pid <= 0 || pid == getpid() || kill(pid_t(pid), 0) == 0 || errno != ESRCH) return true;
    const fs::path left = dir / std::string(name);
    const int fd = ::open(left.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;
    struct stat info {};
    // Only a regular file of ours that no live writer holds.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(left.c_str());
    ::close(fd);
    return true;
  });
}

void Discard(int fd, const fs::path& temp) {
  if (fd >= 0) ::close(fd);
  if (!temp.empty()) ::unlink(temp.c_str());
}

}  // namespace mv::host_files
