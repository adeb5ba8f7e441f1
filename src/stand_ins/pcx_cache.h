#pragma once
// The PCX kit's memory of the picture it displayed last: its file's bytes,
// its scan lines decoded, where they were drawn, and whether the host says
// the file is unchanged since; so that the lesson's redraw of one picture at
// every poll costs next to nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/file_watch.h"
#include "machine/machine.h"
#include "stand_ins/pcx_display.h"

namespace mv::pcx {

// The scan lines of the picture decoded last and the file bytes they came
// from. The lesson redraws one picture at every poll while a button is held;
// a file that reads back with the same bytes needs no second decoding, and
// while the host says the file has not changed since, it is not read again.
struct DecodedPicture {
  std::vector<uint8_t> file;
  std::vector<uint8_t> lines;  // scan lines of bytes_per_line, row by row, plane by plane
  size_t prepared = 0;         // how many bytes of lines were decoded for this file
  size_t decoded = 0;          // how many of them the data filled
  // How many bytes of this file were drawn straight from it, its lines not
  // kept: a picture shown once never takes the pages of lines.
  size_t shown = 0;
  Header header;
  // The display that read the file, while the watch vouches for it.
  bool watched = false;
  std::string name;
  std::filesystem::path directory;
  // Where the lines were drawn last, and the adapter's count of changes
  // just after: while it stands, video memory still holds that drawing.
  struct Drawn {
    const Ega* adapter = nullptr;
    int x = 0, y = 0, page = 0;
    uint64_t generation = 0;
    friend bool operator==(const Drawn&, const Drawn&) = default;
  };
  Drawn drawn;
};

struct PictureCache {
  DecodedPicture last;
  // A few rows at a time, for a picture drawn straight from its file.
  std::unique_ptr<uint8_t[]> piece;
  size_t piece_size = 0;
  std::unique_ptr<FileWatch> watch;
  struct Resolved {
    std::filesystem::path path;
    uint64_t era = 0;
  };
  std::map<std::string, Resolved> resolved;  // current directory and name to host path
};

// Draws from the picture kept decoded, decoding it first unless it was
// decoded from these file bytes with enough rows then.
int16_t draw_kept(PictureCache& cache, const Header& h, const DisplayType& display, int x, int y,
                  int page, size_t bytes_needed);

// Whether the picture kept is the named file as it is on disk now, known
// without a file-system call.
inline bool kept_is_current(PictureCache& cache, const std::string& name) {
  const DecodedPicture& kept = cache.last;
  const Dos& dos = machine().dos;
  // The display reads the file through a handle of its own; with none left
  // it would fail, so it must be tried.
  return kept.watched && kept.name == name && kept.directory == dos.current_dir &&
         dos.open_handles() < Dos::kMaxOpenFiles && cache.watch->unchanged();
}

// Starts watching the file a name means before it is read; the host file it
// watches, or none.
const std::filesystem::path* watch_before_reading(PictureCache& cache, const std::string& name);

// Grows a buffer about to be written whole, its new pages taken at once.
void GrowAtOnce(std::vector<uint8_t>& buffer, size_t size);

}  // namespace mv::pcx
