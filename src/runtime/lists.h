#pragma once
// The runtime's two list kinds, kept on the program's heap. SizedList holds
// items of any size, each carrying its 16-bit byte count; NameList is a
// SizedList of names compared without regard to case. StrList is a bare chain
// of string copies. Lists are short (tens of entries): every walk starts at the head.
#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Start-up of the list module, in its place in the program's start-up order.
void ListsInit();

// An item: a 16-bit little-endian size, then that many bytes.
uint16_t ItemSize(const uint8_t* item);
inline const uint8_t* ItemData(const uint8_t* item) {
  return item + 2;
}
inline uint8_t* ItemData(uint8_t* item) {
  return item + 2;
}

struct SizedNode {
  SizedNode* Next;
  uint8_t* Item;
};

class SizedList {
 public:
  SizedList() = default;
  // Freeing is Done's work, not the destructor's: the heap may be gone by then.
  virtual ~SizedList() = default;
  SizedList(const SizedList&) = delete;
  SizedList& operator=(const SizedList&) = delete;

  void Init() { Head = nullptr; }
  void Add(const void* data, uint16_t size);
  void AddString(std::string_view s);
  uint16_t Count() const;
  // The item of the index-th node counting from 1, or null.
  uint8_t* ItemAt(uint16_t index) const;
  // Copies the item's data bytes; leaves the buffer alone when there is no such item.
  void GetItem(void* buffer, uint16_t index) const;
  // Calls visit with each item from the head on, in one walk.
  template <typename Visit>
  void ForEachItem(Visit visit) const {
    for (const SizedNode* node = Head; node; node = node->Next) visit(node->Item);
  }

  // Frees every item, then every node.
  virtual void Done();
  virtual void CopyItem(const uint8_t* source, uint8_t*& target) const;
  virtual bool ItemsEqual(const uint8_t* a, const uint8_t* b) const;

 protected:
  SizedNode* Head = nullptr;
};

class NameList : public SizedList {
 public:
  bool ItemsEqual(const uint8_t* a, const uint8_t* b) const override;
};

// Letters of code page 866 to lower case: A-Z, and Cyrillic capitals
// 80h-9Fh (Ё at F0h is left alone, as are all other bytes).
std::string LowerCase866(std::string_view s);

struct StrNode {
  uint8_t* Str;  // length byte, then the characters
  StrNode* Next;
};

void Append(StrNode*& head, std::string_view s);
uint16_t Count(const StrNode* head);
// Index 0 reads as 1; past the end, or on an empty list, the empty string.
std::string GetString(const StrNode* head, uint16_t index);

}  // namespace mv
