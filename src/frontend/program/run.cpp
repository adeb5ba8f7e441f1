#include "frontend/program/run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/auxv.h>
#endif

#include "frontend/headless/headless.h"
#include "frontend/headless/script.h"
#include "frontend/headless/trace.h"
#include "frontend/interactive/controls.h"
#include "frontend/interactive/description.h"
#include "frontend/interactive/messages.h"
#include "frontend/program/classroom_settings.h"
#include "frontend/program/console_text.h"
#include "frontend/program/output_file.h"
#include "frontend/program/start_directories.h"
#include "host/comm_area.h"
#include "host/host_files.h"
#include "host/run_lock.h"
#ifndef __EMSCRIPTEN__
#include "host/raise_request.h"
#endif
#include "host/standard_streams.h"
#include "host/stop_request.h"
#include "machine/machine.h"
#include "stand_ins/crt.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr int kExitInternalError = 70;

// Sits between the machine and the real front-end: whatever the front-end,
// the trace and the copy of BIOS text to standard error are the program's.
class FrontEndTap : public FrontEnd {
 public:
  FrontEndTap(FrontEnd& inner, Machine& machine, Trace* trace, ConsoleText& console,
              interactive::Describer* say = nullptr, std::ostream* say_to = nullptr)
      : inner_(inner),
        machine_(machine),
        trace_(trace),
        console_(console),
        say_(say),
        say_to_(say_to) {}

  // A stop asked for from outside ends the run as closing the window does.
  void pump() override {
    inner_.pump();
    if (StopRequested() && !machine_.dos.exiting) throw Halt(kCtrlBreakExitCode);
  }
  uint64_t now_ms() override { return inner_.now_ms(); }
  void sleep_ms(uint32_t ms) override { inner_.sleep_ms(ms); }
  void present() override { inner_.present(); }
  void tone(uint32_t hz) override {
    if (trace_) trace_->sound(hz);
    inner_.tone(hz);
    if (say_ && hz > 0) {
      say_->tracker().on_tone();
      say();
    }
  }
  void silence() override {
    if (trace_) trace_->nosound();
    inner_.silence();
  }
  void step_code(uint16_t code) override {
    if (trace_) trace_->step(code);
    inner_.step_code(code);
    if (say_) {
      say_->tracker().on_step(code);
      if (code == 0x0A37) say_->tracker().set_scene_total(interactive::ScenesToPresent());
      say();
    }
  }
  void bios_text(uint8_t cp866_char) override {
    console_.put(cp866_char);
    inner_.bios_text(cp866_char);
  }
  void picture_shown(std::string_view name) override {
    inner_.picture_shown(name);
    if (say_) {
      say_->tracker().on_picture(name);
      say();
    }
  }

 private:
  void say() {
    for (const std::string& line : say_->take_announcements()) *say_to_ << line << '\n';
    say_to_->flush();
  }

  FrontEnd& inner_;
  Machine& machine_;
  Trace* trace_;
  ConsoleText& console_;
  interactive::Describer* say_;
  std::ostream* say_to_;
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

}  // namespace

fs::path ProgramPath(const char* argv0) {
  std::error_code ec;
#ifndef __EMSCRIPTEN__
  // Read once and gone, so that it reaches nothing this run starts.
  static const std::string handed_over_by = [] {
    const char* by = std::getenv(kHandedOverByVariable);
    std::string path = by ? by : "";
    unsetenv(kHandedOverByVariable);
    return path;
  }();
  if (!handed_over_by.empty()) return handed_over_by;
  // Under emscripten both of these name Node itself; argv[0] names the program's script.
#ifdef __linux__
  // The name the program was started by, its links resolved: the file
  // /proc/self/exe names, without a process's first look into /proc, which
  // costs several times as much.
  if (const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
    if (char* real = realpath(started, nullptr)) {
      fs::path self(real);
      std::free(real);
      return self;
    }
  }
#endif
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
#endif
  fs::path given = argv0 ? argv0 : "morvanel";
  fs::path absolute = fs::absolute(given, ec);
  return ec ? given : absolute.lexically_normal();
}

namespace {

// --help or --version: the text, and status 0.
int Answer(const FrontEndOptions& options) {
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  std::printf("%s\n", VersionText().c_str());
  return 0;
}

// Loads the headless run's script when one is named; what is wrong, if anything.
std::optional<std::string> LoadRunScript(const FrontEndOptions& options, Script& script) {
  if (options.script_path.empty()) return std::nullopt;
  if (!options.headless) return "option --script needs --headless";
  if (std::optional<std::string> error = LoadScript(options.script_path, script)) return error;
  std::error_code ec;
  if (!options.trace_path.empty() && fs::equivalent(options.trace_path, options.script_path, ec))
    return "--trace names the script " + options.script_path +
           ", which the trace would replace; give the trace a file of its own";
  return std::nullopt;
}

// What the run writes may not take the place of what it reads: the
// trace, the communication area or the recording naming a file of the
// lesson's, the script or the trace. Why, when one does.
std::optional<std::string> OutputNamingAnInput(const FrontEndOptions& options,
                                               const StartDirectories& dirs) {
  for (const auto& [option, path] : {std::pair{"--trace", &options.trace_path},
                                     {"--comm-area", &options.comm_area_path},
                                     {"--record", &options.record_path}}) {
    if (path->empty()) continue;
    std::error_code ec;
    std::optional<std::string> input = LessonInputNamed(*path, dirs);
    if (!input && !options.script_path.empty() && fs::equivalent(*path, options.script_path, ec))
      input = "the script " + options.script_path;
    if (!input && path != &options.trace_path && fs::equivalent(*path, options.trace_path, ec))
      input = "the trace " + options.trace_path;
    if (input)
      return std::string(option) + " names " + *input +
             ", which the run would overwrite; give it a file of its own";
  }
  return std::nullopt;
}

// The headless front-end, or the window; none, with why, when there is no window.
std::unique_ptr<FrontEnd> MakeFrontEnd(const FrontEndOptions& options, const StartDirectories& dirs,
                                       Machine& machine, Script script, WindowFactory make_window,
                                       std::string& error) {
  std::unique_ptr<FrontEnd> frontend;
  if (options.headless) {
    auto headless = std::make_unique<HeadlessFrontEnd>(machine, std::move(script));
    // A shot may not take the place of a file of the lesson's either.
    headless->check_outputs_with(
        [dirs](const std::string& path) { return LessonInputNamed(path, dirs); });
    frontend = std::move(headless);
  } else {
    error = "this build has no window; use --headless";
    if (make_window) frontend = make_window(options, machine, error);
  }
  return frontend;
}

// Where a lesson started from the menu listens for a second start; none
// for any other start, which never raises a lesson nor is raised.
std::optional<fs::path> RaisePlace(const FrontEndOptions& options, const StartDirectories& dirs) {
#ifdef __EMSCRIPTEN__
  (void)options;
  (void)dirs;
  return std::nullopt;
#else
  if (!options.desktop || options.headless || HostedRun(options)) return std::nullopt;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  return RaiseSocketPath(dirs.module_dir, runtime_dir ? fs::path(runtime_dir) : fs::path());
#endif
}

// A second start from the menu: the lesson already running on the same
// files, without a host, comes to the front, and this start ends at once
// with 0. Otherwise the directory's lock is the caller's when free (locked
// says so), or the run waits for it as any other would.
std::optional<int> RaiseRunningLesson(const std::optional<fs::path>& raise_place,
                                      const StartDirectories& dirs, RunLocks& locks, bool& locked) {
  locked = false;
  if (!raise_place) return std::nullopt;
  if (!locks.lock_directory(dirs.module_dir, std::chrono::steady_clock::now())) {
    locked = true;
    return std::nullopt;
  }
#ifndef __EMSCRIPTEN__
  if (AskToRaise(*raise_place)) {
    std::fputs("morvanel: the lesson runs already; its window is brought to the front\n", stderr);
    return 0;
  }
#endif
  return std::nullopt;
}

// Until the run ends, a second start from the menu raises this run's window.
class RaiseOnRequest {
 public:
  RaiseOnRequest(const std::optional<fs::path>& raise_place, FrontEnd& frontend) {
#ifndef __EMSCRIPTEN__
    if (raise_place) listener_.emplace(*raise_place, [&frontend] { frontend.raise(); });
#else
    (void)raise_place;
    (void)frontend;
#endif
  }

 private:
#ifndef __EMSCRIPTEN__
  std::optional<RaiseListener> listener_;
#endif
};

// Why the run cannot start, in the language of the pictures it would show.
std::string BusyNotice(const FrontEndOptions& options, const StartDirectories& dirs,
                       const fs::path& executable) {
  const std::string fallback =
      options.lang.empty() ? LocaleLanguage(ProcessSurroundings(executable)) : options.lang;
  return Message(PictureSetLanguage(dirs.current_dir, fallback), "busy");
}

// Locks the module's directory (unless already locked) and the communication
// area's file for the run; what holds them, when another run or a host does
// past the wait.
std::optional<std::string> LockRun(RunLocks& locks, const FrontEndOptions& options,
                                   const StartDirectories& dirs, const CommAreaFile& comm_area,
                                   bool directory_locked) {
  const auto lock_deadline = std::chrono::steady_clock::now() + kRunLockWait;
  std::optional<std::string> busy =
      directory_locked ? std::nullopt : locks.lock_directory(dirs.module_dir, lock_deadline);
  if (!busy && comm_area.bytes())
    busy = locks.lock_file(comm_area.fd(), options.comm_area_path, lock_deadline);
  return busy;
}

// The files a run writes as it goes: the trace and the announcements.
struct RunOutputs {
  std::optional<OutputFile> trace_file;
  std::optional<Trace> trace;
  std::optional<OutputFile> say_file;
  std::optional<interactive::Describer> describer;
};

// Opens the files the options name; which could not be, if any.
std::optional<std::string> OpenRunOutputs(const FrontEndOptions& options,
                                          const StartDirectories& dirs, RunOutputs& outputs) {
  std::optional<OutputFile>& trace_file = outputs.trace_file;
  if (!options.trace_path.empty()) {
    if (trace_file.emplace().open(options.trace_path))
      return "cannot write the trace " + options.trace_path;
    outputs.trace.emplace(trace_file->stream());
  }
  std::optional<OutputFile>& say_file = outputs.say_file;
  if (!options.say_path.empty() && say_file.emplace().open(options.say_path))
    return "cannot write the announcements " + options.say_path;
  if (say_file) outputs.describer.emplace((dirs.current_dir / interactive::kSetTextsFile).string());
  return std::nullopt;
}

// Puts the files in place at the end; which could not be written, if any.
std::optional<std::string> CommitRunOutputs(const FrontEndOptions& options, RunOutputs& outputs) {
  std::optional<OutputFile>& trace_file = outputs.trace_file;
  if (trace_file && trace_file->is_open() && trace_file->commit())
    return "cannot write the trace " + options.trace_path;
  std::optional<OutputFile>& say_file = outputs.say_file;
  if (say_file && say_file->is_open() && say_file->commit())
    return "cannot write the announcements " + options.say_path;
  return std::nullopt;
}

// The school's settings; a file that is not sound is told of and left out.
void TakeClassroomSettings(FrontEndOptions& options) {
#ifndef __EMSCRIPTEN__
  {
    ClassroomSettings settings;
    for (const fs::path& file : ClassroomSettingsFiles(ProcessEnvironment))
      if (std::optional<std::string> problem = ReadClassroomSettings(file, settings))
        std::fprintf(stderr, "morvanel: %s\n", problem->c_str());
    ApplyClassroomSettings(settings, options);
  }
#else
  (void)options;
#endif
}

// The communication area's file, when one is named; what went wrong, if anything.
std::optional<std::string> OpenCommArea(const FrontEndOptions& options, CommAreaFile& comm_area) {
  if (options.comm_area_path.empty()) return std::nullopt;
  return comm_area.open(options.comm_area_path);
}

// The machine of a run that has ended with its files closed is not taken
// apart: the process ends next, and the host takes its memory back at once,
// where freeing it piece by piece (the adapter's pages, the module's heap,
// the picture kept) was a fiftieth of a bare run. One with a file still
// open stays with its owner, to be taken apart after all that uses it, as
// its closing commits what was written.
Machine* volatile g_left_to_the_exit = nullptr;  // still reachable, for leak checkers
void LeaveToTheExit(std::unique_ptr<Machine>& machine) {
  if (machine->dos.open_handles() == 0) g_left_to_the_exit = machine.release();
}

// Runs the module to its end, however it ends; the process's exit status.
int RunToItsEnd(Machine& machine, const std::function<void()>& module_main, ConsoleText& console,
                Trace* tracing) {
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
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& module_main,
               WindowFactory make_window, WindowHandOver hand_over) {
  OpenClosedStandardStreams();
  InstallStopSignals();
  ClearStopRequest();
  FrontEndOptions options;
  if (std::optional<std::string> error = ParseFrontEndOptions(argc, argv, options))
    return Fail(*error);
  if (options.help || options.version) return Answer(options);
  // Before anything is read or written: the other program does it all.
  if (hand_over && !options.headless) {
    std::string error;
    hand_over(argv, error);
    return Fail(error);
  }

  TakeClassroomSettings(options);

  std::string command_tail;
  if (std::optional<std::string> error = BuildCommandTail(options.module_args, command_tail))
    return Fail(*error);

  Script script;
  // A stop while the script was awaited ends the run as a stopped one.
  if (std::optional<std::string> error = LoadRunScript(options, script))
    return Fail(*error, StopRequested() ? kCtrlBreakExitCode : kExitUsage);

  const fs::path executable = ProgramPath(argc > 0 ? argv[0] : nullptr);
  StartDirectories dirs;
  if (std::optional<std::string> error =
          ChooseStartDirectories(options, ProcessSurroundings(executable), dirs))
    return Fail(*error);
  // Only a window shows the title.
  if (!options.headless) options.window_title = LessonTitle(dirs.current_dir);
  // DOS takes the module's directory from the program's own path.
  const fs::path program_path = dirs.module_dir == executable.parent_path()
                                    ? executable
                                    : dirs.module_dir / executable.filename();

  if (std::optional<std::string> error = OutputNamingAnInput(options, dirs)) return Fail(*error);

  RunOutputs outputs;
  if (std::optional<std::string> error = OpenRunOutputs(options, dirs, outputs))
    return Fail(*error);
  std::optional<OutputFile>& say_file = outputs.say_file;
  std::optional<interactive::Describer>& describer = outputs.describer;
  Trace* const tracing = outputs.trace ? &*outputs.trace : nullptr;

  CommAreaFile comm_area;
  if (std::optional<std::string> error = OpenCommArea(options, comm_area)) return Fail(*error);

  ConsoleText console(stderr);
  std::unique_ptr<Machine> machine_owner = std::make_unique<Machine>();
  Machine& machine = *machine_owner;
  CurrentMachine current(machine);
  machine.dos.program_path = program_path;
  machine.dos.current_dir = dirs.current_dir;
  machine.dos.command_tail = command_tail;

  RunLocks locks;
  const std::optional<fs::path> raise_place = RaisePlace(options, dirs);
  bool dir_locked = false;
  if (std::optional<int> raised = RaiseRunningLesson(raise_place, dirs, locks, dir_locked))
    return *raised;
  std::string error;
  std::unique_ptr<FrontEnd> frontend =
      MakeFrontEnd(options, dirs, machine, std::move(script), make_window, error);
  if (!frontend) return Fail(error);
  // Taken with the front-end up, so that a window can tell why it closes.
  if (std::optional<std::string> busy = LockRun(locks, options, dirs, comm_area, dir_locked)) {
    Fail(*busy, kExitBusy);
    frontend->report(BusyNotice(options, dirs, executable).c_str(), kExitBusy);
    return kExitBusy;
  }
  const RaiseOnRequest raise_on_request(raise_place, *frontend);
  // Under the lock no other run writes there: what a killed one left goes.
  host_files::RemoveLeftReplacements(dirs.module_dir);
  if (comm_area.bytes()) machine.memory.attach_comm_area(comm_area.bytes());

  FrontEndTap tap(*frontend, machine, tracing, console, describer ? &*describer : nullptr,
                  say_file ? &say_file->stream() : nullptr);
  FrontEndAttachment attachment(machine, tap);

  const int status = RunToItsEnd(machine, module_main, console, tracing);
  if (StopRequested() && !StopReason().empty()) Fail(StopReason());
  if (std::optional<std::string> error = CommitRunOutputs(options, outputs)) return Fail(*error);
  LeaveToTheExit(machine_owner);
  return status;
}

}  // namespace mv
