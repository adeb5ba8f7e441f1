#include "host/file_watch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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

// The kernel signals the process when the queue receives news, so that an
// empty queue needs no look: the signal is made pending before the call that
// changed the file returns, and taken at the program's next entry to the
// kernel or interruption at the latest.
volatile std::sig_atomic_t news_signalled = 1;

void NoteNews(int) {
  news_signalled = 1;
}

bool SignalNews(int queue) {
  struct sigaction action {};
  action.sa_handler = &NoteNews;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  if (sigaction(SIGIO, nullptr, &before) != 0) return false;
  // Someone else's use of the signal is left alone.
  if (before.sa_handler != SIG_DFL && before.sa_handler != &NoteNews) return false;
  if (sigaction(SIGIO, &action, nullptr) != 0) return false;
  const int flags = fcntl(queue, F_GETFL);
  return flags >= 0 && fcntl(queue, F_SETOWN, getpid()) == 0 &&
         fcntl(queue, F_SETFL, flags | O_ASYNC) == 0;
}

// Whether the queue held news, looked at only when a signal said it might.
bool News(int queue, bool signalled) {
  if (signalled && !news_signalled) return false;
  news_signalled = 0;
  return Drain(queue);
}

}  // namespace

// Pictures are few; past this many watches they are all dropped and begun again.
constexpr size_t kMostWatches = 256;

FileWatch::~FileWatch() {
  if (queue_ >= 0) close(queue_);
  news_signalled = 1;  // a later queue starts by looking
}

void FileWatch::forget() {
  watching_ = false;
  ++era_;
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
  if (queue_ < 0) {
    queue_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (queue_ < 0) return false;
    signalled_ = SignalNews(queue_);
  }
  // A change since the last look may concern any file watched: all begin
  // afresh. Those already watched and unchanged need no new watch.
  if (News(queue_, signalled_) || watches_.size() + 2 > kMostWatches) forget();
  const std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
  watching_ = add(directory.string(), kDirectoryEvents) && add(file.string(), kFileEvents);
  return watching_;
}

bool FileWatch::unchanged() {
  if (watching_ && News(queue_, signalled_)) forget();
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
