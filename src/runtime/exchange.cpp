#include "runtime/exchange.h"

#include <cstring>

#include "runtime/catalogues.h"
#include "runtime/host_link.h"
#include "runtime/pascal_file.h"
#include "runtime/real48.h"
#include "runtime/switches.h"
#include "stand_ins/crt.h"

namespace mv {

bool DiffActive = false;

namespace {

constexpr uint16_t kRealSize = 6;
constexpr uint16_t kIntegerSize = 2;
constexpr uint16_t kByteSize = 1;

// The last position of the name among the exchange names, from 1; 0 when absent.
// One walk of the list: a variables file of thousands of records must not
// cost a walk per record for every pair.
uint16_t last_exchange_index(const std::string& name) {
  uint16_t found = 0;
  uint16_t index = 0;
  for (const StrNode* node = ExchangeNames; node; node = node->Next) {
    ++index;
    if (!node->Str) continue;
    const std::string_view entry(reinterpret_cast<const char*>(node->Str + 1), node->Str[0]);
    if (entry == name) found = index;
  }
  return found;
}

// Rounded to the nearest whole number, halves away from zero (as round()
// does, without the maths library: see Real48ToDouble).
double RoundHalfAway(double x) {
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
  if (!(x > -kAllWhole && x < kAllWhole)) return x;
  double whole = double(int64_t(x));  // toward zero
  const double rest = x - whole;      // exact
  if (rest >= 0.5) whole += 1.0;
  if (rest <= -0.5) whole -= 1.0;
  return whole;
}

// A Real48 narrowed to a whole number within [low, high]; false outside.
bool whole_number(const Real48& r, long low, long high, long& value) {
  const double rounded = RoundHalfAway(Real48ToDouble(r));
  if (rounded < double(low) || rounded > double(high)) return false;
  value = long(rounded);
  return true;
}

}  // namespace

int ImportValue(const VarRef& var, std::string_view text) {
  if (var.size != kRealSize && var.size != kIntegerSize && var.size != kByteSize) return 1;
  Real48 r;
  int position = ParseReal48(text, r);
  if (var.size == kRealSize) {
    std::memcpy(var.addr, r.bytes.data(), kRealSize);
    return position;
  }
  const bool is_byte = var.size == kByteSize;
  long value = 0;
  if (position == 0 && !whole_number(r, is_byte ? 0 : -32768, is_byte ? 255 : 32767, value))
    position = int(text.size()) + 1;
  if (position != 0) value = 0;
  if (is_byte) {
    var.addr[0] = uint8_t(value);
  } else {
    const auto word = uint16_t(int16_t(value));
    var.addr[0] = uint8_t(word);
    var.addr[1] = uint8_t(word >> 8);
  }
  return position;
}

bool ExportValueText(const VarRef& var, std::string& text) {
  Real48 r;
  switch (var.size) {
    case kRealSize:
      std::memcpy(r.bytes.data(), var.addr, kRealSize);
      break;
    case kIntegerSize:
      r = Real48FromInteger(int16_t(var.addr[0] | (var.addr[1] << 8)));
      break;
    case kByteSize:
      r = Real48FromInteger(var.addr[0]);
      break;
    default:
      return false;
  }
  text = Real48Text(r);
  return true;
}

void ImportDiff() {
  DiffActive = false;
  if (!SwitchPresent("DIFF")) return;
  DiffActive = true;
  TextFile file;
  file.Assign(ModuleFileName(".dtf"), Links::kRefuse);
  if (file.Reset() != 0) return;
  for (;;) {
    bool at_end = false;
    CheckIo(file.Eof(at_end));
    if (at_end) break;
    std::string name_line;
    std::string value_line;
    CheckIo(file.ReadLine(name_line));
    CheckIo(file.ReadLine(value_line));
    const std::string name = StripTrailing(UpcaseStr(name_line));
    const std::string value = StripTrailing(UpcaseStr(value_line));
    const uint16_t index = last_exchange_index(name);
    if (index == 0) FatalStop("Cannot found variable " + name + " in program!\n\r");
    const VarRef var = LookupVar(GetString(ExchangeNames, index));
    if (ImportValue(var, value) != 0) FatalStop("Error by converting variable " + name + "!");
  }
  CheckIo(file.Close());
}

void ResetExchange() {
  DiffActive = false;
}

}  // namespace mv
