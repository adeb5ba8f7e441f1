#include "stand_ins/pcx_cache.h"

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

}  // namespace

int16_t draw_kept(PictureCache& cache, const Header& h, const DisplayType& display, int x, int y,
                  int page, size_t bytes_needed) {
  DecodedPicture& kept = cache.last;
  bool drawn_while_decoding = false;
  if (kept.prepared < bytes_needed) {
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
    Ega& ega = machine().ega;
    DecodedPicture::Drawn here{&ega, x, y, page, ega.generation()};
    // The same picture again where it stands untouched writes what is there.
    if (!drawn_while_decoding && here != kept.drawn)
      draw_whole_rows(h, display, x, y, page, kept.lines.data(), 0, h.height);
    LeaveAdapterPlain();
    here.generation = ega.generation();
    kept.drawn = here;
    return pcxerr::kOk;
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
