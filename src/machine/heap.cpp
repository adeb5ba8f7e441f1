#include "machine/heap.h"

#include <cstdlib>

#include "machine/termination.h"

namespace mv {

Heap::~Heap() {
  for (auto& [block, size] : blocks_) std::free(block);
}

void* Heap::get(size_t size) {
  size_t need = rounded(size == 0 ? 1 : size);
  if (need > max_avail()) throw RunError(203);
  void* block = std::calloc(1, need);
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
