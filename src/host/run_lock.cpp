// The run's locks, taken with POSIX flock.
#include "host/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace mv {

namespace {

// True once locked; false when still held by another at the deadline or when
// the lock cannot be taken at all (then error says why).
bool WaitForLock(int fd, std::chrono::steady_clock::time_point deadline, int& error) {
  error = 0;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error = errno;
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Busy(const std::string& what) {
  return what + " is locked by another run or by a host (waited " +
         std::to_string(kRunLockWait.count()) + " s); try again when it has ended";
}

}  // namespace

RunLocks::~RunLocks() {
  for (int fd : owned_fds_) close(fd);
}

std::optional<std::string> RunLocks::lock_directory(
    const std::filesystem::path& dir, std::chrono::steady_clock::time_point deadline) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  owned_fds_.push_back(fd);
  int error = 0;
  if (WaitForLock(fd, deadline, error) || error) return std::nullopt;
  return Busy("the module's directory " + dir.string());
}

std::optional<std::string> RunLocks::lock_file(int fd, const std::string& name,
                                               std::chrono::steady_clock::time_point deadline) {
  int error = 0;
  if (WaitForLock(fd, deadline, error) || error) return std::nullopt;
  return Busy("the communication area file " + name);
}

}  // namespace mv
