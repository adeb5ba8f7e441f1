#include "runtime/lists.h"

#include <cstring>

#include "machine/machine.h"

namespace mv {

namespace {

constexpr size_t kMaxStringLength = 255;

template <typename T>
T* take_node() {
  return static_cast<T*>(machine().heap.get(sizeof(T)));
}

uint8_t* take_item(uint16_t size) {
  auto* item = static_cast<uint8_t*>(machine().heap.get(size_t{size} + 2));
  item[0] = uint8_t(size);
  item[1] = uint8_t(size >> 8);
  return item;
}

}  // namespace

// Nothing to set up: a list is ready once its Init has run.
void ListsInit() {}

uint16_t ItemSize(const uint8_t* item) {
  return uint16_t(item[0] | (item[1] << 8));
}

void SizedList::Add(const void* data, uint16_t size) {
  uint8_t* item = take_item(size);
  if (size) std::memcpy(ItemData(item), data, size);
  auto* node = take_node<SizedNode>();
  node->Next = nullptr;
  node->Item = item;
  if (!Head) {
    Head = node;
    return;
  }
  SizedNode* last = Head;
  while (last->Next) last = last->Next;
  last->Next = node;
}

void SizedList::AddString(std::string_view s) {
  if (s.size() > kMaxStringLength) s = s.substr(0, kMaxStringLength);
  Add(s.data(), uint16_t(s.size()));
}

uint16_t SizedList::Count() const {
  uint16_t count = 0;
  for (const SizedNode* node = Head; node; node = node->Next) ++count;
  return count;
}

uint8_t* SizedList::ItemAt(uint16_t index) const {
  if (index == 0) return nullptr;
  const SizedNode* node = Head;
  for (uint16_t k = 1; node && k < index; ++k) node = node->Next;
  return node ? node->Item : nullptr;
}

void SizedList::GetItem(void* buffer, uint16_t index) const {
  const uint8_t* item = ItemAt(index);
  if (item && ItemSize(item)) std::memcpy(buffer, ItemData(item), ItemSize(item));
}

void SizedList::Done() {
  Heap& heap = machine().heap;
  for (SizedNode* node = Head; node; node = node->Next)
    heap.release(node->Item, size_t{ItemSize(node->Item)} + 2);
  for (SizedNode* node = Head; node;) {
    SizedNode* next = node->Next;
    heap.release(node, sizeof(SizedNode));
    node = next;
  }
  Head = nullptr;
}

void SizedList::CopyItem(const uint8_t* source, uint8_t*& target) const {
  uint16_t size = ItemSize(source);
  target = take_item(size);
  if (size) std::memcpy(ItemData(target), ItemData(source), size);
}

bool SizedList::ItemsEqual(const uint8_t* a, const uint8_t* b) const {
  uint16_t size = ItemSize(a);
  if (size != ItemSize(b)) return false;
  for (uint16_t i = 0; i < size; ++i)
    if (ItemData(a)[i] != ItemData(b)[i]) return false;
  return true;
}

bool NameList::ItemsEqual(const uint8_t* a, const uint8_t* b) const {
  uint16_t size = ItemSize(a);
  if (size != ItemSize(b)) return false;
  // Each item is read as a string whose length byte is the low byte of its size.
  const size_t length = size & 0xFF;
  auto as_string = [length](const uint8_t* item) {
    return std::string_view(reinterpret_cast<const char*>(ItemData(item)), length);
  };
  return LowerCase866(as_string(a)) == LowerCase866(as_string(b));
}

std::string LowerCase866(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    auto byte = uint8_t(c);
    if ((byte >= 0x41 && byte <= 0x5A) || (byte >= 0x80 && byte <= 0x8F))
      c = char(byte + 0x20);
    else if (byte >= 0x90 && byte <= 0x9F)
      c = char(byte + 0x50);
  }
  return out;
}

void Append(StrNode*& head, std::string_view s) {
  if (s.size() > kMaxStringLength) s = s.substr(0, kMaxStringLength);
  auto* copy = static_cast<uint8_t*>(machine().heap.get(s.size() + 1));
  copy[0] = uint8_t(s.size());
  if (!s.empty()) std::memcpy(copy + 1, s.data(), s.size());
  auto* node = take_node<StrNode>();
  node->Str = copy;
  node->Next = nullptr;
  if (!head) {
    head = node;
    return;
  }
  StrNode* last = head;
  while (last->Next) last = last->Next;
  last->Next = node;
}

uint16_t Count(const StrNode* head) {
  uint16_t count = 0;
  for (; head; head = head->Next) ++count;
  return count;
}

std::string GetString(const StrNode* head, uint16_t index) {
  if (!head) return {};
  const StrNode* node = head;
  for (uint16_t k = 1; node && k < index; ++k) node = node->Next;
  if (!node || !node->Str) return {};
  return std::string(reinterpret_cast<const char*>(node->Str + 1), node->Str[0]);
}

}  // namespace mv
