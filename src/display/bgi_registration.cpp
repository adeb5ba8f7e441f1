#include "display/bgi_registration.h"
namespace mv {
void RegisterDriverAndFont() {}
}  // namespace mv
