#pragma once
// A fresh machine with a program directory and a separate current directory
// on disk, the runtime at program start, and a record of what the program
// printed through the video BIOS teletype and sent to the speaker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "runtime/registry.h"

namespace mv::test {

class RecordingFrontEnd : public NullFrontEnd {
 public:
  void tone(uint32_t hz) override { events.push_back("sound " + std::to_string(hz)); }
  void silence() override { events.push_back("nosound"); }
  std::vector<std::string> events;
};

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() {
    std::random_device seed;
    root_ = std::filesystem::temp_directory_path() /
            ("mv_runtime_" + std::to_string(seed()) + std::to_string(seed()));
    module_dir = root_ / "lessons";
    work_dir = root_ / "work";
    std::filesystem::create_directories(module_dir);
    std::filesystem::create_directories(work_dir);
    machine_.set_frontend(&frontend);
    machine_.dos.current_dir = work_dir;
    machine_.dos.program_path = module_dir / "MORVANEL.EXE";
    // Teletype output is recorded here instead of drawn.
    machine_.interrupts.set_vector(0x10, machine_.interrupts.install([this](Regs& r) {
      if (r.ah() == 0x0E) {
        printed.push_back(char(r.al()));
        printed_colours.push_back(r.bl());
      }
    }));
    RuntimeInit();
  }
  ~RuntimeTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // One 165-byte record of the variables file.
  static std::string var_record(const std::string& name, uint8_t flag1 = 1, uint8_t flag2 = 1) {
    std::string record(165, '\0');
    record[0] = char(name.size());
    record.replace(1, name.size(), name);
    record[132] = char(flag1);
    record[133] = char(flag2);
    return record;
  }

  void set_params(const std::string& tail) { machine_.dos.command_tail = tail; }

  // Runs the body as a program and returns its exit code (the exit chain runs).
  int run(const std::function<void()>& body) { return machine_.dos.run(body); }

  uint16_t host_exit_code() const { return machine_.memory.read16(lowmem::kHostExitCode); }

  RecordingFrontEnd frontend;
  Machine machine_;
  CurrentMachine current_{machine_};
  std::filesystem::path module_dir;
  std::filesystem::path work_dir;
  std::string printed;
  std::vector<uint8_t> printed_colours;

 private:
  std::filesystem::path root_;
};

}  // namespace mv::test
