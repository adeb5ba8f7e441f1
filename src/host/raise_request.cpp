// The raise request's Unix datagram socket.
#include "host/raise_request.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRequest = "raise";

bool Address(const fs::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace

std::optional<fs::path> RaiseSocketPath(const fs::path& module_dir, const fs::path& runtime_dir) {
  fs::path path;
  if (!runtime_dir.empty() && runtime_dir.is_absolute()) {
    // One name per module directory, so lessons on different files stay apart.
    const size_t hash = std::hash<std::string>{}(module_dir.lexically_normal().string());
    char name[40];
    std::snprintf(name, sizeof name, "morvanel-%016zx", hash);
    path = runtime_dir / name;
  } else {
    path = module_dir / ".morvanel-window";
  }
  sockaddr_un address;
  if (!Address(path, address)) return std::nullopt;
  return path;
}

RaiseListener::RaiseListener(fs::path path, std::function<void()> on_request)
    : path_(std::move(path)), on_request_(std::move(on_request)) {
  sockaddr_un address;
  if (!Address(path_, address)) return;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  unlink(path_.c_str());
  // Only this user may ask: the socket is the user's alone from its start.
  const mode_t before = umask(0077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(before);
  if (!bound || pipe2(wake_, O_CLOEXEC) != 0) {
    close(fd);
    if (bound) unlink(path_.c_str());
    return;
  }
  socket_ = fd;
  thread_ = std::thread([this] { serve(); });
}

RaiseListener::~RaiseListener() {
  if (socket_ < 0) return;
  const char stop = 0;
  while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(socket_);
  close(wake_[0]);
  close(wake_[1]);
  unlink(path_.c_str());
}

void RaiseListener::serve() {
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    char message[16];
    const ssize_t got = recv(socket_, message, sizeof message, MSG_DONTWAIT);
    if (got == ssize_t(kRequest.size()) && std::string_view(message, size_t(got)) == kRequest)
      on_request_();
  }
}

bool AskToRaise(const fs::path& path) {
  sockaddr_un address;
  if (!Address(path, address)) return false;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool sent = sendto(fd, kRequest.data(), kRequest.size(), 0,
                           reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                    ssize_t(kRequest.size());
  close(fd);
  return sent;
}

}  // namespace mv
