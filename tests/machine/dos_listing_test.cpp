// Names matched without regard to case come from a listing of the directory
// kept between lookups; whatever changes in the directory must show in the
// next lookup all the same.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class DosListingTest : public ::testing::Test {
 protected:
  DosListingTest() {
    std::random_device seed;
    dir_ = fs::temp_directory_path() / ("mv_dos_listing_test_" + std::to_string(seed()));
    fs::create_directories(dir_);
    machine_.dos.current_dir = dir_;
  }
  ~DosListingTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Touch(const std::string& name) { std::ofstream(dir_ / name) << name; }
  // As a directory nobody has changed for an hour looks.
  void Settle() {
    fs::last_write_time(dir_, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  fs::path Resolve(const std::string& dos_name) { return machine_.dos.resolve(dos_name); }

  Machine machine_;
  CurrentMachine current_{machine_};
  fs::path dir_;
};

struct ChangeCase {
  std::string name;
  std::vector<std::string> before;
  std::vector<std::string> added, removed;
  std::string expected;  // what "pic.pcx" means afterwards
};

TEST_F(DosListingTest, ChangesToASettledDirectoryShowInTheNextLookup) {
  const ChangeCase cases[] = {
      {"renamed_to_other_case", {"Pic.PCX"}, {"PIC.pcx"}, {"Pic.PCX"}, "PIC.pcx"},
      {"earlier_name_added", {"Pic.PCX"}, {"PIC.PCX"}, {}, "PIC.PCX"},
      {"match_removed", {"Pic.PCX", "other.pcx"}, {}, {"Pic.PCX"}, "pic.pcx"},
      {"first_match_added", {"other.pcx"}, {"PiC.pcx"}, {}, "PiC.pcx"},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& name : c.before) Touch(name);
    Settle();
    Resolve("PIC.Pcx");
    Resolve("pic.PCX");  // now answered from the listing
    for (const std::string& name : c.removed) fs::remove(dir_ / name);
    for (const std::string& name : c.added) Touch(name);
    EXPECT_EQ(Resolve("pic.pcx"), dir_ / c.expected);
  }
}

TEST_F(DosListingTest, ASettledListingAnswersAsTheDirectoryWould) {
  for (const char* name : {"a.txt", "A.txt", "Pic.PCX", "PIC.pcx"}) Touch(name);
  Settle();
  for (int pass = 0; pass < 2; ++pass) {  // read, then from the listing
    SCOPED_TRACE(pass);
    EXPECT_EQ(Resolve("a.txt"), dir_ / "a.txt");  // an exact name wins over an earlier one
    EXPECT_EQ(Resolve("A.txt"), dir_ / "A.txt");
    EXPECT_EQ(Resolve("a.TXT"), dir_ / "A.txt");  // else the first in name order
    EXPECT_EQ(Resolve("pic.pcx"), dir_ / "PIC.pcx");
    EXPECT_EQ(Resolve("none.pcx"), dir_ / "none.pcx");
  }
}

// A change in the same timestamp tick as the reading of the directory leaves
// its time unchanged: a listing of a directory changed just now is not kept.
TEST_F(DosListingTest, AListingReadRightAfterAChangeIsNotReused) {
  Touch("other.pcx");
  const fs::file_time_type changed = fs::last_write_time(dir_);
  EXPECT_EQ(Resolve("PIC.PCX"), dir_ / "PIC.PCX");
  Touch("Pic.pcx");
  fs::last_write_time(dir_, changed);
  EXPECT_EQ(Resolve("PIC.PCX"), dir_ / "Pic.pcx");
}

}  // namespace
}  // namespace mv
