// The exchange-file import with a variables file, through the lesson's real
// registrations and runtime start, then the export at the ordinary end.
// Beyond not crashing: the run ends as the failure rules say (run-time error
// 100 exactly when the variables file ends in a partial record, else an
// ordinary end, a fatal message included); the import writes only inside
// variables the variables file names; the variables file is left as it was;
// the export writes whole pairs of a flagged, exchangeable name and a
// 17-character value; nothing is written outside the module's directory.
//
// Input: one byte of choices (bit 0 the save switch), the variables file as a
// part (16-bit length, then the bytes), then the exchange file.
#include "fuzz_support.h"
#include "lesson_start.h"

namespace {

using namespace mv;
using mv::fuzz::Bytes;
using mv::fuzz::Expect;
namespace fs = std::filesystem;

bool IsValueText(std::string_view v) {
  const auto digit = [&](size_t i) { return v[i] >= '0' && v[i] <= '9'; };
  if (v.size() != 17 || (v[0] != ' ' && v[0] != '-') || !digit(1) || v[2] != '.' || v[13] != 'E')
    return false;
  for (size_t i = 3; i < 13; ++i)
    if (!digit(i)) return false;
  return (v[14] == '+' || v[14] == '-') && digit(15) && digit(16);
}

void ExpectWholeExportedPairs(const Bytes& exported, const Bytes& variables) {
  std::set<std::string> flagged;
  for (size_t at = 0; at + mv::fuzz::kVarRecordBytes <= variables.size();
       at += mv::fuzz::kVarRecordBytes) {
    const uint8_t* record = variables.data() + at;
    if (record[132] == 1 && record[133] == 1)
      flagged.insert(mv::fuzz::RecordNames(Bytes(record, record + 165)).front());
  }
  std::string text(exported.begin(), exported.end());
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    Expect(end != std::string::npos, "an exported line without its line end");
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  Expect(lines.size() % 2 == 0, "an exported name without its value");
  for (size_t i = 0; i < lines.size(); i += 2) {
    Expect(flagged.count(lines[i]) == 1, "an exported name that no flagged record holds");
    const lesson::RegisteredVar* var = mv::fuzz::RegisteredNamed(lines[i]);
    Expect(var && (var->size == 1 || var->size == 2 || var->size == 6),
           "an exported variable that is not exchanged");
    Expect(IsValueText(lines[i + 1]), "an exported value not in the 17-character form");
  }
}

std::vector<Bytes> Seeds() {
  using mv::fuzz::VarRecord;
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Bytes variables = join({VarRecord("SBR"), VarRecord("CH"), VarRecord("KBUT", 1, 0),
                                VarRecord("XV"), VarRecord("sbr"), VarRecord("SBR", 2, 1)});
  const std::string exchanges[] = {
      "SBR\r\n5\r\nCH\r\n 1.3000000000E+01  \r\n",
      "sbr\r\n-12.5\r\nKBUT\r\n.5E1\r\n\x1Aignored\r\n",
      "XV\r\n1\r\n",
      " SBR\r\n1\r\n",
      "SBR\n5\n",
      "SBR\r\n1E99\r\n",
      std::string("C\0H\r\n1\0\r\n", 10),
      std::string(300, 'S') + "\r\n" + std::string(400, '9') + "\r\n",
      "SBR\r\n",
  };
  std::vector<Bytes> seeds;
  for (const std::string& exchange : exchanges) {
    Bytes seed{0};
    mv::fuzz::AppendPart(seed, variables);
    seed.insert(seed.end(), exchange.begin(), exchange.end());
    seeds.push_back(seed);
  }
  Bytes partial{1};
  mv::fuzz::AppendPart(partial, Bytes(variables.begin(), variables.begin() + 200));
  seeds.push_back(partial);
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mv::fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mv::fuzz::InputReader in(data, size);
  const uint8_t choices = in.byte();
  const Bytes variables = in.part();
  const Bytes exchange = in.rest();
  mv::fuzz::ResetStartDirs();
  const fs::path module_dir = mv::fuzz::StartModuleDir();
  mv::fuzz::WriteBytes(module_dir / "MORVANEL.v", variables);
  mv::fuzz::WriteBytes(module_dir / "MORVANEL.dtf", exchange);

  Machine m;
  CurrentMachine current(m);
  const int exit_code = mv::fuzz::RunLessonStart(m, choices & 1 ? "DIFF save" : "DIFF");

  const bool partial_record = variables.size() % mv::fuzz::kVarRecordBytes != 0;
  Expect(exit_code == (partial_record ? 100 : 0),
         "run-time error 100 for a partial record, else an ordinary end");
  mv::fuzz::ExpectBlockChangedOnlyIn(mv::fuzz::RecordNames(variables));
  Expect(mv::fuzz::ReadBytes(module_dir / "MORVANEL.v") == variables,
         "the variables file is never written");
  if (partial_record) {
    Expect(mv::fuzz::ReadBytes(module_dir / "MORVANEL.dtf") == exchange,
           "an error end leaves the exchange file alone");
  } else {
    ExpectWholeExportedPairs(mv::fuzz::ReadBytes(module_dir / "MORVANEL.dtf"), variables);
  }
  mv::fuzz::ExpectOnlyModuleFiles();
  Expect(m.dos.open_handles() == 0, "every file closed at the end");
  return 0;
}
