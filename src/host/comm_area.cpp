// The communication-area file mapped shared with POSIX mmap, and the guard
// that keeps a file cut short under the run from ending it with a bus error.
#include "host/comm_area.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace mv {

namespace {

// The mapping the bus-error handler looks after: a file cut short under the
// run (another program truncated it) makes every access to it a bus error.
std::atomic<uint8_t*> guarded_bytes{nullptr};
std::atomic<int> guarded_fd{-1};
struct sigaction previous_bus_action {};

constexpr char kGivenUp[] =
    "morvanel: the communication area file was cut short and cannot be restored; "
    "its words are no longer shared\n";

extern "C" void OnBusError(int signal_number, siginfo_t* info, void* context) {
  uint8_t* const base = guarded_bytes.load();
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  const auto start = reinterpret_cast<uintptr_t>(base);
  if (base && at >= start && at < start + kCommAreaFileSize) {
    // Lengthened again, the access that faulted is made anew and succeeds.
    if (ftruncate(guarded_fd.load(), kCommAreaFileSize) == 0) return;
    // Else private memory takes the mapping's place, and the run goes on.
    void* replaced = mmap(base, kCommAreaFileSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (replaced != MAP_FAILED) {
      guarded_bytes.store(nullptr);
      [[maybe_unused]] const ssize_t told = write(STDERR_FILENO, kGivenUp, sizeof kGivenUp - 1);
      return;
    }
  }
  // Not this mapping's: whoever handled bus errors before does.
  if (previous_bus_action.sa_flags & SA_SIGINFO) {
    if (previous_bus_action.sa_sigaction) {
      previous_bus_action.sa_sigaction(signal_number, info, context);
      return;
    }
  } else if (previous_bus_action.sa_handler != SIG_DFL &&
             previous_bus_action.sa_handler != SIG_IGN) {
    previous_bus_action.sa_handler(signal_number);
    return;
  }
  signal(SIGBUS, SIG_DFL);
}

void GuardMapping(uint8_t* bytes, int fd) {
  guarded_fd.store(fd);
  guarded_bytes.store(bytes);
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  (void)installed;
}

}  // namespace

CommAreaFile::~CommAreaFile() {
  if (bytes_ && guarded_bytes.load() == bytes_) guarded_bytes.store(nullptr);
  if (bytes_) munmap(bytes_, kCommAreaFileSize);
  if (fd_ >= 0) close(fd_);
}

std::optional<std::string> CommAreaFile::open(const std::string& path) {
  const auto failure = [&](const char* what) {
    std::string message = "cannot " + std::string(what) + " the communication area file " + path +
                          ": " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return message;
  };
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return failure("open");
  struct stat info {};
  if (fstat(fd_, &info) != 0) return failure("examine");
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return failure("use");
  }
  if (info.st_size < off_t(kCommAreaFileSize) && ftruncate(fd_, kCommAreaFileSize) != 0)
    return failure("extend");
  void* mapped = mmap(nullptr, kCommAreaFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) return failure("map");
  bytes_ = static_cast<uint8_t*>(mapped);
  GuardMapping(bytes_, fd_);
  return std::nullopt;
}

}  // namespace mv
