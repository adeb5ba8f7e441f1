#pragma once
// The exclusive locks a run holds from its start to its end: on the module's
// directory, so that two runs on one set of module files take turns instead
// of reading what the other is half-way through writing, and on the
// communication-area file. A host that reads or writes the module's files
// while a run may be on takes the same lock (flock on the directory).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mv {

// The exit status of a run that gave up waiting (EX_TEMPFAIL: try again later).
constexpr int kExitBusy = 75;

// How long a run waits for another run to end before it gives up.
constexpr std::chrono::seconds kRunLockWait{5};

class RunLocks {
 public:
  RunLocks() = default;
  ~RunLocks();
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;

  // Locks dir, waiting until deadline. A directory that cannot be opened is
  // not locked (the module's own open of its files then tells what is wrong).
  // Returns a message when another holder kept the lock to the deadline.
  std::optional<std::string> lock_directory(const std::filesystem::path& dir,
                                            std::chrono::steady_clock::time_point deadline);
  // Locks the open file fd (which stays the caller's), as lock_directory.
  std::optional<std::string> lock_file(int fd, const std::string& name,
                                       std::chrono::steady_clock::time_point deadline);

 private:
  std::vector<int> owned_fds_;
};

}  // namespace mv
