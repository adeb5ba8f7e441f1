#include "host/render_node.h"

#include <filesystem>
#include <system_error>

namespace mv {

bool HostHasRenderNode() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end;
       it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace mv
