#include "host/zero_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define MV_ZERO_PAGES_MAPPED 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace mv {

namespace {

#ifdef MV_ZERO_PAGES_MAPPED
size_t PageSize() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}
#endif

}  // namespace

void PopulateForWriting(void* data, size_t length) {
#if defined(MV_ZERO_PAGES_MAPPED) && defined(MADV_POPULATE_WRITE)
  if (length == 0) return;
  const uintptr_t page = PageSize();
  const uintptr_t first = reinterpret_cast<uintptr_t>(data) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(data) + length;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)length;
#endif
}

ZeroPages::ZeroPages(size_t size) : data_(nullptr), size_(size), mapped_(false) {
#ifdef MV_ZERO_PAGES_MAPPED
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) {
    data_ = p;
    mapped_ = true;
    return;
  }
#endif
  data_ = std::calloc(1, size);
  if (!data_) throw std::bad_alloc();
}

ZeroPages::~ZeroPages() {
#ifdef MV_ZERO_PAGES_MAPPED
  if (mapped_) {
    munmap(data_, size_);
    return;
  }
#endif
  std::free(data_);
}

void ZeroPages::populate(size_t offset, size_t length) {
#if defined(MV_ZERO_PAGES_MAPPED) && defined(MADV_POPULATE_WRITE)
  if (!mapped_ || offset >= size_) return;
  const size_t page = PageSize();
  const size_t first = offset / page * page;
  const size_t last = std::min(size_, offset + length);
  // An older kernel refuses the advice; the pages then come one fault at a time.
  madvise(static_cast<char*>(data_) + first, last - first, MADV_POPULATE_WRITE);
#else
  (void)offset;
  (void)length;
#endif
}

void ZeroPages::clear() {
#ifdef MV_ZERO_PAGES_MAPPED
  if (mapped_) {
    // Which pages are in memory only chooses the cheaper way: either way every
    // page reads as zero afterwards (a page the host swapped out included).
    const size_t pages = (size_ + PageSize() - 1) / PageSize();
    std::vector<unsigned char> resident(pages);
    size_t in_memory = 0;
    if (mincore(data_, size_, resident.data()) == 0) {
      for (unsigned char r : resident) in_memory += r & 1;
    } else {
      in_memory = pages;
    }
    // Writing zeros over pages in use keeps them; giving them back would only
    // have them taken again, one fault each, when the run draws there.
    if (in_memory * 4 <= pages && madvise(data_, size_, MADV_DONTNEED) == 0) return;
  }
#endif
  std::memset(data_, 0, size_);
}

}  // namespace mv
