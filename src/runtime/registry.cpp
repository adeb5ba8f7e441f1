#include "runtime/registry.h"
namespace mv {
void RuntimeInit() {}
}  // namespace mv
