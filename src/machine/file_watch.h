#pragma once
// Whether a file read earlier may have changed since, known without asking
// the file system: the host kernel's change notifications on the file and on
// the directory it lies in, where the host has them. Where it has none, or
// cannot watch a file, nothing is ever known unchanged.
#include <filesystem>

namespace mv {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches `file` (through any links) and its directory from now on, in
  // place of what was watched before. Call it before reading the file, so
  // that a change made while it is read is seen. False when they cannot be
  // watched.
  bool watch(const std::filesystem::path& file);
  // True while nothing has been written, replaced, renamed, removed, created
  // or had its permissions changed in the file or its directory since
  // watch(). Once false, false until the next watch().
  bool unchanged();

 private:
  void forget();
  int queue_ = -1;
  int file_watch_ = -1, directory_watch_ = -1;
  bool watching_ = false;
};

}  // namespace mv
