#pragma once
// The host's file calls that plain C++ streams cannot make: opening without
// following a link or waiting on a pipe, making a file only when none is
// there, and replacing a file whole through a temporary file beside it.
// Each returns 0 or the host's error number (errno).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace mv::host_files {

// What OpenExisting answers for a file that is there but not a regular file.
constexpr int kNotRegularFile = -1;

// The owner's write permission in what OpenExisting reports of a file's permissions.
constexpr uint32_t kOwnerWrite = 0200;

// Opens an existing regular file, for reading and writing or for reading only.
// A pipe or device is refused without waiting for a peer; a final symbolic
// link is followed only when follow_link is set. With permissions, tells the
// opened file's permission bits; with size, its size at the open.
int OpenExisting(const std::filesystem::path& path, bool for_writing, bool follow_link, int& fd,
                 uint32_t* permissions = nullptr, uint64_t* size = nullptr);

// Makes the file, empty, for reading and writing; EEXIST when anything of the
// name is there, a link included.
int CreateExclusive(const std::filesystem::path& path, int& fd);

// A new empty file, for reading and writing, in the directory of target, to
// take its place later: with the permissions of target when it exists, else
// those of any new file. Its name holds target's name and the process id
// behind a prefix of this program's own; the file is locked while open.
int CreateReplacement(const std::filesystem::path& target, std::filesystem::path& temp, int& fd);

// True when a replacement could not be made for want of permission in the
// directory: the file itself may still be written where it is.
bool NoRoomForReplacement(int err);

// The size of the file open on fd.
int SizeOf(int fd, uint64_t& size);

// Cuts the file open on fd to nothing.
int Empty(int fd);

// Copies the whole of from (by position, leaving its offset) into to, at to's offset.
int CopyContents(int from, int to);

// Puts temp, written through fd, in target's place: flushes it to the disk,
// renames it over target and flushes the directory. fd stays open. On failure
// temp is removed and target left as it was.
int ReplaceWith(int fd, const std::filesystem::path& temp, const std::filesystem::path& target);

// True when path names a regular file itself (not through a link), or nothing.
bool RegularOrAbsent(const std::filesystem::path& path);

// Opens path for writing where it is, made when missing and emptied when it
// is a regular file: for what is not replaced (a device, a pipe, a link).
int OpenInPlace(const std::filesystem::path& path, int& fd);

// Writes all of data, going on after interrupted or partial writes.
int WriteAll(int fd, const void* data, size_t size);

// Calls visit with each name in dir ("." and ".." left out), in the
// directory's order, and the type the directory gives it (a DT_ value of
// <dirent.h>: DT_UNKNOWN where it gives none), until visit returns false.
// False when dir cannot be read.
bool ForEachName(const std::filesystem::path& dir,
                 const std::function<bool(std::string_view name, unsigned char type)>& visit);

// Removes what replacements a process that is gone left in dir (a run killed
// half-way through a write): regular files named as CreateReplacement names
// them, by a process id no process has now, which nobody holds locked.
// Nothing else is touched, whatever its name.
void RemoveLeftReplacements(const std::filesystem::path& dir);

// Gives up a replacement: closes fd and removes temp.
void Discard(int fd, const std::filesystem::path& temp);

}  // namespace mv::host_files
