// The machine's heap across many attempts in one run: the lesson runs in this
// process on the headless front-end with the script given, and the heap in
// use is read at the start of every attempt, when the attempt before it has
// released everything it took.
//
//   attempts_heap SCRIPT PICTURE_DIR
//
// Prints one line per figure (attempts started, heap in use at the first
// start, after the first attempt and after the last) and exits 1 when the
// heap after the last attempt differs from the heap after the first.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/headless/script.h"
#include "lesson/entry.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kAttemptStart = 0x1004;

// Passes everything to the headless front-end and reads the heap whenever an
// attempt starts.
class HeapAtAttemptStart : public mv::FrontEnd {
 public:
  HeapAtAttemptStart(mv::FrontEnd& inner, const mv::Heap& heap) : inner_(inner), heap_(heap) {}

  void pump() override { inner_.pump(); }
  uint64_t now_ms() override { return inner_.now_ms(); }
  void sleep_ms(uint32_t ms) override { inner_.sleep_ms(ms); }
  void present() override { inner_.present(); }
  void tone(uint32_t hz) override { inner_.tone(hz); }
  void silence() override { inner_.silence(); }
  void bios_text(uint8_t cp866_char) override { inner_.bios_text(cp866_char); }
  void step_code(uint16_t code) override {
    if (code == kAttemptStart) in_use_at_start.push_back(heap_.in_use());
    inner_.step_code(code);
  }

  std::vector<size_t> in_use_at_start;

 private:
  mv::FrontEnd& inner_;
  const mv::Heap& heap_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: attempts_heap SCRIPT PICTURE_DIR\n");
    return 2;
  }
  mv::Script script;
  if (std::optional<std::string> error = mv::LoadScript(argv[1], script)) {
    std::fprintf(stderr, "attempts_heap: %s\n", error->c_str());
    return 2;
  }
  std::error_code ec;
  const fs::path module_dir = fs::temp_directory_path() / "morvanel-attempts-heap";
  fs::remove_all(module_dir, ec);
  fs::create_directories(module_dir);

  std::vector<size_t> in_use;
  int status = 0;
  {
    mv::Machine machine;
    mv::CurrentMachine current(machine);
    machine.dos.current_dir = fs::absolute(argv[2]);
    machine.dos.program_path = module_dir / "MORVANEL.EXE";
    mv::HeadlessFrontEnd headless(machine, std::move(script));
    HeapAtAttemptStart probe(headless, machine.heap);
    machine.set_frontend(&probe);
    try {
      status = machine.dos.run(mv::lesson::ModuleMain);
    } catch (const mv::HeadlessAbort& abort) {
      std::fprintf(stderr, "attempts_heap: %s\n", abort.message.c_str());
      status = abort.exit_status;
    }
    machine.set_frontend(nullptr);
    in_use = probe.in_use_at_start;
  }
  fs::remove_all(module_dir, ec);

  if (in_use.size() < 3) {
    std::fprintf(stderr, "attempts_heap: only %zu attempts started (exit status %d)\n",
                 in_use.size(), status);
    return 1;
  }
  std::printf("attempts %zu\n", in_use.size() - 1);
  std::printf("heap_at_first_start %zu\n", in_use.front());
  std::printf("heap_after_first %zu\n", in_use[1]);
  std::printf("heap_after_last %zu\n", in_use.back());
  std::printf("exit_status %d\n", status);
  return in_use.back() == in_use[1] && status == 0 ? 0 : 1;
}
