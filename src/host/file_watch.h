#pragma once
// Whether a file read earlier may have changed since, known without asking
// the file system: the host kernel's change notifications on the file and on
// the directory it lies in, where the host has them. Where it has none, or
// cannot watch a file, nothing is ever known unchanged.
#include <cstdint>
#include <filesystem>
#include <map>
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
  // or had its permissions changed in any file watched or its directory
  // since watch(). Once false, false until the next watch().
  bool unchanged();
  // Counts the times every watch was dropped (news came, or too many): what
  // was learnt of the files while watched holds while it stands.
  uint64_t era() const { return era_; }

 private:
  // Drops every watch, after news of a change (or too many of them).
  void forget();
  bool add(const std::string& path, uint32_t events);
  int queue_ = -1;
  bool signalled_ = false;              // the kernel signals news, so an empty queue needs no look
  std::map<std::string, int> watches_;  // host path to its watch
  bool watching_ = false;
  uint64_t era_ = 0;
};

}  // namespace mv
