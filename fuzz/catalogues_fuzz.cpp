// The readers of the variables file, the .nv file and standart.vo, through
// the lesson's real registrations and runtime start. Beyond not crashing: a
// variables file ending in a partial record ends the run with run-time error
// 100, anything else ends it normally with one exchange name per record, in
// file order; none of the three files is changed, and nothing is written
// outside the module's directory.
//
// Input: one byte of choices (bit 0 the DIFF switch), the variables file and
// the .nv file as parts (16-bit length, then the bytes), then standart.vo.
#include "fuzz_support.h"
#include "lesson_start.h"
#include "runtime/catalogues.h"

namespace {

using namespace mv;
using mv::fuzz::Bytes;
using mv::fuzz::Expect;
namespace fs = std::filesystem;

std::vector<Bytes> Seeds() {
  using mv::fuzz::VarRecord;
  Bytes variables;
  for (const char* name : {"SBR", "CH", "SBR", "a name of thirty-one characters"}) {
    const Bytes record = VarRecord(name);
    variables.insert(variables.end(), record.begin(), record.end());
  }
  Bytes overlong = VarRecord("X");
  overlong[0] = 200;
  const std::string texts[] = {
      "",
      "SBR\r\nCH\r\n",
      "  sbr  \r\n\r\n\x1A tail",
      std::string(1000, 'N') + "\r\n",
      std::string("A\0B\rC\nD\r\n", 10),
  };
  std::vector<Bytes> seeds;
  for (size_t i = 0; i < std::size(texts); ++i) {
    Bytes seed{uint8_t(i & 1)};
    mv::fuzz::AppendPart(seed, i == 3 ? overlong : variables);
    mv::fuzz::AppendPart(seed, mv::fuzz::BytesOf(texts[i]));
    const std::string& standard = texts[(i + 1) % std::size(texts)];
    seed.insert(seed.end(), standard.begin(), standard.end());
    seeds.push_back(seed);
  }
  Bytes partial{0};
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
  const Bytes names = in.part();
  const Bytes standard = in.rest();
  mv::fuzz::ResetStartDirs();
  const fs::path module_dir = mv::fuzz::StartModuleDir();
  const fs::path work_dir = mv::fuzz::StartWorkDir();
  mv::fuzz::WriteBytes(module_dir / "MORVANEL.v", variables);
  mv::fuzz::WriteBytes(module_dir / "MORVANEL.nv", names);
  mv::fuzz::WriteBytes(work_dir / "standart.vo", standard);

  Machine m;
  CurrentMachine current(m);
  const int exit_code = mv::fuzz::RunLessonStart(m, choices & 1 ? "DIFF" : "");

  const bool partial_record = variables.size() % mv::fuzz::kVarRecordBytes != 0;
  Expect(exit_code == (partial_record ? 100 : 0),
         "run-time error 100 for a partial record, else an ordinary end");
  if (!partial_record) {
    const std::vector<std::string> expected = mv::fuzz::RecordNames(variables);
    Expect(Count(ExchangeNames) == expected.size(), "one exchange name per record");
    for (size_t i = 0; i < expected.size(); ++i)
      Expect(GetString(ExchangeNames, uint16_t(i + 1)) == expected[i],
             "exchange names in file order");
  }
  Expect(mv::fuzz::ReadBytes(module_dir / "MORVANEL.v") == variables &&
             mv::fuzz::ReadBytes(module_dir / "MORVANEL.nv") == names &&
             mv::fuzz::ReadBytes(work_dir / "standart.vo") == standard,
         "the catalogues are only read");
  mv::fuzz::ExpectOnlyModuleFiles({"standart.vo"});
  Expect(m.dos.open_handles() == 0, "every file closed at the end");
  return 0;
}
