#include "display/regions.h"
namespace mv {
void RegionsInit() {}
}  // namespace mv
