// The communication area file in a build without shared file mapping (the
// WebAssembly one): a host process could not see the words live, so the
// option is refused rather than quietly giving a file that never changes.
#include "host/comm_area.h"

namespace mv {

CommAreaFile::~CommAreaFile() = default;

std::optional<std::string> CommAreaFile::open(const std::string& path) {
  return "cannot share the communication area file " + path +
         ": this build cannot map files; the exit code is the process's exit status";
}

}  // namespace mv
