#include "display/teletype_hook.h"
namespace mv {
void TeletypeHookInit() {}
}  // namespace mv
