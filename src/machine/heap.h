#pragma once
// The program's heap: sized blocks taken from a fixed budget, as a 640 KiB
// DOS machine left it. Every block is released with the size it was taken
// with; exhaustion is run-time error 203.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace mv {

class Heap {
 public:
  static constexpr size_t kDefaultBudget = 560 * 1024;
  // The DOS heap hands out blocks in 8-byte units.
  static constexpr size_t kGranule = 8;

  explicit Heap(size_t budget = kDefaultBudget) : budget_(budget) {}
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // GetMem: run-time error 203 when the budget cannot hold the block. Its
  // bytes are 0.
  void* get(size_t size);
  // The same for a block its caller writes whole before anything reads it
  // (a saved image): its bytes are left as they come.
  void* get_for_overwrite(size_t size);
  // FreeMem: run-time error 204 when the block is unknown or the size differs.
  void release(void* block, size_t size);

  size_t in_use() const { return in_use_; }
  size_t budget() const { return budget_; }
  void set_budget(size_t bytes) { budget_ = bytes; }
  // MaxAvail: the largest block that could be taken now.
  size_t max_avail() const { return budget_ > in_use_ ? budget_ - in_use_ : 0; }
  size_t blocks() const { return blocks_.size(); }

  static size_t rounded(size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

 private:
  void* take(size_t size, bool zeroed);

  size_t budget_;
  size_t in_use_ = 0;
  std::unordered_map<void*, size_t> blocks_;
};

}  // namespace mv
