#include "runtime/switches.h"

#include <string>

#include "machine/machine.h"
#include "stand_ins/crt.h"

namespace mv {

bool SwitchPresent(std::string_view name) {
  const std::string wanted = UpcaseStr(name);
  Dos& dos = machine().dos;
  const int count = dos.param_count();
  for (int index = 1; index <= count; ++index)
    if (UpcaseStr(dos.param(index)).find(wanted) != std::string::npos) return true;
  return false;
}

}  // namespace mv
