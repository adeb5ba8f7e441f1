// The one place with POSIX file mapping.
#include "frontend/comm_area.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "machine/memory.h"

namespace mv {

CommAreaFile::~CommAreaFile() {
  if (bytes_) munmap(bytes_, lowmem::kCommAreaSize);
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
  if (info.st_size < off_t(lowmem::kCommAreaSize) && ftruncate(fd_, lowmem::kCommAreaSize) != 0)
    return failure("extend");
  void* mapped = mmap(nullptr, lowmem::kCommAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) return failure("map");
  bytes_ = static_cast<uint8_t*>(mapped);
  return std::nullopt;
}

void CommAreaFile::attach(Memory& memory) {
  std::array<uint8_t, lowmem::kCommAreaSize> host_left{};
  std::memcpy(host_left.data(), bytes_, host_left.size());
  memory.attach_comm_area(bytes_);
  std::memcpy(bytes_, host_left.data(), host_left.size());
}

}  // namespace mv
