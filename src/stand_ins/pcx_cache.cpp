#include "stand_ins/pcx_cache.h"

#include <cstring>

#include "host/zero_pages.h"
#include "machine/machine.h"
#include "stand_ins/pcx_decoders.h"

namespace mv::pcx {

namespace {

constexpr size_t kMaxResolvedNames = 256;

// Scan lines are decoded this much at a time, and the rows they complete
// drawn while they are still in the nearest cache.
constexpr size_t kPieceBytes = 8u << 10;
constexpr size_t kDecodingRoom = 4u << 10;
static_assert(kDecodingRoom >= kMostOutputOfABlock && kDecodingRoom >= kMostOutputOfASqueezedBlock);

// Decodes the picture a few rows at a time and draws each row as it is
// complete; whether the data held every byte needed (else the rows it did
// hold are drawn, and the caller decodes again to draw the rest as it can).
bool draw_straight(PictureCache& cache, const Header& h, const DisplayType& display, int x, int y,
                   int page, size_t bytes_needed) {
  const DecodedPicture& kept = cache.last;
  const size_t row_bytes = size_t(h.planes) * h.bytes_per_line;
  // Room for a row left over, a piece, and what the block decoders may write beyond.
  const size_t room = row_bytes + kPieceBytes + kDecodingRoom;
  if (cache.piece_size < room) {
    // Not cleared: only what the decoder wrote is read, and a page never written is never taken.
    cache.piece.reset(new uint8_t[room]);
    cache.piece_size = room;
  }
  uint8_t* const piece = cache.piece.get();
  RunLengthReader rle(kept.file.data() + kHeaderBytes, kept.file.data() + kept.file.size());
  size_t decoded = 0, held = 0;
  int row = 0;
  while (decoded < bytes_needed) {
    size_t more =
        rle.fill_some(piece + held, std::min(kPieceBytes, bytes_needed - decoded), room - held);
    if (more == 0) return false;
    more = std::min(more, bytes_needed - decoded);
    decoded += more;
    held += more;
    const int complete = int(held / row_bytes);
    draw_whole_rows(h, display, x, y + row, page, piece, 0, complete);
    row += complete;
    held -= size_t(complete) * row_bytes;
    std::memmove(piece, piece + size_t(complete) * row_bytes, held);
  }
  return true;
}

// The adapter left plain and the drawing noted where it now stands.
int16_t NoteDrawn(DecodedPicture& kept, Ega& ega, int x, int y, int page) {
  LeaveAdapterPlain();
  kept.drawn = {&ega, x, y, page, ega.generation()};
  return pcxerr::kOk;
}

}  // namespace

int16_t draw_kept(PictureCache& cache, const Header& h, const DisplayType& display, int x, int y,
                  int page, size_t bytes_needed) {
  DecodedPicture& kept = cache.last;
  Ega& ega = machine().ega;
  // Video memory still holds this picture's last drawing, here.
  const bool standing = kept.drawn == DecodedPicture::Drawn{&ega, x, y, page, ega.generation()};
  bool drawn_while_decoding = false;
  if (kept.prepared < bytes_needed) {
    if (kept.shown >= bytes_needed) {
      // Drawn straight from its file before: nothing to write while that
      // drawing stands untouched; else its lines are decoded and kept now.
      if (standing) return NoteDrawn(kept, ega, x, y, page);
    } else if (kept.lines.capacity() < bytes_needed + kDecodingRoom &&
               draw_straight(cache, h, display, x, y, page, bytes_needed)) {
      // The first showing of a picture larger than any kept takes no pages
      // for its lines: most pictures are shown once.
      kept.shown = bytes_needed;
      return NoteDrawn(kept, ega, x, y, page);
    }
    kept.drawn = {};
    // Grown only, never cleared: the decoder writes every byte it counts.
    // Room beyond the picture lets the block decoders go on to its end,
    // where they may decode more than it holds.
    if (kept.lines.size() < bytes_needed + kDecodingRoom)
      GrowAtOnce(kept.lines, bytes_needed + kDecodingRoom);
    RunLengthReader rle(kept.file.data() + kHeaderBytes, kept.file.data() + kept.file.size());
    const size_t row_bytes = size_t(h.planes) * h.bytes_per_line;
    size_t decoded = 0;
    int rows = 0;
    while (decoded < bytes_needed) {
      const size_t more =
          rle.fill_some(kept.lines.data() + decoded, std::min(kPieceBytes, bytes_needed - decoded),
                        bytes_needed + kDecodingRoom - decoded);
      if (more == 0) break;
      decoded = std::min(decoded + more, bytes_needed);
      const int complete = int(decoded / row_bytes);
      draw_whole_rows(h, display, x, y, page, kept.lines.data(), rows, complete);
      rows = complete;
    }
    kept.decoded = decoded;
    kept.prepared = bytes_needed;
    drawn_while_decoding = true;
  }
  if (kept.decoded >= bytes_needed) {
    // The same picture again where it stands untouched writes what is there.
    if (!drawn_while_decoding && !standing)
      draw_whole_rows(h, display, x, y, page, kept.lines.data(), 0, h.height);
    return NoteDrawn(kept, ega, x, y, page);
  }
  kept.drawn = {};
  size_t at = 0;
  return draw(h, display, x, y, page, [&](const uint8_t*& line) {
    line = kept.lines.data() + at;
    const size_t decoded =
        kept.decoded > at ? std::min<size_t>(kept.decoded - at, h.bytes_per_line) : 0;
    at += h.bytes_per_line;
    return decoded;
  });
}

// Starts watching the file a name means before it is read; the host file it
// watches, or none. Where a name lay is kept while its directory stays
// watched and unchanged. Watching begins at the second display: a picture
// shown once gains nothing from it, and a run that shows only one picture
// then sets up no watch at all.
const std::filesystem::path* watch_before_reading(PictureCache& cache, const std::string& name) {
  if (!cache.watch) {
    cache.watch = std::make_unique<FileWatch>();
    return nullptr;
  }
  const Dos& dos = machine().dos;
  const std::string key = dos.current_dir.native() + '/' + name;
  if (cache.watch->unchanged()) {
    const auto known = cache.resolved.find(key);
    const uint64_t era = cache.watch->era();
    // Unless news came meanwhile, which may concern the name too.
    if (known != cache.resolved.end() && known->second.era == era &&
        cache.watch->watch(known->second.path) && cache.watch->era() == era)
      return &known->second.path;
  }
  std::filesystem::path host_path;
  if (dos.resolve(name, host_path) != doserr::kOk || !cache.watch->watch(host_path)) return nullptr;
  if (cache.resolved.size() >= kMaxResolvedNames) cache.resolved.clear();
  PictureCache::Resolved& kept = cache.resolved[key];
  kept = {std::move(host_path), cache.watch->era()};
  return &kept.path;
}

// Grows a buffer about to be written whole, its new pages taken at once.
void GrowAtOnce(std::vector<uint8_t>& buffer, size_t size) {
  if (buffer.capacity() < size) {
    buffer.reserve(size);
    PopulateForWriting(buffer.data(), size);
  }
  buffer.resize(size);
}

}  // namespace mv::pcx
