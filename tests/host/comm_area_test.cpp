#include "host/comm_area.h"

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "runtime/step_marker.h"
#include "support/scenario.h"

namespace mv {
namespace {

TEST(CommArea, StepAndExitWordsReachTheFileAsTheyAreWritten) {
  test::TempDir dir;
  const std::string path = (dir / "comm").string();
  Machine machine;
  CurrentMachine current(machine);
  CommAreaFile area;
  ASSERT_EQ(area.open(path), std::nullopt);
  EXPECT_EQ(test::ReadFile(path), std::string(16, '\0'));
  machine.memory.attach_comm_area(area.bytes());
  SetStepMarker(0x10, 0x05);
  machine.memory.write16(lowmem::kHostExitCode, 0x00C8);
  // Read through the file, as another process would, while the mapping is live.
  EXPECT_EQ(test::ReadFile(path), std::string("\xC8\x00\x05\x10", 4) + std::string(12, '\0'));
  EXPECT_EQ(machine.memory.read16(lowmem::kStepMarker), 0x1005);
}

TEST(CommArea, WhatTheHostLeftStaysAndLongerFilesKeepTheirLength) {
  test::TempDir dir;
  const std::string path = (dir / "comm").string();
  test::WriteFile(path, std::string("\x01\x02\x03\x04", 4) + std::string(20, 'x'));
  Machine machine;
  CommAreaFile area;
  ASSERT_EQ(area.open(path), std::nullopt);
  machine.memory.attach_comm_area(area.bytes());
  EXPECT_EQ(machine.memory.read16(lowmem::kStepMarker), 0x0403);
  EXPECT_EQ(machine.memory.read8(lowmem::kCommArea + 15), 'x');
  EXPECT_EQ(test::ReadFile(path).size(), 24u);

  test::WriteFile(path, "ab");
  CommAreaFile short_file;
  ASSERT_EQ(short_file.open(path), std::nullopt);
  EXPECT_EQ(test::ReadFile(path), std::string("ab") + std::string(14, '\0'));
}

TEST(CommArea, UnusableFilesAreRefused) {
  test::TempDir dir;
  CommAreaFile in_missing_dir, a_directory;
  EXPECT_NE(in_missing_dir.open((dir / "no" / "comm").string()), std::nullopt);
  EXPECT_NE(a_directory.open(dir.path().string()), std::nullopt);
  EXPECT_EQ(a_directory.bytes(), nullptr);
}

}  // namespace
}  // namespace mv
