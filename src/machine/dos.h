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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/termination.h"
#include "machine/types.h"

namespace mv {

class Machine;

namespace doserr {
constexpr int kOk = 0;
constexpr int kInvalidFunction = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidAccess = 12;
constexpr int kFileExists = 80;
constexpr int kWriteProtected = 19;
constexpr int kSeekError = 25;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kDiskFull = 101;  // reported by the run-time library as a write error
}  // namespace doserr

enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
// Whether a file opened for reading may be reached through a symbolic link.
// A file opened for writing or created never is: the link is refused as a file
// the program may not use (access denied) and left as it is.
enum class Links : uint8_t { kFollow, kRefuse };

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

  // Parameters: the words of the tail, split at runs of characters with codes up to 32;
  // quotation marks are ordinary characters.
  int param_count() const;
  // 0 is the program's path in DOS form (backslashes, absolute), 1.. the words;
  // past the last word, empty.
  std::string param(int index) const;

  // --- names --------------------------------------------------------------
  // Where a DOS name lies on the host: relative names against the current
  // directory, each part matched without regard to letter case against what
  // is on disk (the part is kept as given when nothing matches, so a create
  // makes it). Backslashes and slashes are both separators, except within the
  // program's own directory when a name begins with it as param(0) gives it;
  // the name ends at a NUL, as an ASCIIZ name does. A drive letter is honoured only where the
  // host has drives; elsewhere such a name resolves to an empty path.
  std::filesystem::path resolve(std::string_view dos_name) const;
  // The same, with the DOS error for a name that cannot lie anywhere (3).
  int resolve(std::string_view dos_name, std::filesystem::path& host_path) const;

  // --- files (handle-based, as int 21h 3Ch-42h) ---------------------------
  // Each returns 0 or a DOS error code. Handles 0-4 are the standard devices
  // (writes to 1 and 2 go to the screen); files get 5-19, fifteen at most.
  // Only regular files are used: anything else (a pipe, a device, a socket)
  // is refused with access denied, without waiting on it.
  //
  // Files are replaced whole: what is written through a handle goes to a
  // temporary file beside the file (for an open, a copy of it, made at the
  // first write), and that file takes the file's place when the handle is
  // closed (or the program ends). Until then the file keeps what it held, so
  // an end at any moment leaves the old file or the new one.
  static constexpr uint16_t kFirstFileHandle = 5;
  static constexpr int kMaxOpenFiles = 15;
  int open(std::string_view name, OpenMode mode, uint16_t& handle, Links links = Links::kFollow);
  // The same for a name resolve() gave, known to mean the same file still.
  int open_resolved(const std::filesystem::path& path, OpenMode mode, uint16_t& handle,
                    Links links = Links::kFollow);
  // Replaces an existing file by an empty one, or makes the file.
  int create(std::string_view name, uint16_t& handle);
  // Makes the file, empty, only when nothing of the name exists (int 21h
  // 5Bh): else kFileExists. What another program has just written is never
  // replaced.
  int create_new(std::string_view name, uint16_t& handle);
  // Reading past the end is no error: done tells how much came.
  int read(uint16_t handle, void* buffer, uint32_t count, uint32_t& done);
  // A full disk is no error either: done falls short (the run-time makes that error 101).
  int write(uint16_t handle, const void* buffer, uint32_t count, uint32_t& done);
  int seek(uint16_t handle, int64_t offset, int whence, uint64_t& position);  // whence 0, 1, 2
  int close(uint16_t handle);
  int remove(std::string_view name);
  int file_size(uint16_t handle, uint64_t& size);
  // Cut the file at the current position (what a zero-byte write does on DOS).
  int truncate(uint16_t handle);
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
  // For an end by run-time error: where it happened. A procedure of the chain
  // may clear run_time_error so that no message is printed (ErrorAddr := nil).
  bool run_time_error = false;
  FarPtr error_address;

  // Run a program: call it, catch its end (Halt, run-time error, or return),
  // run the exit procedures once each, print "Runtime error N at SSSS:OOOO."
  // for a run-time error, close open files, and return the exit code.
  int run(const std::function<void()>& program);

  // The int 21h entry: 02h and 09h (output), 25h and 35h (vectors), 30h
  // (version 5.0), 3Eh (close), 40h (write), 4Ch (terminate). Failures come
  // back with the carry set and the DOS error in AX.
  void handle(Regs& regs);

 private:
  struct OpenFile;
  OpenFile* file_of(uint16_t handle);
  int attach(int fd, const std::filesystem::path& path, OpenMode mode, uint16_t& handle,
             std::optional<uint64_t> size = std::nullopt);
  int create_checks(std::string_view name, std::filesystem::path& path);
  void close_all();
  // The program's directory as DOS names it and as the host does, for the program_path they were
  // taken from.
  struct ProgramDirectory {
    std::filesystem::path of;
    std::string dos_form;
    std::filesystem::path host;
  };
  const ProgramDirectory& program_directory() const;
  mutable ProgramDirectory program_dir_;
  Machine& m_;
  std::map<uint16_t, std::unique_ptr<OpenFile>> files_;
  class DirectoryListings;
  std::unique_ptr<DirectoryListings> listings_;
};

}  // namespace mv
