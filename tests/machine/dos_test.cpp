#include "machine/dos.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Every byte the video BIOS teletype is asked to print, with its page and colour.
struct TeletypeCapture {
  std::string text;
  bool all_page0_colour7 = true;

  explicit TeletypeCapture(Machine& m) {
    m.interrupts.set_vector(0x10, m.interrupts.install([this](Regs& r) {
      if (r.ah() != 0x0E) return;
      text += char(r.al());
      if (r.bx != 0x0007) all_page0_colour7 = false;
    }));
  }
};

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    dir_ = fs::temp_directory_path() / ("mv_dos_test_" + std::to_string(seed()));
    fs::create_directories(dir_);
    dos().current_dir = dir_;
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& entry : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  Dos& dos() { return machine_.dos; }
  void WriteHostFile(const fs::path& relative, const std::string& contents) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << contents;
  }
  std::string ReadHostFile(const fs::path& relative) {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void MakeReadOnly(const fs::path& relative) {
    fs::permissions(dir_ / relative,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  Machine machine_;
  CurrentMachine current_{machine_};
  fs::path dir_;
};

// --- command line --------------------------------------------------------------

TEST_F(DosTest, ParametersSplitAtRunsOfBlanksAndControlCharacters) {
  struct Case {
    std::string tail;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {" 1   DIFF  ", {"1", "DIFF"}},
      {"a\tb\x01"
       "c\r\nd",
       {"a", "b", "c", "d"}},
      {"\"two words\" x", {"\"two", "words\"", "x"}},
      {"/save \x80\xFF", {"/save", "\x80\xFF"}},  // bytes above 127 are word characters
  };
  for (const Case& c : cases) {
    dos().command_tail = c.tail;
    ASSERT_EQ(dos().param_count(), int(c.words.size())) << c.tail;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(dos().param(int(i + 1)), c.words[i]);
    EXPECT_EQ(dos().param(int(c.words.size() + 1)), "");
  }
}

TEST_F(DosTest, ParameterZeroIsTheProgramPathInDosForm) {
  EXPECT_EQ(dos().param(0), "");
  dos().program_path = "/opt/lessons/./bin/../MORVANEL";
  EXPECT_EQ(dos().param(0), "\\opt\\lessons\\MORVANEL");
  // What the runtime makes of it (directory + its own file name) lands beside the program.
  dos().program_path = dir_ / "MORVANEL";
  WriteHostFile("MORVANEL.v", "v");
  std::string module_dir = dos().param(0).substr(0, dos().param(0).rfind('\\') + 1);
  EXPECT_EQ(dos().resolve(module_dir + "morvanel.V"), dir_ / "MORVANEL.v");
}

// --- names ---------------------------------------------------------------------

TEST_F(DosTest, ResolveMatchesEachPartIgnoringCase) {
  WriteHostFile("Pics/Mixed.PCX", "picture");
  WriteHostFile("a.txt", "lower");
  WriteHostFile("A.txt", "upper");
  std::string absolute = (dir_ / "pics").generic_string();
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  struct Case {
    std::string dos_name;
    fs::path expected;
  };
  const Case cases[] = {
      {"pics\\mixed.pcx", dir_ / "Pics" / "Mixed.PCX"},
      {"PICS/MIXED.pcx", dir_ / "Pics" / "Mixed.PCX"},
      {".\\pics\\..\\Pics\\\\mixed.PCX", dir_ / "Pics" / "Mixed.PCX"},
      {absolute + "\\MIXED.PCX", dir_ / "Pics" / "Mixed.PCX"},
      {std::string("pics\\mixed.pcx\0.bak", 19), dir_ / "Pics" / "Mixed.PCX"},
      {"a.txt", dir_ / "a.txt"},  // an exact match wins over an earlier one
      {"A.txt", dir_ / "A.txt"},
      {"a.TXT", dir_ / "A.txt"},  // else the first in name order
      {"pics\\New\\Thing.Dat", dir_ / "Pics" / "New" / "Thing.Dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos().resolve(c.dos_name), c.expected) << c.dos_name;

  uint16_t h = 0;
  ASSERT_EQ(dos().open("PICS\\MIXED.PCX", OpenMode::kRead, h), 0);
  char buffer[16] = {};
  uint32_t done = 0;
  EXPECT_EQ(dos().read(h, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "picture");
}

TEST_F(DosTest, DriveLettersWithoutHostDrivesAreNotFound) {
  if (fs::path("C:/").has_root_name()) GTEST_SKIP() << "this host has drive letters";
  fs::path out;
  EXPECT_EQ(dos().resolve("C:\\MORVANEL.V", out), doserr::kPathNotFound);
  EXPECT_TRUE(out.empty());
  uint16_t h = 0;
  EXPECT_EQ(dos().open("c:x.pcx", OpenMode::kRead, h), doserr::kPathNotFound);
  EXPECT_EQ(dos().create("C:\\x.pcx", h), doserr::kPathNotFound);
}

// --- files ---------------------------------------------------------------------

TEST_F(DosTest, FailuresGiveTheirDosErrors) {
  WriteHostFile("locked.dat", "x");
  MakeReadOnly("locked.dat");
  WriteHostFile("plain.dat", "x");
  fs::create_directories(dir_ / "sub");
  fs::create_directories(dir_ / "sealed");
  MakeReadOnly("sealed");

  uint16_t h = 0;
  EXPECT_EQ(dos().open("missing.dat", OpenMode::kRead, h), doserr::kFileNotFound);
  EXPECT_EQ(dos().open("nodir\\x.dat", OpenMode::kRead, h), doserr::kPathNotFound);
  EXPECT_EQ(dos().open("plain.dat\\x.dat", OpenMode::kRead, h), doserr::kPathNotFound);
  EXPECT_EQ(dos().open("", OpenMode::kRead, h), doserr::kFileNotFound);
  EXPECT_EQ(dos().create("nodir\\x.dat", h), doserr::kPathNotFound);
  EXPECT_EQ(dos().remove("missing.dat"), doserr::kFileNotFound);
  EXPECT_EQ(dos().remove("nodir\\x.dat"), doserr::kPathNotFound);

  EXPECT_EQ(dos().open("LOCKED.DAT", OpenMode::kWrite, h), doserr::kAccessDenied);
  EXPECT_EQ(dos().open("locked.dat", OpenMode::kReadWrite, h), doserr::kAccessDenied);
  EXPECT_EQ(dos().create("locked.dat", h), doserr::kAccessDenied);
  EXPECT_EQ(dos().remove("locked.dat"), doserr::kAccessDenied);
  EXPECT_EQ(ReadHostFile("locked.dat"), "x");
  EXPECT_EQ(dos().open("sub", OpenMode::kRead, h), doserr::kAccessDenied);
  EXPECT_EQ(dos().create("SUB", h), doserr::kAccessDenied);
  EXPECT_EQ(dos().remove("sub"), doserr::kAccessDenied);
  EXPECT_EQ(dos().create("sealed\\new.dat", h), doserr::kAccessDenied);
  EXPECT_FALSE(fs::exists(dir_ / "sealed" / "new.dat"));
  EXPECT_EQ(dos().open_handles(), 0);

  ASSERT_EQ(dos().open("locked.dat", OpenMode::kRead, h), 0);
  uint32_t done = 0;
  EXPECT_EQ(dos().write(h, "y", 1, done), doserr::kAccessDenied);
  uint16_t write_only = 0;
  ASSERT_EQ(dos().open("plain.dat", OpenMode::kWrite, write_only), 0);
  char byte = 0;
  EXPECT_EQ(dos().read(write_only, &byte, 1, done), doserr::kAccessDenied);
  uint64_t position = 0;
  EXPECT_EQ(dos().seek(h, 0, 3, position), doserr::kInvalidFunction);
  EXPECT_EQ(dos().seek(h, -1, 0, position), doserr::kSeekError);
}

TEST_F(DosTest, BadHandlesAreError6) {
  uint16_t closed = 0;
  ASSERT_EQ(dos().create("f.dat", closed), 0);
  ASSERT_EQ(dos().close(closed), 0);
  char buffer[4];
  uint32_t done = 0;
  uint64_t value = 0;
  for (uint16_t h : {closed, uint16_t(4), uint16_t(99), uint16_t(0xFFFF)}) {
    EXPECT_EQ(dos().read(h, buffer, 4, done), doserr::kInvalidHandle) << h;
    EXPECT_EQ(dos().seek(h, 0, 0, value), doserr::kInvalidHandle) << h;
    EXPECT_EQ(dos().file_size(h, value), doserr::kInvalidHandle) << h;
    if (h >= Dos::kFirstFileHandle) {
      EXPECT_EQ(dos().write(h, buffer, 4, done), doserr::kInvalidHandle) << h;
      EXPECT_EQ(dos().close(h), doserr::kInvalidHandle) << h;
    }
  }
}

TEST_F(DosTest, SixteenthOpenFileIsError4) {
  WriteHostFile("f.dat", "x");
  std::vector<uint16_t> handles(Dos::kMaxOpenFiles);
  for (uint16_t& h : handles) ASSERT_EQ(dos().open("f.dat", OpenMode::kRead, h), 0);
  EXPECT_EQ(handles.front(), Dos::kFirstFileHandle);
  EXPECT_EQ(handles.back(), Dos::kFirstFileHandle + Dos::kMaxOpenFiles - 1);
  uint16_t extra = 0;
  EXPECT_EQ(dos().open("f.dat", OpenMode::kRead, extra), doserr::kTooManyOpenFiles);
  EXPECT_EQ(dos().create("g.dat", extra), doserr::kTooManyOpenFiles);
  ASSERT_EQ(dos().close(handles[3]), 0);
  ASSERT_EQ(dos().open("f.dat", OpenMode::kRead, extra), 0);
  EXPECT_EQ(extra, handles[3]);  // the lowest free handle is taken again
}

// The size is known from the open until the handle is used: asked after a
// write, it is the grown size, not the one the open saw.
TEST_F(DosTest, FileSizeFollowsWritesAfterTheOpen) {
  WriteHostFile("old.dat", "0123456789");
  uint16_t h = 0;
  ASSERT_EQ(dos().open("OLD.DAT", OpenMode::kReadWrite, h), 0);
  uint64_t size = 0, position = 0;
  ASSERT_EQ(dos().file_size(h, size), 0);
  EXPECT_EQ(size, 10u);
  ASSERT_EQ(dos().seek(h, 0, 2, position), 0);
  uint32_t done = 0;
  ASSERT_EQ(dos().write(h, "abcde", 5, done), 0);
  ASSERT_EQ(dos().file_size(h, size), 0);
  EXPECT_EQ(size, 15u);
  ASSERT_EQ(dos().close(h), 0);
  ASSERT_EQ(dos().open("OLD.DAT", OpenMode::kReadWrite, h), 0);
  ASSERT_EQ(dos().write(h, "0123456789abcdefXY", 18, done), 0);
  ASSERT_EQ(dos().file_size(h, size), 0);
  EXPECT_EQ(size, 18u);
  ASSERT_EQ(dos().close(h), 0);
}

TEST_F(DosTest, ReadWriteSeekRoundTrip) {
  WriteHostFile("old.dat", "previous contents");
  uint16_t h = 0;
  ASSERT_EQ(dos().create("OLD.DAT", h), 0);
  uint64_t size = 99;
  ASSERT_EQ(dos().file_size(h, size), 0);
  EXPECT_EQ(size, 0u) << "create truncates";

  uint32_t done = 0;
  ASSERT_EQ(dos().write(h, "hello world", 11, done), 0);
  EXPECT_EQ(done, 11u);
  uint64_t position = 0;
  char buffer[32] = {};
  ASSERT_EQ(dos().seek(h, 0, 0, position), 0);
  ASSERT_EQ(dos().read(h, buffer, 5, done), 0);
  EXPECT_EQ(std::string(buffer, done), "hello");
  // Writing straight after reading goes on at the position the read left.
  ASSERT_EQ(dos().write(h, "__", 2, done), 0);
  ASSERT_EQ(dos().seek(h, 1, 1, position), 0);
  EXPECT_EQ(position, 8u);
  ASSERT_EQ(dos().read(h, buffer, 32, done), 0);
  EXPECT_EQ(std::string(buffer, done), "rld") << "a short read at the end is no error";
  ASSERT_EQ(dos().read(h, buffer, 32, done), 0);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(dos().seek(h, -5, 2, position), 0);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(dos().read(h, buffer, 2, done), 0);
  EXPECT_EQ(std::string(buffer, done), "_o");
  ASSERT_EQ(dos().seek(h, 4, 2, position), 0);  // past the end; a write fills the gap
  ASSERT_EQ(dos().write(h, "!", 1, done), 0);
  ASSERT_EQ(dos().file_size(h, size), 0);
  EXPECT_EQ(size, 16u);
  ASSERT_EQ(dos().close(h), 0);
  EXPECT_EQ(ReadHostFile("old.dat"), std::string("hello__orld\0\0\0\0!", 16));

  ASSERT_EQ(dos().open("old.dat", OpenMode::kReadWrite, h), 0);
  ASSERT_EQ(dos().seek(h, 5, 0, position), 0);
  ASSERT_EQ(dos().truncate(h), 0);
  ASSERT_EQ(dos().write(h, "!", 1, done), 0);
  ASSERT_EQ(dos().close(h), 0);
  EXPECT_EQ(ReadHostFile("old.dat"), "hello!");
  EXPECT_EQ(dos().remove("OLD.dat"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "old.dat"));
}

// Writes past the limit fail as on a full disk (the host says the file is too large).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(DosTest, FullDiskShortensTheWriteWithoutAnError) {
  WriteHostFile("f.dat", "");
  uint16_t h = 0;
  ASSERT_EQ(dos().open("f.dat", OpenMode::kWrite, h), 0);
  FileSizeLimit full(0);
  uint32_t done = 99;
  EXPECT_EQ(dos().write(h, "data", 4, done), 0);
  EXPECT_EQ(done, 0u);
}

TEST_F(DosTest, OnlyRegularFilesAreUsedAndLinksOnlyForReading) {
  WriteHostFile("real.dat", "real");
  WriteHostFile("outside/target.dat", "outside");
  fs::create_symlink(dir_ / "outside/target.dat", dir_ / "link.dat");
  fs::create_symlink(dir_ / "outside/none.dat", dir_ / "dangling.dat");
  ASSERT_EQ(mkfifo((dir_ / "pipe.dat").c_str(), 0644), 0);
  struct Case {
    const char* name;
    OpenMode mode;
    Links links;
    int open;
  };
  const Case cases[] = {
      {"LINK.DAT", OpenMode::kRead, Links::kFollow, doserr::kOk},
      {"link.dat", OpenMode::kRead, Links::kRefuse, doserr::kAccessDenied},
      {"link.dat", OpenMode::kReadWrite, Links::kFollow, doserr::kAccessDenied},
      {"link.dat", OpenMode::kWrite, Links::kFollow, doserr::kAccessDenied},
      {"dangling.dat", OpenMode::kRead, Links::kRefuse, doserr::kAccessDenied},
      // A pipe without a writer would hold a blocking open for ever.
      {"pipe.dat", OpenMode::kRead, Links::kFollow, doserr::kAccessDenied},
      {"pipe.dat", OpenMode::kReadWrite, Links::kFollow, doserr::kAccessDenied},
      {"/dev/null", OpenMode::kRead, Links::kFollow, doserr::kAccessDenied},
      {"real.dat", OpenMode::kRead, Links::kRefuse, doserr::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(int(c.mode)));
    uint16_t h = 0;
    EXPECT_EQ(dos().open(c.name, c.mode, h, c.links), c.open);
    if (c.open == doserr::kOk) dos().close(h);
  }
  uint16_t h = 0;
  for (const char* name : {"link.dat", "dangling.dat", "pipe.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dos().create(name, h), doserr::kAccessDenied);
    EXPECT_EQ(dos().create_new(name, h), doserr::kFileExists);
    EXPECT_TRUE(fs::is_symlink(dir_ / name) || fs::is_fifo(dir_ / name));
  }
  EXPECT_EQ(dos().open_handles(), 0);
  EXPECT_EQ(ReadHostFile("outside/target.dat"), "outside");
  EXPECT_FALSE(fs::exists(dir_ / "outside/none.dat"));
}

TEST_F(DosTest, AFileWrittenKeepsItsOldContentsUntilTheHandleCloses) {
  WriteHostFile("kept.dat", "old contents and a tail");
  fs::permissions(dir_ / "kept.dat", fs::perms(0640), fs::perm_options::replace);
  uint16_t h = 0;
  uint32_t done = 0;
  ASSERT_EQ(dos().open("kept.dat", OpenMode::kReadWrite, h), 0);
  ASSERT_EQ(dos().write(h, "NEW", 3, done), 0);
  EXPECT_EQ(ReadHostFile("kept.dat"), "old contents and a tail");
  ASSERT_EQ(dos().close(h), 0);
  EXPECT_EQ(ReadHostFile("kept.dat"), "NEW contents and a tail");
  EXPECT_EQ(fs::status(dir_ / "kept.dat").permissions(), fs::perms(0640));

  ASSERT_EQ(dos().create("kept.dat", h), 0);
  ASSERT_EQ(dos().write(h, "x", 1, done), 0);
  EXPECT_EQ(ReadHostFile("kept.dat"), "NEW contents and a tail");
  ASSERT_EQ(dos().close(h), 0);
  EXPECT_EQ(ReadHostFile("kept.dat"), "x");

  EXPECT_EQ(dos().create_new("KEPT.DAT", h), doserr::kFileExists);
  ASSERT_EQ(dos().create_new("made.dat", h), 0);
  EXPECT_TRUE(fs::exists(dir_ / "made.dat")) << "made at once, not at the close";
  ASSERT_EQ(dos().close(h), 0);
  // Nothing but the files themselves is left in the directory.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.dat", "made.dat"}));
}

// --- the end of the program ----------------------------------------------------

TEST_F(DosTest, ExitChainRunsNewestFirstOnceEach) {
  std::vector<std::string> ran;
  auto install = [&](std::string name, int halt_with) {
    dos().exit_proc = [&, name, halt_with, saved = dos().exit_proc] {
      ran.push_back(name + ":" + std::to_string(dos().exit_code) +
                    (dos().exiting ? "" : " not exiting"));
      dos().exit_proc = saved;
      if (halt_with >= 0) throw Halt(halt_with);
    };
  };

  struct Case {
    std::function<void()> program;
    int middle_halts_with;
    std::vector<std::string> ran;
    int exit_code;
  };
  const Case cases[] = {
      {[] {}, -1, {"new:0", "middle:0", "old:0"}, 0},
      {[] { throw Halt(3); }, -1, {"new:3", "middle:3", "old:3"}, 3},
      // A procedure that reinstated its predecessor and then ends the program
      // again: the chain goes on with the new code, and nothing runs twice.
      {[] { throw RunError(200); }, 7, {"new:200", "middle:200", "old:7"}, 7},
      {[this] {
         Regs r;
         r.ax = 0x4C2A;
         machine_.intr(0x21, r);
       },
       -1,
       {"new:42", "middle:42", "old:42"},
       42},
  };
  for (const Case& c : cases) {
    ran.clear();
    install("old", -1);
    install("middle", c.middle_halts_with);
    install("new", -1);
    EXPECT_EQ(dos().run(c.program), c.exit_code);
    EXPECT_EQ(ran, c.ran);
    EXPECT_FALSE(dos().exiting);
    EXPECT_FALSE(dos().exit_proc);
  }
}

TEST_F(DosTest, RunTimeErrorMessageFollowsTheChainThroughTheTeletype) {
  TeletypeCapture screen(machine_);
  dos().exit_proc = [this] { dos().write_stdout("beep;"); };
  EXPECT_EQ(dos().run([] { throw RunError(200, 0x0A1B, 0x00FF); }), 200);
  EXPECT_EQ(screen.text, "beep;Runtime error 200 at 0A1B:00FF.\r\n");
  EXPECT_TRUE(screen.all_page0_colour7);

  // The last end counts: a Halt in the chain drops the message, a run-time error brings it.
  screen.text.clear();
  dos().exit_proc = [] { throw Halt(0); };
  EXPECT_EQ(dos().run([] { throw RunError(100); }), 0);
  EXPECT_EQ(screen.text, "");
  dos().exit_proc = [] { throw RunError(101, 0, 0x1C); };
  EXPECT_EQ(dos().run([] {}), 101);
  EXPECT_EQ(screen.text, "Runtime error 101 at 0000:001C.\r\n");
}

TEST_F(DosTest, RunClosesFilesLeftOpen) {
  EXPECT_EQ(dos().run([this] {
    uint16_t h = 0;
    ASSERT_EQ(dos().create("left.dat", h), 0);
    uint32_t done = 0;
    dos().write(h, "kept", 4, done);
  }),
            0);
  EXPECT_EQ(dos().open_handles(), 0);
  EXPECT_EQ(ReadHostFile("left.dat"), "kept");
}

// --- int 21h -------------------------------------------------------------------

// Each call in turn on one machine, and what its registers hold after it
// (an output left unset is not looked at). The text the output functions
// print lies in low memory at 0000:0600.
TEST_F(DosTest, Int21Services) {
  struct Call {
    const char* what;
    Regs in;
    bool carry = false;
    std::optional<uint16_t> ax = std::nullopt, bx = std::nullopt, es = std::nullopt;
  };
  const std::string text = "Hi$ there";
  const Call calls[] = {
      {.what = "set the vector of int 60h", .in = {.ax = 0x2560, .dx = 0x5678, .ds = 0x1234}},
      {.what = "get it back", .in = {.ax = 0x3560}, .bx = 0x5678, .es = 0x1234},
      {.what = "the DOS version, 5.0", .in = {.ax = 0x3000}, .ax = 0x0005},
      {.what = "a function DOS lacks",
       .in = {.ax = 0x7700},
       .carry = true,
       .ax = doserr::kInvalidFunction},
      {.what = "print a string up to its $", .in = {.ax = 0x0900, .dx = 0x0600}},
      {.what = "print a character", .in = {.ax = 0x0200, .dx = '!'}},
      {.what = "write to standard output",
       .in = {.ax = 0x4000, .bx = 1, .cx = uint16_t(text.size()), .dx = 0x0600},
       .ax = uint16_t(text.size())},
      {.what = "close a handle never opened",
       .in = {.ax = 0x3E00, .bx = 77},
       .carry = true,
       .ax = doserr::kInvalidHandle},
  };
  TeletypeCapture screen(machine_);
  for (size_t i = 0; i < text.size(); ++i) machine_.memory.write8(0x600 + uint32_t(i), text[i]);
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    Regs r = c.in;
    machine_.intr(0x21, r);
    EXPECT_EQ(r.carry(), c.carry);
    if (c.ax) {
      EXPECT_EQ(r.ax, *c.ax);
    }
    if (c.bx) {
      EXPECT_EQ(r.bx, *c.bx);
    }
    if (c.es) {
      EXPECT_EQ(r.es, *c.es);
    }
  }
  EXPECT_EQ(machine_.memory.read_far(0x60 * 4), (FarPtr{0x5678, 0x1234}));
  EXPECT_EQ(screen.text, "Hi!" + text);
}

}  // namespace
}  // namespace mv
