#include "runtime/lists.h"
namespace mv {
void ListsInit() {}
}  // namespace mv
