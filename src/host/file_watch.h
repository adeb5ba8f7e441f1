#pragma once
// Whether a file read earlier may have changed since, known without asking
// the file system: the host kernel's change notices on the directory a file
// lies in (and, for a link, the directory of the file it leads to), where the
// host has them. Where it has none, or cannot watch a file, nothing is ever
// known unchanged.
//
// Notices come per directory, as a signal, not as a queue of events: a queue
// of per-file watches costs the process a wait of a whole kernel grace period
// (10-20 ms) when it is closed at exit, which a run that is over in a few
// milliseconds would spend mostly waiting. The price is that a change made to
// the file through a hard link in another directory goes unseen.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace mv {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches `file` (through any links) and its directory from now on, with
  // those watched before. Call it before reading the file, so that a change
  // made while it is read is seen. False when they cannot be watched.
  bool watch(const std::filesystem::path& file);
  // True while nothing has been written, replaced, renamed, removed, created
  // or had its permissions changed in any directory watched since watch(),
  // and no watched directory has itself been renamed or removed. Once false,
  // false until the next watch().
  bool unchanged();
  // Counts the times what was known was dropped (news came, or too many
  // directories): what was learnt of the files while watched holds while it
  // stands.
  uint64_t era() const { return era_; }

 private:
  // Drops what is known, after news of a change (or too many directories).
  void forget();
  // Notices of changes in the directory (`contents`) or only of names coming
  // and going in it (a watched directory's parent, for the directory itself).
  bool add(const std::string& directory, bool contents);
  // The directory's contents, and its name in its parent.
  bool watch_directory(const std::filesystem::path& directory);
  // Unused where the host gives no notices.
  [[maybe_unused]] bool signalled_ = false;  // the signal's handler is ours
  [[maybe_unused]] bool tried_signal_ = false;
  struct Directory {
    int descriptor = -1;
    bool contents = false;  // watched for what it holds, not only its name
  };
  std::map<std::string, Directory> directories_;  // by host path
  std::set<std::string> files_;             // files whose directories are watched
  [[maybe_unused]] bool watching_ = false;
  uint64_t era_ = 0;
};

}  // namespace mv
