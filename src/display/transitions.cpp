#include "display/transitions.h"
namespace mv {
void TransitionsInit() {}
}  // namespace mv
