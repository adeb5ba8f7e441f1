/*
 * Checks the runtime's lists, whose items live on the emulated machine's heap. SizedList stores
 * blocks of bytes behind a size word and numbers them from 1; NameList is filled in the same way
 * but compares items as code page 866 text without case. A separate linked list of strings is
 * tested at the end. Heap counts taken before and after show whether blocks are taken and given
 * back at their exact sizes.
 */
#include "runtime/lists.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "machine/machine.h"

namespace mv {
namespace {

class ListsTest : public ::testing::Test {
 protected:
  static std::string Item(const uint8_t* item) {
    // The two extra bytes are the size word in front of the data.
    return std::string(reinterpret_cast<const char*>(item), ItemSize(item) + 2u);
  }
  Machine machine_;
  // Declared after machine_, which it refers to, so it is built later and destroyed first.
  CurrentMachine current_{machine_};
};

TEST_F(ListsTest, NewListIsEmptyAndLeavesTheBuffer) {
  SizedList list;
  list.Init();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemAt(1), nullptr);
  std::array<char, 4> buffer = {'k', 'e', 'e', 'p'};
  list.GetItem(buffer.data(), 1);
  EXPECT_EQ(std::string(buffer.data(), 4), "keep");
}

TEST_F(ListsTest, ItemsComeBackInOrderAndBadIndicesChangeNothing) {
  SizedList list;
  list.Init();
  const uint32_t values[] = {0x11111111, 0x22222222, 0x33333333};
  for (uint32_t v : values) list.Add(&v, sizeof v);
  EXPECT_EQ(list.Count(), 3);
  for (uint16_t index = 1; index <= 3; ++index) {
    uint32_t got = 0;
    list.GetItem(&got, index);
    EXPECT_EQ(got, values[index - 1]);
  }
  // The two indices just outside the valid range 1 to 3; the mark in got shows that nothing was
  // copied.
  for (uint16_t index : {0, 4}) {
    uint32_t got = 0xDEADBEEF;
    list.GetItem(&got, index);
    EXPECT_EQ(got, 0xDEADBEEF) << index;
    EXPECT_EQ(list.ItemAt(index), nullptr);
  }
  list.Done();
}

TEST_F(ListsTest, ItemLayoutIsSizeWordThenBytes) {
  SizedList list;
  list.Init();
  list.AddString("abc");
  list.AddString("");
  list.AddString(std::string(300, 'x'));
  // The literal is split because "\x00abc" would read a, b and c as further hex digits. The length
  // 5 is given because the zero byte would otherwise end the string.
  EXPECT_EQ(Item(list.ItemAt(1)), std::string("\x03\x00"
                                              "abc",
                                              5));
  EXPECT_EQ(Item(list.ItemAt(2)), std::string("\x00\x00", 2));
  EXPECT_EQ(ItemSize(list.ItemAt(3)), 255) << "a string holds at most 255 characters";
  list.Done();
}

TEST_F(ListsTest, DoneReturnsEveryByte) {
  const size_t before = machine_.heap.in_use();
  SizedList list;
  list.Init();
  // Lengths 0 to 19, so an empty item and several block sizes are all returned.
  for (int i = 0; i < 20; ++i) list.AddString(std::string(size_t(i), 'n'));
  EXPECT_GT(machine_.heap.in_use(), before);
  list.Done();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(machine_.heap.in_use(), before);
  EXPECT_EQ(machine_.heap.blocks(), 0u);
}

TEST_F(ListsTest, CopyItemIsAnIndependentEqualCopy) {
  SizedList list;
  list.Init();
  list.AddString("pond");
  uint8_t* copy = nullptr;
  list.CopyItem(list.ItemAt(1), copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, list.ItemAt(1));
  EXPECT_TRUE(list.ItemsEqual(copy, list.ItemAt(1)));
  ItemData(copy)[0] = 'P';
  EXPECT_FALSE(list.ItemsEqual(copy, list.ItemAt(1)));
  // The copy belongs to the caller, and Done does not release it. The heap wants the size back:
  // two bytes of size word and four characters.
  machine_.heap.release(copy, 2 + 4);
  list.Done();
}

TEST_F(ListsTest, NameListComparesCodePage866WithoutCase) {
  SizedList sized;
  NameList names;
  sized.Init();
  names.Init();
  struct Case {
    std::string a, b;
    bool names_equal, sized_equal;
  };
  // Letters 80h to 8Fh fold by adding 20h and 90h to 9Fh by adding 50h, so 9Fh matches EFh.
  const Case cases[] = {
      {"\x80"
       "bc",
       "\xA0"
       "BC",
       true, false},                          // Cyrillic А / а, Latin b / B
      {"\x90\x9F", "\xE0\xEF", true, false},  // Р, Я / р, я
      {"\x8F", "\xAF", true, false},          // П / п
      {"\xF0", "\xF1", false, false},         // Ё / ё are not folded
      {"abc", "abcd", false, false},
      {"", "", true, true},
      {"same", "same", true, true},
      {"@[", "`{", false, false},  // the neighbours of A-Z are not letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    names.AddString(c.a);
    names.AddString(c.b);
    sized.AddString(c.a);
    sized.AddString(c.b);
    // Both lists receive the same strings, so one count serves for the pair just added to either.
    const uint16_t last = names.Count();
    EXPECT_EQ(names.ItemsEqual(names.ItemAt(last - 1), names.ItemAt(last)), c.names_equal);
    EXPECT_EQ(sized.ItemsEqual(sized.ItemAt(last - 1), sized.ItemAt(last)), c.sized_equal);
  }
  names.Done();
  sized.Done();
}

TEST_F(ListsTest, NameListComparesOnlyTheLowByteOfTheSizeAsLength) {
  NameList names;
  names.Init();
  // The size 102h has the low byte 2, so only "aa" is compared, and the B at the third place goes
  // unnoticed.
  std::string a(0x102, 'a');
  std::string b = a;
  b[2] = 'B';  // beyond the two characters a string of length 02h holds
  names.Add(a.data(), uint16_t(a.size()));
  names.Add(b.data(), uint16_t(b.size()));
  EXPECT_TRUE(names.ItemsEqual(names.ItemAt(1), names.ItemAt(2)));
  names.Done();
}

TEST_F(ListsTest, LowerCase866) {
  EXPECT_EQ(LowerCase866("AZaz09"), "azaz09");
  EXPECT_EQ(LowerCase866("\x80\x8F\x90\x9F\xF0\xA0\xE0\x7F\xFF"),
            "\xA0\xAF\xE0\xEF\xF0\xA0\xE0\x7F\xFF");
}

// An empty string is stored as a node of its own. Reading item 2 therefore gives the same "" as
// reading item 4 past the end, and only Count tells the two apart.
TEST_F(ListsTest, StrListAppendsCountsAndReads) {
  StrNode* head = nullptr;
  EXPECT_EQ(Count(head), 0);
  EXPECT_EQ(GetString(head, 1), "");
  const size_t before = machine_.heap.in_use();
  Append(head, "SBR");
  EXPECT_EQ(GetString(head, 1), "SBR");
  // One node and one copy of exactly length + 1 bytes.
  EXPECT_EQ(machine_.heap.blocks(), 2u);
  EXPECT_EQ(machine_.heap.in_use() - before, Heap::rounded(sizeof(StrNode)) + Heap::rounded(4));
  Append(head, "");
  Append(head, "CH");
  EXPECT_EQ(Count(head), 3);
  EXPECT_EQ(GetString(head, 0), "SBR") << "index 0 stays on the first node";
  EXPECT_EQ(GetString(head, 2), "");
  EXPECT_EQ(GetString(head, 3), "CH");
  EXPECT_EQ(GetString(head, 4), "");
}

}  // namespace
}  // namespace mv
