#include "runtime/pascal_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>

#include "runtime_fixture.h"

namespace mv {
namespace {

using test::RuntimeTest;

using PascalFileTest = RuntimeTest;

TEST_F(PascalFileTest, OpenFailuresAnswerTheDosError) {
  write_file(work_dir / "there.dat", "x");
  struct Case {
    const char* name;
    int reset, rewrite;
  };
  const Case cases[] = {
      {"missing.dat", doserr::kFileNotFound, 0},
      {"nodir\\missing.dat", doserr::kPathNotFound, doserr::kPathNotFound},
      {"THERE.DAT", 0, 0},
      {"", ioerr::kFileNotAssigned, ioerr::kFileNotAssigned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedFile typed(4);
    typed.Assign(c.name);
    EXPECT_EQ(typed.Reset(), c.reset);
    EXPECT_EQ(typed.Rewrite(), c.rewrite);
    if (typed.is_open()) {
      EXPECT_EQ(typed.Close(), 0);
    }
  }
}

TEST_F(PascalFileTest, OperationsOnAClosedFileAnswer103) {
  TypedFile typed(4);
  typed.Assign("a.dat");
  std::array<uint8_t, 4> record{};
  bool at_end = false;
  EXPECT_EQ(typed.Read(record.data()), ioerr::kFileNotOpen);
  EXPECT_EQ(typed.Write(record.data()), ioerr::kFileNotOpen);
  EXPECT_EQ(typed.Eof(at_end), ioerr::kFileNotOpen);
  EXPECT_EQ(typed.Close(), ioerr::kFileNotOpen);
  TextFile text;
  text.Assign("a.txt");
  std::string line;
  EXPECT_EQ(text.ReadLine(line), ioerr::kFileNotOpen);
  EXPECT_EQ(text.WriteLine("x"), ioerr::kFileNotOpen);
  EXPECT_EQ(text.Close(), ioerr::kFileNotOpen);
  ASSERT_EQ(text.Rewrite(), 0);
  EXPECT_EQ(text.ReadLine(line), ioerr::kNotOpenForInput);
}

TEST_F(PascalFileTest, ShortReadKeepsWhatCameAndAnswers100) {
  write_file(work_dir / "short.dat", "abcdef");
  TypedFile typed(4);
  typed.Assign("short.dat");
  ASSERT_EQ(typed.Reset(), 0);
  std::array<char, 4> record{};
  bool at_end = true;
  EXPECT_EQ(typed.Eof(at_end), 0);
  EXPECT_FALSE(at_end);
  EXPECT_EQ(typed.Read(record.data()), 0);
  EXPECT_EQ(std::string(record.data(), 4), "abcd");
  EXPECT_EQ(typed.Eof(at_end), 0);
  EXPECT_FALSE(at_end) << "two bytes of a record are left";
  record.fill('.');
  EXPECT_EQ(typed.Read(record.data()), ioerr::kDiskReadError);
  EXPECT_EQ(std::string(record.data(), 4), "ef..");
  EXPECT_EQ(typed.Eof(at_end), 0);
  EXPECT_TRUE(at_end);
}

TEST_F(PascalFileTest, WritesThatDoNotFitAnswer101) {
  // Past the limit the host answers as on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit full = saved;
  full.rlim_cur = 2;
  TypedFile typed(4);
  typed.Assign("typed.dat");
  ASSERT_EQ(typed.Rewrite(), 0);
  TextFile text;
  text.Assign("text.dat");
  ASSERT_EQ(text.Rewrite(), 0);
  setrlimit(RLIMIT_FSIZE, &full);
  EXPECT_EQ(typed.Write("abcd"), ioerr::kDiskWriteError);
  EXPECT_EQ(text.WriteLine("SBR"), ioerr::kDiskWriteError);
  setrlimit(RLIMIT_FSIZE, &saved);
}

TEST_F(PascalFileTest, CheckIoRaisesTheRunTimeError) {
  EXPECT_NO_THROW(CheckIo(0));
  try {
    CheckIo(103);
    FAIL() << "no run-time error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.exit_code, 103);
    EXPECT_TRUE(e.run_time_error);
  }
}

}  // namespace
}  // namespace mv
