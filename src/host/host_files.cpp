// The host file calls of host_files.h, made with POSIX.
#include "host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

int CreateReplacement(const fs::path& target, fs::path& temp, int& fd) {
  static std::atomic<unsigned> serial{0};
  struct stat existing {};
  const bool has_target = lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = std::to_string(getpid()) + "-" + std::to_string(serial++) + "-" +
                               std::to_string(uint64_t(tick) % 100000);
    temp = target.parent_path() / ("." + target.filename().string() + "." + suffix);
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST) return Fail(fd);
  }
  if (fd < 0) return EEXIST;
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
  // 32 KiB buffer from the heap that a directory stream takes.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buffer[8192];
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
  ForEachName(dir, [&dir](std::string_view entry, unsigned char) {
    // ".NAME.PID-SERIAL-TICK"
    const std::string name(entry);
    const size_t dot = name.rfind('.');
    if (name.size() < 2 || name[0] != '.' || dot == 0 || dot == std::string::npos) return true;
    const std::string suffix = name.substr(dot + 1);
    const size_t first_dash = suffix.find('-');
    const size_t second_dash = suffix.find('-', first_dash + 1);
    if (first_dash == std::string::npos || second_dash == std::string::npos ||
        suffix.find_first_not_of("0123456789-") != std::string::npos ||
        suffix.find('-', second_dash + 1) != std::string::npos || first_dash == 0 ||
        second_dash == first_dash + 1 || second_dash + 1 == suffix.size())
      return true;
    const long pid = std::strtol(suffix.c_str(), nullptr, 10);
    if (pid <= 0 || pid == getpid() || kill(pid_t(pid), 0) == 0 || errno != ESRCH) return true;
    const fs::path left = dir / name;
    if (RegularOrAbsent(left)) ::unlink(left.c_str());
    return true;
  });
}

void Discard(int fd, const fs::path& temp) {
  if (fd >= 0) ::close(fd);
  if (!temp.empty()) ::unlink(temp.c_str());
}

}  // namespace mv::host_files
