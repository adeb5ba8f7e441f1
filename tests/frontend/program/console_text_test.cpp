#include "frontend/program/console_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace mv {
namespace {

TEST(Cp866, LettersAndBoxDrawingMapToUnicodeAndBack) {
  struct Case {
    uint8_t cp866;
    char32_t unicode;
  };
  const Case cases[] = {{0x41, U'A'}, {0x80, U'А'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'},
                        {0xB0, U'░'}, {0xC4, U'─'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'р'},
                        {0xEF, U'я'}, {0xF0, U'Ё'}, {0xF1, U'ё'}, {0xFC, U'№'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases) {
    EXPECT_EQ(Cp866ToUnicode(c.cp866), c.unicode) << int(c.cp866);
    EXPECT_EQ(UnicodeToCp866(c.unicode), c.cp866) << int(c.cp866);
  }
  // Control codes show as symbols, but a symbol is no way to type one.
  EXPECT_EQ(Cp866ToUnicode(0x01), U'☺');
  EXPECT_EQ(Cp866ToUnicode(0x7F), U'⌂');
  EXPECT_EQ(UnicodeToCp866(U'☺'), std::nullopt);
  for (int c = 0x80; c <= 0xFF; ++c) EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(uint8_t(c))), c) << c;
  EXPECT_EQ(UnicodeToCp866(U'€'), std::nullopt);
}

TEST(Utf8, DecodesWhatItEncodesAndRefusesMalformedSequences) {
  for (char32_t cp : {U'a', U'\u00E9', U'Ж', U'\u20AC', U'\U0001F41F'}) {
    std::string text;
    AppendUtf8(text, cp);
    std::string_view rest = text;
    EXPECT_EQ(TakeUtf8(rest), cp);
    EXPECT_TRUE(rest.empty());
  }
  for (std::string_view bad : {"\x80", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF8\x88"}) {
    std::string_view rest = bad;
    EXPECT_EQ(TakeUtf8(rest), std::nullopt);
    EXPECT_EQ(rest.size(), bad.size());
  }
}

TEST(ConsoleText, CopiesLinesAsUtf8DroppingWhatShowsNothing) {
  std::FILE* sink = std::tmpfile();
  ASSERT_TRUE(sink);
  const auto written = [&] {
    std::fflush(sink);
    std::string text(size_t(std::ftell(sink)), '\0');
    std::rewind(sink);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), sink), text.size());
    return text;
  };
  {
    ConsoleText console(sink);
    for (uint8_t c : std::string_view("\x8E\xE8\xA8\xA1\xAA\xA0\x07 1\r\n")) console.put(c);
    EXPECT_EQ(written(), "Ошибка 1\n");  // flushed at the line's end
    for (uint8_t c : std::string_view("ab\x08\tc")) console.put(c);
    EXPECT_EQ(written(), "Ошибка 1\n");
  }
  EXPECT_EQ(written(), "Ошибка 1\nab\tc");  // and at the end
  std::fclose(sink);
}

}  // namespace
}  // namespace mv
