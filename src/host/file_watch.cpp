#include "host/file_watch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

namespace mv {

namespace {

// The kernel raises the signal before the call that changed a directory
// returns, so the flag is set by the program's next entry to the kernel or
// interruption at the latest; an unset flag needs no look at anything.
volatile std::sig_atomic_t news_signalled = 1;

void NoteNews(int) {
  news_signalled = 1;
}

bool TakeSignal() {
  struct sigaction action {};
  action.sa_handler = &NoteNews;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  if (sigaction(SIGIO, nullptr, &before) != 0) return false;
  // Someone else's use of the signal is left alone.
  if (before.sa_handler != SIG_DFL && before.sa_handler != &NoteNews) return false;
  return sigaction(SIGIO, &action, nullptr) == 0;
}

// What can change a file in the directory, or which file a name in it means.
constexpr unsigned long kContentNotices =
    DN_MODIFY | DN_CREATE | DN_DELETE | DN_RENAME | DN_ATTRIB | DN_MULTISHOT;
// What can take a directory's name away from it: its name going or coming in
// its parent (a move out counts as a removal, a move in as a creation).
constexpr unsigned long kNameNotices = DN_CREATE | DN_DELETE | DN_MULTISHOT;

// Pictures lie in few directories; past this many all are dropped and begun again.
constexpr size_t kMostDirectories = 64;

}  // namespace

FileWatch::~FileWatch() {
  for (const auto& [path, watched] : directories_) close(watched.descriptor);
  news_signalled = 1;  // a later watch starts by looking
}

void FileWatch::forget() {
  watching_ = false;
  ++era_;
  news_signalled = 0;
  files_.clear();
  if (directories_.size() + 4 > kMostDirectories) {
    for (const auto& [path, watched] : directories_) close(watched.descriptor);
    directories_.clear();
  }
}

bool FileWatch::add(const std::string& directory, bool contents) {
  const auto known = directories_.find(directory);
  if (known != directories_.end()) {
    Directory& watched = known->second;
    // Watched for names only so far, and now for what it holds as well.
    if (contents && !watched.contents) {
      if (fcntl(watched.descriptor, F_NOTIFY, kContentNotices) != 0) return false;
      watched.contents = true;
    }
    return true;
  }
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  if (fcntl(descriptor, F_NOTIFY, contents ? kContentNotices : kNameNotices) != 0) {
    close(descriptor);
    return false;
  }
  directories_.emplace(directory, Directory{descriptor, contents});
  return true;
}

bool FileWatch::watch_directory(const std::filesystem::path& directory) {
  if (!add(directory.string(), true)) return false;
  // Its own name: a directory renamed or removed says nothing inside it. A
  // parent that cannot be read only leaves that unseen.
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(directory, error).lexically_normal();
  if (error) return true;
  if (!whole.has_filename()) whole = whole.parent_path();
  if (whole.parent_path() != whole) add(whole.parent_path().string(), false);
  return true;
}

bool FileWatch::watch(const std::filesystem::path& file) {
  if (!tried_signal_) {
    tried_signal_ = true;
    signalled_ = TakeSignal();
  }
  if (!signalled_) return false;
  // A change since the last look may concern any file watched: all begin afresh.
  if (news_signalled) forget();
  if (files_.count(file.native())) return watching_ = true;
  watching_ = watch_directory(file.parent_path().empty() ? "." : file.parent_path());
  // A link: the file it leads to changes in its own directory.
  struct stat link {};
  if (watching_ && lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    watching_ = !error && watch_directory(target.parent_path());
  }
  if (watching_) files_.insert(file.native());
  return watching_;
}

bool FileWatch::unchanged() {
  if (watching_ && news_signalled) forget();
  return watching_;
}

}  // namespace mv

#else

namespace mv {

FileWatch::~FileWatch() = default;
void FileWatch::forget() {}
bool FileWatch::add(const std::string&, bool) {
  return false;
}
bool FileWatch::watch_directory(const std::filesystem::path&) {
  return false;
}
bool FileWatch::watch(const std::filesystem::path&) {
  return false;
}
bool FileWatch::unchanged() {
  return false;
}

}  // namespace mv

#endif
