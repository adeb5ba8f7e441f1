#include "runtime/registry.h"

#include <algorithm>
#include <cstring>

#include "machine/types.h"
#include "runtime/catalogues.h"
#include "runtime/exchange.h"
#include "runtime/export_snapshot.h"
#include "runtime/host_link.h"

namespace mv {

std::string ModuleName;
SizedList VarRegistry;
bool StrictAddrL = false;

namespace {

constexpr size_t kModuleNameLength = 8;

// One registry item, stored whole; the name field always has room for 255 characters.
struct RegistryEntry {
  PString Name;
  uint8_t* Addr;
  uint16_t Size;
};

}  // namespace

void RuntimeInit() {
  // A DOS program starts with all of this zero; a second run in one process must too.
  ModuleName.clear();
  VarRegistry.Init();
  ResetHostLink();
  ResetCatalogues();
  ResetExchange();
  ResetSnapshot();
  StrictAddrL = true;
}

void SetModuleName(std::string_view name) {
  ClearHostVector();
  VarRegistry.Init();
  InstallModuleExitProc();
  ModuleName = std::string(name.substr(0, kModuleNameLength));
}

void RegisterVar(void* addr, uint16_t size, std::string_view name) {
  RegistryEntry entry{PString(name), static_cast<uint8_t*>(addr), size};
  VarRegistry.Add(&entry, sizeof entry);
}

VarRef LookupVar(std::string_view name) {
  const PString cut(name);  // at 255 characters, as stored
  const std::string_view wanted = cut.view();
  VarRef result;
  bool found = false;
  // Each name is compared where it lies; only the entry that matches is copied out.
  VarRegistry.ForEachItem([&](const uint8_t* item) {
    const uint8_t* data = ItemData(item);
    if (ItemSize(item) == 0 || data[0] != wanted.size() ||
        std::memcmp(data + 1, wanted.data(), wanted.size()) != 0)
      return;
    RegistryEntry entry;
    std::memcpy(&entry, data, std::min<size_t>(ItemSize(item), sizeof entry));
    result = {entry.Addr, entry.Size};
    found = true;
  });
  if (!found && StrictAddrL) FatalStop("Internal Error - bad address in AddrL\n\r");
  return result;
}

uint8_t* AddrL(std::string_view name) {
  return LookupVar(name).addr;
}

}  // namespace mv
