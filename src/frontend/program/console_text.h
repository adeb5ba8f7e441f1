#pragma once
// Text the module writes through the video BIOS, copied to standard error as
// UTF-8 so it can be read after the program has ended; and the code-page-866
// conversions the front-ends need for it and for key names and parameters.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

char32_t Cp866ToUnicode(uint8_t cp866_char);
// The code-page-866 byte that shows this character, if there is one.
std::optional<uint8_t> UnicodeToCp866(char32_t code_point);

void AppendUtf8(std::string& out, char32_t code_point);
// Decodes the UTF-8 sequence at the front of text and drops it from text.
// Returns nothing (and leaves text alone) for a malformed sequence.
std::optional<char32_t> TakeUtf8(std::string_view& text);

class ConsoleText {
 public:
  explicit ConsoleText(std::FILE* sink = stderr) : sink_(sink) {}
  ~ConsoleText() { flush(); }
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

  // One character as the BIOS got it. Carriage returns, bells, backspaces and
  // NULs are dropped: they move the cursor or beep, and show nothing.
  void put(uint8_t cp866_char);
  // Writes out a line not yet ended.
  void flush();

 private:
  std::FILE* sink_;
  std::string line_;
};

}  // namespace mv
