#pragma once
// DOS as the program sees it: files by name (matched without regard to
// letter case, as on DOS) with DOS error codes, the command tail and its
// parameters, the program's own path, interrupt vectors (int 21h 25h/35h),
// standard output, and the end of the program through the exit-procedure chain.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/termination.h"
#include "machine/types.h"

namespace mv {

class Machine;

namespace doserr {
constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidAccess = 12;
constexpr int kWriteProtected = 19;
constexpr int kDiskFull = 101;  // reported by the run-time library as a write error
}  // namespace doserr

enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

class Dos {
 public:
  explicit Dos(Machine& m);
  ~Dos();

  // --- program and command line -------------------------------------------
  // The host path of the running program's own file (what DOS reports as its full path).
  std::filesystem::path program_path;
  // The command tail: everything after the program's name, as one string.
  std::string command_tail;
  // The working directory the program sees as its current directory.
  std::filesystem::path current_dir;

  // Parameters: the words of the tail, split at runs of characters with codes up to 32.
  int param_count() const;
  std::string param(int index) const;  // 0 is the program's path, 1.. the words

  // --- names --------------------------------------------------------------
  // Where a DOS name lies on the host: relative names against the current
  // directory, each part matched without regard to letter case against what
  // is on disk (the part is kept as given when nothing matches, so a create
  // makes it). Backslashes are taken as separators.
  std::filesystem::path resolve(std::string_view dos_name) const;

  // --- files (handle-based, as int 21h 3Ch-42h) ---------------------------
  // Each returns 0 or a DOS error code.
  int open(std::string_view name, OpenMode mode, uint16_t& handle);
  int create(std::string_view name, uint16_t& handle);  // truncates an existing file
  int read(uint16_t handle, void* buffer, uint32_t count, uint32_t& done);
  int write(uint16_t handle, const void* buffer, uint32_t count, uint32_t& done);
  int seek(uint16_t handle, int64_t offset, int whence, uint64_t& position);  // whence 0, 1, 2
  int close(uint16_t handle);
  int remove(std::string_view name);
  int file_size(uint16_t handle, uint64_t& size);
  int open_handles() const;

  // --- standard output ----------------------------------------------------
  // Standard output goes to the screen through the video BIOS teletype,
  // as the text pack's start-up routes it.
  void write_stdout(std::string_view bytes);

  // --- termination --------------------------------------------------------
  using ExitProc = std::function<void()>;
  // The current exit procedure (ExitProc). The chain runs newest first: each
  // procedure, when it runs, reinstates the one it saved.
  ExitProc exit_proc;
  // The program's exit code as the exit procedures see it while they run.
  int exit_code = 0;
  // Set while the exit procedures run.
  bool exiting = false;

  // Run a program: call it, catch its end (Halt, run-time error, or return),
  // run the exit procedures once each, print "Runtime error N at SSSS:OOOO."
  // for a run-time error, close open files, and return the exit code.
  int run(const std::function<void()>& program);

  // The int 21h entry (functions 25h, 35h, 30h, 4Ch for now).
  void handle(Regs& regs);

 private:
  struct OpenFile;
  Machine& m_;
  std::map<uint16_t, std::unique_ptr<OpenFile>> files_;
};

}  // namespace mv
