// morvanel-host: what a lesson host does with the module's files, for
// integrators and tests. File names are taken as the module takes them
// (matched without regard to letter case); the files are read and written
// through the module's own runtime, so they follow its rules exactly.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/program/console_text.h"
#include "lesson/registration.h"
#include "lesson/state.h"
#include "machine/machine.h"
#include "runtime/catalogues.h"
#include "runtime/pascal_file.h"
#include "runtime/real48.h"
#include "stand_ins/crt.h"

namespace {

using namespace mv;

constexpr const char* kUsage =
    "usage: morvanel-host COMMAND ...\n"
    "  vars write FILE ENTRY...    write a variables file; an ENTRY is NAME (exported:\n"
    "                              flags 1 1) or NAME:FLAG1:FLAG2 (bytes 0-255)\n"
    "  vars list FILE              one line per record: NAME FLAG1 FLAG2\n"
    "  dtf write FILE [NAME VALUE]...  write an exchange file, each line as given\n"
    "  dtf read FILE               one line per pair as the module reads them: NAME TAB VALUE\n"
    "  snapshot FILE               the state block's variables in a snapshot file, as JSON\n"
    "  real48 TEXT                 the import's conversion of TEXT: the six bytes as hex,\n"
    "                              a space, and the value's 17-character export text\n"
    "Names and values are code-page-866 bytes, passed and printed unchanged\n"
    "(the JSON of a snapshot holds its strings as UTF-8).\n";

int Fail(const std::string& message) {
  std::cerr << "morvanel-host: " << message << "\n";
  return 1;
}

std::string IoMessage(const std::string& file, int result) {
  return file + ": I/O error " + std::to_string(result);
}

bool ParseByte(std::string_view text, uint8_t& out) {
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + unsigned(c - '0');
  }
  if (value > 255) return false;
  out = uint8_t(value);
  return true;
}

int VarsWrite(const std::string& file, const std::vector<std::string>& entries) {
  std::vector<std::array<uint8_t, kVarRecordSize>> records;
  for (const std::string& entry : entries) {
    std::array<uint8_t, kVarRecordSize> record{};
    std::string name = entry;
    uint8_t flag1 = 1, flag2 = 1;
    if (size_t colon = entry.find(':'); colon != std::string::npos) {
      name = entry.substr(0, colon);
      std::string_view flags = std::string_view(entry).substr(colon + 1);
      size_t second = flags.find(':');
      if (second == std::string_view::npos || !ParseByte(flags.substr(0, second), flag1) ||
          !ParseByte(flags.substr(second + 1), flag2))
        return Fail("bad entry '" + entry + "': NAME or NAME:FLAG1:FLAG2 with flags 0-255");
    }
    if (name.size() > kVarRecordNameField - 1)
      return Fail("name '" + name + "' is longer than " + std::to_string(kVarRecordNameField - 1) +
                  " characters");
    record[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    record[kExportFlag1Offset] = flag1;
    record[kExportFlag2Offset] = flag2;
    records.push_back(record);
  }
  TypedFile out(kVarRecordSize);
  out.Assign(file);
  if (int result = out.Rewrite()) return Fail(IoMessage(file, result));
  for (const auto& record : records)
    if (int result = out.Write(record.data())) return Fail(IoMessage(file, result));
  if (int result = out.Close()) return Fail(IoMessage(file, result));
  return 0;
}

int VarsList(const std::string& file) {
  TypedFile in(kVarRecordSize);
  in.Assign(file);
  if (int result = in.Reset(OpenMode::kRead)) return Fail(IoMessage(file, result));
  for (;;) {
    bool at_end = false;
    if (int result = in.Eof(at_end)) return Fail(IoMessage(file, result));
    if (at_end) break;
    std::array<uint8_t, kVarRecordSize> record{};
    if (int result = in.Read(record.data())) {
      if (result == ioerr::kDiskReadError)
        return Fail(file + ": ends in a partial record (not a whole number of " +
                    std::to_string(kVarRecordSize) + "-byte records)");
      return Fail(IoMessage(file, result));
    }
    std::cout << RecordName(record.data()) << ' ' << int(record[kExportFlag1Offset]) << ' '
              << int(record[kExportFlag2Offset]) << '\n';
  }
  in.Close();
  return 0;
}

int DtfWrite(const std::string& file, const std::vector<std::string>& lines) {
  if (lines.size() % 2 != 0) return Fail("dtf write takes NAME VALUE pairs");
  TextFile out;
  out.Assign(file);
  if (int result = out.Rewrite()) return Fail(IoMessage(file, result));
  for (const std::string& line : lines)
    if (int result = out.WriteLine(line)) return Fail(IoMessage(file, result));
  if (int result = out.Close()) return Fail(IoMessage(file, result));
  return 0;
}

int DtfRead(const std::string& file) {
  TextFile in;
  in.Assign(file);
  if (int result = in.Reset()) return Fail(IoMessage(file, result));
  for (;;) {
    bool at_end = false;
    if (int result = in.Eof(at_end)) return Fail(IoMessage(file, result));
    if (at_end) break;
    std::string name, value;
    if (int result = in.ReadLine(name)) return Fail(IoMessage(file, result));
    if (int result = in.ReadLine(value)) return Fail(IoMessage(file, result));
    std::cout << name << '\t' << value << '\n';
  }
  return 0;
}

void AppendJsonString(std::string& out, const PString& s) {
  out += '"';
  for (char c : s.view()) {
    const char32_t code = Cp866ToUnicode(uint8_t(c));
    if (code == U'"' || code == U'\\') {
      out += '\\';
      out += char(code);
    } else if (code < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code));
      out += escape;
    } else {
      AppendUtf8(out, code);
    }
  }
  out += '"';
}

int16_t Int16At(const uint8_t* p) {
  return int16_t(p[0] | (p[1] << 8));
}

// Every named variable of the block in block order: the registered ones and
// the two panel words, which travel in the snapshot without being registered.
std::vector<lesson::RegisteredVar> BlockVariables() {
  std::vector<lesson::RegisteredVar> vars;
  for (const lesson::RegisteredVar& var : lesson::kRegisteredVars)
    if (var.offset + var.size <= lesson::kSnapshotSize) vars.push_back(var);
  vars.push_back({"PanelX", uint16_t(offsetof(lesson::StateBlock, PanelX)), 2});
  vars.push_back({"PanelY", uint16_t(offsetof(lesson::StateBlock, PanelY)), 2});
  std::sort(vars.begin(), vars.end(),
            [](const auto& a, const auto& b) { return a.offset < b.offset; });
  return vars;
}

int Snapshot(const std::string& file) {
  TypedFile in(uint16_t(lesson::kSnapshotSize));
  in.Assign(file);
  if (int result = in.Reset(OpenMode::kRead)) return Fail(IoMessage(file, result));
  std::vector<uint8_t> block(lesson::kSnapshotSize);
  if (int result = in.Read(block.data())) {
    if (result == ioerr::kDiskReadError)
      return Fail(file + ": shorter than the " + std::to_string(lesson::kSnapshotSize) +
                  "-byte state block");
    return Fail(IoMessage(file, result));
  }
  std::string json = "{\n";
  bool first = true;
  for (const lesson::RegisteredVar& var : BlockVariables()) {
    const uint8_t* at = block.data() + var.offset;
    json += first ? "  \"" : ",\n  \"";
    first = false;
    json += var.name;
    json += "\": ";
    switch (var.size) {
      case 1:
        json += std::to_string(at[0]);
        break;
      case 2:
        json += std::to_string(Int16At(at));
        break;
      case sizeof(lesson::IntTable):
        json += '[';
        for (int k = 0; k < 10; ++k) json += (k ? ", " : "") + std::to_string(Int16At(at + 2 * k));
        json += ']';
        break;
      case sizeof(PString):
      case sizeof(lesson::StrTable): {
        const int count = var.size / int(sizeof(PString));
        if (count > 1) json += '[';
        for (int k = 0; k < count; ++k) {
          PString s;
          std::copy(at + k * sizeof(PString), at + (k + 1) * sizeof(PString), s.bytes.begin());
          if (k) json += ", ";
          AppendJsonString(json, s);
        }
        if (count > 1) json += ']';
        break;
      }
      default:
        return Fail(std::string("no decoding for ") + var.name);
    }
  }
  json += "\n}\n";
  std::cout << json;
  return 0;
}

int Real48Command(const std::string& text) {
  Real48 r;
  const std::string value = StripTrailing(UpcaseStr(text));
  if (int position = ParseReal48(value, r))
    return Fail("cannot convert '" + text + "' (at character " + std::to_string(position) + ")");
  char hex[13];
  for (size_t i = 0; i < 6; ++i) std::snprintf(hex + 2 * i, 3, "%02X", r.bytes[i]);
  std::cout << hex << ' ' << Real48Text(r) << '\n';
  return 0;
}

int Main(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string& command = args[0];
  auto usage_error = [] {
    std::cerr << kUsage;
    return 2;
  };
  if (command == "real48") return args.size() == 2 ? Real48Command(args[1]) : usage_error();
  if (command == "snapshot") return args.size() == 2 ? Snapshot(args[1]) : usage_error();
  if (args.size() < 3) return usage_error();
  const std::string& action = args[1];
  const std::string& file = args[2];
  const std::vector<std::string> rest(args.begin() + 3, args.end());
  if (command == "vars" && action == "write") return VarsWrite(file, rest);
  if (command == "vars" && action == "list" && rest.empty()) return VarsList(file);
  if (command == "dtf" && action == "write") return DtfWrite(file, rest);
  if (command == "dtf" && action == "read" && rest.empty()) return DtfRead(file);
  return usage_error();
}

}  // namespace

int main(int argc, char** argv) {
  Machine machine;
  CurrentMachine current(machine);
  std::error_code ec;
  machine.dos.current_dir = std::filesystem::current_path(ec);
  return Main(std::vector<std::string>(argv + 1, argv + argc));
}
