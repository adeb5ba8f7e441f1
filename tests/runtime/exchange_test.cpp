/*
 * Drives the text exchange of program variables, where a file holds pairs of lines, a name and
 * then its value. The fixture writes such a file, registers slices of one guarded byte array as
 * the variables and runs a start of the runtime that imports it. Comparing the whole array
 * afterwards catches a write to the wrong place as well as a wrong value. The line reader below
 * the import and the formatter used for export are tested directly.
 */
#include "runtime/exchange.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/catalogues.h"
#include "runtime/pascal_file.h"
#include "runtime_fixture.h"

namespace mv {
namespace {

using test::RuntimeTest;

class ExchangeTest : public RuntimeTest {
 protected:
  // Differs from the zero bytes a failed conversion leaves, so an untouched variable and a cleared
  // one can be told apart.
  static constexpr uint8_t kGuard = 0xAA;
  // Variables with guard bytes between them: R a Real48 at 2, I an integer at
  // 10, B a byte at 14, S a 20-byte table at 16.
  static constexpr size_t kR = 2, kI = 10, kB = 14, kS = 16;

  // Q is listed here but import() never registers it, and lower is listed in lower case; one
  // failure case depends on each.
  ExchangeTest() {
    memory.fill(kGuard);
    std::string records;
    for (const char* name : {"R", "I", "B", "S", "Q", "lower"}) records += var_record(name);
    write_file(module_dir / "MORVANEL.v", records);
  }

  // A start of the runtime that reads the catalogues and imports.
  int import(const std::string& exchange_bytes, const std::string& tail = "DIFF") {
    write_file(module_dir / "MORVANEL.dtf", exchange_bytes);
    set_params(tail);
    return run([&] {
      SetModuleName("MORVANEL");
      RegisterVar(&memory[kR], 6, "R");
      RegisterVar(&memory[kI], 2, "I");
      RegisterVar(&memory[kB], 1, "B");
      RegisterVar(&memory[kS], 20, "S");
      // Shares R's six bytes, so an import that reached lower would overwrite guards which its
      // case expects to find intact.
      RegisterVar(&memory[kR], 6, "lower");
      ReadCatalogues();
      ImportDiff();
    });
  }

  // The memory as it should be: guards everywhere but the given bytes.
  std::array<uint8_t, 40> expect(
      std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> at) {
    std::array<uint8_t, 40> want;
    want.fill(kGuard);
    for (const auto& [offset, bytes] : at) std::memcpy(&want[offset], bytes.data(), bytes.size());
    return want;
  }

  std::array<uint8_t, 40> memory{};
};

// Real48 puts the exponent first and the sign and top fraction bits last: 83h - 81h gives 2^2, and
// 20h of 80h gives the fraction 0.25, so the value is 1.25 * 4 = 5.
const std::vector<uint8_t> kFive = {0x83, 0, 0, 0, 0, 0x20};
const std::vector<uint8_t> kZero6 = {0, 0, 0, 0, 0, 0};

// A return ends a line and takes a line feed directly after it along; a line feed elsewhere is an
// ordinary character, so "A\n\rB" reads as "A\n" and "B". Ctrl-Z ends the text wherever it stands.
// A line keeps 255 characters and the rest up to its end is dropped: of 300 L's 45 are lost, and
// the next line is still "X".
TEST_F(ExchangeTest, TextLinesFollowTheLineRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string long_line(300, 'L');
  const Case cases[] = {
      {"", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB", {"A", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\n\rB", {"A\n", "B"}},
      {"A\r\n\r\n", {"A", ""}},
      {"A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"\x1A"
       "A",
       {}},
      {"AB\x1A"
       "CD",
       {"AB"}},
      {long_line + "\r\nX", {std::string(255, 'L'), "X"}},
      // Across the 128-byte buffer: the line feed after a return at its edge.
      {std::string(127, 'a') + "\r\nb", {std::string(127, 'a'), "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 20)));
    write_file(work_dir / "lines.txt", c.bytes);
    TextFile file;
    file.Assign("LINES.TXT");
    ASSERT_EQ(file.Reset(), 0);
    std::vector<std::string> lines;
    // Eof returns an error code and reports the end through its argument, so the loop stops on
    // either one.
    for (bool at_end = false; file.Eof(at_end) == 0 && !at_end;) {
      std::string line;
      ASSERT_EQ(file.ReadLine(line), 0);
      lines.push_back(line);
      // Bounds the loop should the end never be reported; the longest case has three lines.
      ASSERT_LT(lines.size(), 10u);
    }
    EXPECT_EQ(lines, c.lines);
    // Starts non-empty so that the check below proves ReadLine cleared it.
    std::string past_end = "x";
    EXPECT_EQ(file.ReadLine(past_end), 0);
    EXPECT_EQ(past_end, "") << "a line read at the end is empty";
    EXPECT_EQ(file.Close(), 0);
  }
}

TEST_F(ExchangeTest, ImportedValuesLandInTheirVariablesOnly) {
  struct Case {
    const char* what;
    std::string bytes;
    std::array<uint8_t, 40> memory;
  };
  // Rounding happens before the range check: -32768.4 becomes -32768, stored low byte first as 00
  // 80, and 254.5 becomes 255, the largest byte. -12.5 goes away from zero to -13, which is FFF3h.
  const Case cases[] = {
      {"real", "R\r\n5\r\n", expect({{kR, kFive}})},
      {"lower-case name, blanks around the value", "r\r\n 5.0000000000E+00  \r\n",
       expect({{kR, kFive}})},
      {"no final line end", "R\r\n5", expect({{kR, kFive}})},
      {"a later pair wins", "R\r\n1\r\nR\r\n5\r\n", expect({{kR, kFive}})},
      {"integer halves away from zero", "I\r\n12.5\r\n", expect({{kI, {13, 0}}})},
      {"negative integer", "I\r\n-12.5\r\n", expect({{kI, {0xF3, 0xFF}}})},
      {"integer limits", "I\r\n-32768.4\r\n", expect({{kI, {0x00, 0x80}}})},
      {"byte", "B\r\n254.5\r\n", expect({{kB, {255}}})},
      {"byte from an exponent", "B\r\n1.3E1\r\n", expect({{kB, {13}}})},
      {"empty file", "", expect({})},
      {"Ctrl-Z at a line start", "\x1AR\r\n5\r\n", expect({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memory.fill(kGuard);
    printed.clear();
    EXPECT_EQ(import(c.bytes), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(memory, c.memory);
    EXPECT_TRUE(DiffActive);
  }
}

// The first bad pair ends the import, while pairs before it keep their effect. A value that fails
// to convert leaves its variable zeroed, but an unknown name or the 20-byte table leaves memory
// alone. 32767.5 fails because it rounds to 32768, one past the integer limit.
TEST_F(ExchangeTest, FailedImportsStopWithTheirMessage) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
    std::array<uint8_t, 40> memory;
  };
  const Case cases[] = {
      {"leading blank", " R\r\n5\r\n", "Cannot found variable  R in program!\n\r", expect({})},
      {"blank line after the last pair", "R\r\n5\r\n\r\n", "Cannot found variable  in program!\n\r",
       expect({{kR, kFive}})},
      {"line feeds only", "R\n5\n", "Cannot found variable R\n5 in program!\n\r", expect({})},
      {"a lower-case record name is never importable", "lower\r\n5\r\n",
       "Cannot found variable LOWER in program!\n\r", expect({})},
      {"listed but not registered", "Q\r\n5\r\n", "Internal Error - bad address in AddrL\n\r",
       expect({})},
      {"missing value line, after the pairs before it", "R\r\n5\r\nI\r\n",
       "Error by converting variable I!", expect({{kR, kFive}, {kI, {0, 0}}})},
      {"not a number", "R\r\n5x\r\n", "Error by converting variable R!", expect({{kR, kZero6}})},
      {"too large", "R\r\n1E39\r\n", "Error by converting variable R!", expect({{kR, kZero6}})},
      {"integer out of range", "I\r\n32767.5\r\n", "Error by converting variable I!",
       expect({{kI, {0, 0}}})},
      {"byte out of range", "B\r\n-1\r\n", "Error by converting variable B!", expect({{kB, {0}}})},
      {"a table is not exchanged", "S\r\n5\r\n", "Error by converting variable S!", expect({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memory.fill(kGuard);
    printed.clear();
    // The stop is reported by its message alone; the exit code stays 0.
    EXPECT_EQ(import(c.bytes), 0);
    EXPECT_EQ(printed, c.message);
    EXPECT_EQ(memory, c.memory);
  }
}

TEST_F(ExchangeTest, WithoutDiffNothingIsRead) {
  EXPECT_EQ(import("R\r\n5\r\n", "1 LOAD"), 0);
  EXPECT_FALSE(DiffActive);
  EXPECT_EQ(memory, expect({}));
}

// Shows too that the parameter is recognised in lower case and behind a slash. No variables are
// registered, as no pair is there to need one.
TEST_F(ExchangeTest, AMissingExchangeFileImportsNothingQuietly) {
  set_params("/diff");
  EXPECT_EQ(run([&] {
              SetModuleName("MORVANEL");
              ReadCatalogues();
              ImportDiff();
            }),
            0);
  EXPECT_TRUE(DiffActive);
  EXPECT_EQ(printed, "");
}

// The size alone selects the format: six bytes are a Real48, two a signed integer (FFF3h is -13)
// and one an unsigned byte (FFh is 255). Other sizes give false. A positive number has a blank
// where the minus sign would stand.
TEST_F(ExchangeTest, ExportTextOfEachVariableSize) {
  std::array<uint8_t, 8> bytes = {0x83, 0, 0, 0, 0, 0x20, 0, 0};
  std::string text;
  ASSERT_TRUE(ExportValueText({bytes.data(), 6}, text));
  EXPECT_EQ(text, " 5.0000000000E+00");
  bytes = {0xF3, 0xFF};
  ASSERT_TRUE(ExportValueText({bytes.data(), 2}, text));
  EXPECT_EQ(text, "-1.3000000000E+01");
  bytes = {0xFF};
  ASSERT_TRUE(ExportValueText({bytes.data(), 1}, text));
  EXPECT_EQ(text, " 2.5500000000E+02");
  EXPECT_FALSE(ExportValueText({bytes.data(), 256}, text));
  EXPECT_FALSE(ExportValueText({bytes.data(), 20}, text));
}

}  // namespace
}  // namespace mv
