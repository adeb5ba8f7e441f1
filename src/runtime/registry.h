#pragma once
// The lesson's variables by name. Each is registered once at start with its
// address and size; a lookup by name takes the entry registered last.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/lists.h"

namespace mv {

// Start-up of the module runtime: unregistered names become fatal from here on.
void RuntimeInit();

// At most 8 characters; every module file is ModuleDir + ModuleName + an extension.
extern std::string ModuleName;
extern SizedList VarRegistry;
extern bool StrictAddrL;

// The runtime's first call: vector FFh cleared, registry emptied, exit procedure installed.
void SetModuleName(std::string_view name);
// No check for a name registered before: the later entry wins the lookups.
void RegisterVar(void* addr, uint16_t size, std::string_view name);

struct VarRef {
  uint8_t* addr = nullptr;
  uint16_t size = 0;
};
// The exact name (letter case counts). An unregistered name is a fatal stop
// while StrictAddrL is set (always, from the runtime start on).
VarRef LookupVar(std::string_view name);
uint8_t* AddrL(std::string_view name);

}  // namespace mv
