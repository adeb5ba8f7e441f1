#pragma once
// One lesson window per learner: a lesson started from the menu listens on a
// socket only its user can reach, and a second start from the menu asks it
// to come to the front instead of opening a window of its own.
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace mv {

// Where the lesson that keeps its files in module_dir listens: in
// runtime_dir ($XDG_RUNTIME_DIR) when given, else in module_dir itself; none
// when the path would be too long for a socket's name.
std::optional<std::filesystem::path> RaiseSocketPath(const std::filesystem::path& module_dir,
                                                     const std::filesystem::path& runtime_dir);

class RaiseListener {
 public:
  // Listens at path (what a killed run left there goes first: the caller
  // holds the lock of the files it serves); on each request calls on_request
  // from a thread of its own. Listens to nothing when that fails.
  RaiseListener(std::filesystem::path path, std::function<void()> on_request);
  ~RaiseListener();
  RaiseListener(const RaiseListener&) = delete;
  RaiseListener& operator=(const RaiseListener&) = delete;

  bool listening() const { return socket_ >= 0; }

 private:
  void serve();

  std::filesystem::path path_;
  std::function<void()> on_request_;
  int socket_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

// Asks the lesson listening at path to come to the front; whether one took
// the request.
bool AskToRaise(const std::filesystem::path& path);

}  // namespace mv
