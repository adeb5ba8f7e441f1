#include "display/soft_cursor.h"
namespace mv {
void SoftCursorInit() {}
}  // namespace mv
