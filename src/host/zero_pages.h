#pragma once
// Memory that reads as zeros and costs nothing until it is written: the host
// gives its pages one by one as they are first touched, so a large adapter
// memory of which a run uses a part takes only that part.
#include <cstddef>

namespace mv {

// Takes the host pages under [data, data + length) of the program's own
// memory now, for a range about to be written: one call costs less than a
// fault for each page. Contents stay as they are; where the host cannot,
// the pages come one fault at a time, as they would without the call.
void PopulateForWriting(void* data, size_t length);

class ZeroPages {
 public:
  explicit ZeroPages(size_t size);
  ~ZeroPages();
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }

  // All zeros again. Pages the run has hardly touched are handed back to the
  // host rather than written, so clearing memory nobody used stays free.
  void clear();

  // Takes the pages of [offset, offset + length) now, for a range about to be
  // written: one call for them all costs less than a fault for each. Their
  // contents stay as they are.
  void populate(size_t offset, size_t length);

 private:
  void* data_;
  size_t size_;
  bool mapped_;  // from the host's zero-fill mapping, else from the C heap
};

}  // namespace mv
