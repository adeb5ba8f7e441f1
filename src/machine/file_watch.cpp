#include "machine/file_watch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace mv {

namespace {

// What can change a file's contents or whether it can be opened.
constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// What can change which file a name in the directory means.
constexpr uint32_t kDirectoryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Empties the queue; answers whether it held anything (an overflow included).
bool Drain(int queue) {
  alignas(inotify_event) char events[4096];
  bool any = false;
  for (;;) {
    const ssize_t got = read(queue, events, sizeof events);
    if (got > 0) {
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return any;
  }
}

}  // namespace

// Pictures are few; past this many watches they are all dropped and begun again.
constexpr size_t kMostWatches = 256;

FileWatch::~FileWatch() {
  if (queue_ >= 0) close(queue_);
}

void FileWatch::forget() {
  watching_ = false;
  for (const auto& [path, watch] : watches_) inotify_rm_watch(queue_, watch);
  watches_.clear();
  // What the dropped watches left in the queue is no news of the next ones.
  Drain(queue_);
}

bool FileWatch::add(const std::string& path, uint32_t events) {
  if (watches_.count(path)) return true;
  const int watch = inotify_add_watch(queue_, path.c_str(), events);
  if (watch < 0) return false;
  watches_.emplace(path, watch);
  return true;
}

bool FileWatch::watch(const std::filesystem::path& file) {
  if (queue_ < 0) queue_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (queue_ < 0) return false;
  // A change since the last look may concern any file watched: all begin
  // afresh. Those already watched and unchanged need no new watch.
  if (Drain(queue_) || watches_.size() + 2 > kMostWatches) forget();
  const std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
  watching_ = add(directory.string(), kDirectoryEvents) && add(file.string(), kFileEvents);
  return watching_;
}

bool FileWatch::unchanged() {
  if (watching_ && Drain(queue_)) forget();
  return watching_;
}

}  // namespace mv

#else

namespace mv {

FileWatch::~FileWatch() = default;
void FileWatch::forget() {}
bool FileWatch::watch(const std::filesystem::path&) {
  return false;
}
bool FileWatch::unchanged() {
  return false;
}

}  // namespace mv

#endif
