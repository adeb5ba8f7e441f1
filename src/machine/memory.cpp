#include "machine/memory.h"

#include <atomic>
#include <cstring>

#include "host/comm_area.h"

namespace mv {

void Memory::write16(uint32_t linear, uint16_t v) {
  uint8_t* p = at(linear);
  uint8_t* q = at(linear + 1);
  if (q == p + 1 && (reinterpret_cast<uintptr_t>(p) & 1) == 0) {
    // One store, so a host mapping the communication area never sees half a word.
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(p)).store(v, std::memory_order_release);
#else
    __atomic_store_n(reinterpret_cast<uint16_t*>(p), v, __ATOMIC_RELEASE);
#endif
  } else {
    *p = uint8_t(v);
    *q = uint8_t(v >> 8);
  }
}

static_assert(lowmem::kCommAreaSize == kCommAreaFileSize);

void Memory::attach_comm_area(uint8_t* external) {
  comm_ = external;
}

}  // namespace mv
