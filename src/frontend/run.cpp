#include "frontend/run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>

#include "frontend/comm_area.h"
#include "frontend/console_text.h"
#include "frontend/headless.h"
#include "frontend/script.h"
#include "frontend/start_directories.h"
#include "frontend/trace.h"
#include "machine/machine.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr int kExitInternalError = 70;

// Sits between the machine and the real front-end: whatever the front-end,
// the trace and the copy of BIOS text to standard error are the program's.
class FrontEndTap : public FrontEnd {
 public:
  FrontEndTap(FrontEnd& inner, Trace* trace, ConsoleText& console)
      : inner_(inner), trace_(trace), console_(console) {}

  void pump() override { inner_.pump(); }
  uint64_t now_ms() override { return inner_.now_ms(); }
  void sleep_ms(uint32_t ms) override { inner_.sleep_ms(ms); }
  void present() override { inner_.present(); }
  void tone(uint32_t hz) override {
    if (trace_) trace_->sound(hz);
    inner_.tone(hz);
  }
  void silence() override {
    if (trace_) trace_->nosound();
    inner_.silence();
  }
  void step_code(uint16_t code) override {
    if (trace_) trace_->step(code);
    inner_.step_code(code);
  }
  void bios_text(uint8_t cp866_char) override {
    console_.put(cp866_char);
    inner_.bios_text(cp866_char);
  }

 private:
  FrontEnd& inner_;
  Trace* trace_;
  ConsoleText& console_;
};

// Leaves the machine without a front-end before the front-end goes away.
struct FrontEndAttachment {
  FrontEndAttachment(Machine& machine, FrontEnd& frontend) : machine_(machine) {
    machine_.set_frontend(&frontend);
  }
  ~FrontEndAttachment() { machine_.set_frontend(nullptr); }
  FrontEndAttachment(const FrontEndAttachment&) = delete;
  FrontEndAttachment& operator=(const FrontEndAttachment&) = delete;
  Machine& machine_;
};

int Fail(const std::string& message, int status = kExitUsage) {
  std::fprintf(stderr, "morvanel: %s\n", message.c_str());
  return status;
}

fs::path ExecutablePath(const char* argv0) {
  std::error_code ec;
#ifndef __EMSCRIPTEN__
  // Under emscripten this names Node itself; argv[0] names the program's script.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
#endif
  fs::path given = argv0 ? argv0 : "morvanel";
  fs::path absolute = fs::absolute(given, ec);
  return ec ? given : absolute.lexically_normal();
}

}  // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& module_main,
               WindowFactory make_window) {
  FrontEndOptions options;
  if (std::optional<std::string> error = ParseFrontEndOptions(argc, argv, options))
    return Fail(*error);
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }

  std::string command_tail;
  if (std::optional<std::string> error = BuildCommandTail(options.module_args, command_tail))
    return Fail(*error);

  Script script;
  if (!options.script_path.empty()) {
    if (!options.headless) return Fail("option --script needs --headless");
    if (std::optional<std::string> error = LoadScript(options.script_path, script))
      return Fail(*error);
  }

  const fs::path executable = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  StartDirectories dirs;
  if (std::optional<std::string> error =
          ChooseStartDirectories(options, ProcessSurroundings(executable), dirs))
    return Fail(*error);
  // DOS takes the module's directory from the program's own path.
  const fs::path program_path = dirs.module_dir == executable.parent_path()
                                    ? executable
                                    : dirs.module_dir / executable.filename();

  std::ofstream trace_file;
  std::optional<Trace> trace;
  if (!options.trace_path.empty()) {
    trace_file.open(options.trace_path, std::ios::binary | std::ios::trunc);
    if (!trace_file) return Fail("cannot write the trace " + options.trace_path);
    trace.emplace(trace_file);
  }
  Trace* const tracing = trace ? &*trace : nullptr;

  CommAreaFile comm_area;
  if (!options.comm_area_path.empty()) {
    if (std::optional<std::string> error = comm_area.open(options.comm_area_path))
      return Fail(*error);
  }

  ConsoleText console(stderr);
  Machine machine;
  CurrentMachine current(machine);
  machine.dos.program_path = program_path;
  machine.dos.current_dir = dirs.current_dir;
  machine.dos.command_tail = command_tail;
  if (comm_area.bytes()) comm_area.attach(machine.memory);

  std::unique_ptr<FrontEnd> frontend;
  if (options.headless) {
    frontend = std::make_unique<HeadlessFrontEnd>(machine, std::move(script));
  } else {
    std::string error = "this build has no window; use --headless";
    if (make_window) frontend = make_window(options, machine, error);
    if (!frontend) return Fail(error);
  }
  FrontEndTap tap(*frontend, tracing, console);
  FrontEndAttachment attachment(machine, tap);

  int status = 0;
  try {
    const int exit_code = machine.dos.run(module_main);
    console.flush();
    if (tracing) tracing->finish(exit_code);
    status = exit_code & 0xFF;
  } catch (const HeadlessAbort& abort) {
    console.flush();
    if (tracing) tracing->finish(abort.exit_status);
    status = Fail(abort.message, abort.exit_status);
  } catch (const std::exception& error) {
    console.flush();
    if (tracing) tracing->finish(kExitInternalError);
    status = Fail(std::string("internal error: ") + error.what(), kExitInternalError);
  }
  if (trace_file.is_open() && !trace_file.flush())
    return Fail("cannot write the trace " + options.trace_path);
  return status;
}

}  // namespace mv
