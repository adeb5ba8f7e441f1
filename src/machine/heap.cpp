/*
 * Blocks come from calloc or malloc, are charged to the budget in rounded units and recorded with
 * the size asked for, which release() checks before freeing them.
 */
#include "machine/heap.h"

#include <cstdlib>

#include "machine/termination.h"

namespace mv {

Heap::~Heap() {
  for (auto& [block, size] : blocks_) std::free(block);
}

void* Heap::get(size_t size) {
  return take(size, true);
}

void* Heap::get_for_overwrite(size_t size) {
  return take(size, false);
}

void* Heap::take(size_t size, bool zeroed) {
  // Size 0 is charged 8 bytes and 13 is charged 16; release() must round alike.
  size_t need = rounded(size == 0 ? 1 : size);
  if (need > max_avail()) throw RunError(203);
  void* block = zeroed ? std::calloc(1, need) : std::malloc(need);
  if (!block) throw RunError(203);
  blocks_[block] = size;
  in_use_ += need;
  return block;
}

void Heap::release(void* block, size_t size) {
  if (!block) return;
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second != size) throw RunError(204);
  in_use_ -= rounded(size == 0 ? 1 : size);
  blocks_.erase(it);
  std::free(block);
}

}  // namespace mv
