#include "stand_ins/pcx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "stand_ins/adapter_state.h"
#include "stand_ins/pcx_cache.h"
#include "stand_ins/pcx_decoders.h"
#include "stand_ins/pcx_display.h"

namespace mv {

namespace {

using pcx::DecodedPicture;
using pcx::DisplayType;
using pcx::Header;
using pcx::kHeaderBytes;
using pcx::RunLengthReader;

constexpr DisplayType kEgaHiDisplay{
    true, Ega::kWidth, Ega::kHeight, 4, VideoBios::kModeEgaHi, Ega::kBytesPerRow, Ega::kPageSize,
    2};

struct PcxKit {
  bool initialised = false;
  int selected = -1;
  std::array<DisplayType, kLastDisplayType + 1> types{};
  std::vector<uint8_t> reading;
  pcx::PictureCache cache;
};

PcxKit kit;

constexpr uint8_t kManufacturer = 0x0A;
// Far beyond any picture that fits the screen; keeps a hostile file from
// taking all host memory.
constexpr uint64_t kMaxFileBytes = 16u << 20;
// Pictures are kept decoded up to this size of file and of scan lines (a full
// screen takes 112,000 bytes); larger ones are decoded as they are drawn.
constexpr size_t kMaxKeptBytes = 1u << 20;

uint16_t word_at(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

// A DOS name that stays in the current directory: no drive, no directory, no "..".
bool is_bare_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// Reads the named file, or the host file `resolved` names when it is known to
// be what the name means.
int16_t read_file(const std::string& name, const std::filesystem::path* resolved,
                  std::vector<uint8_t>& data) {
  Dos& dos = machine().dos;
  uint16_t handle = 0;
  const int opened = resolved ? dos.open_resolved(*resolved, OpenMode::kRead, handle)
                              : dos.open(name, OpenMode::kRead, handle);
  if (opened == doserr::kFileNotFound || opened == doserr::kPathNotFound)
    return pcxerr::kFileNotFound;
  if (opened != doserr::kOk) return pcxerr::kNotOpened;
  uint64_t size = 0;
  int error = dos.file_size(handle, size);
  uint32_t done = 0;
  if (error == doserr::kOk) {
    pcx::GrowAtOnce(data, size_t(std::min(size, kMaxFileBytes)));
    error = dos.read(handle, data.data(), uint32_t(data.size()), done);
    data.resize(done);
  }
  dos.close(handle);
  return error == doserr::kOk ? pcxerr::kOk : pcxerr::kReadError;
}

int16_t draw_decoding(const std::vector<uint8_t>& data, const Header& h, const DisplayType& display,
                      int x, int y, int page) {
  RunLengthReader rle(data.data() + kHeaderBytes, data.data() + data.size());
  std::vector<uint8_t> buffer(h.bytes_per_line);
  return pcx::draw(h, display, x, y, page, [&](const uint8_t*& line) {
    line = buffer.data();
    return rle.fill(buffer.data(), buffer.size());
  });
}

}  // namespace

int16_t ReadPcxHeader(const std::vector<uint8_t>& data, PcxHeader& h) {
  h = PcxHeader{};
  if (data.empty() || data[0] != kManufacturer) {
    if (!data.empty()) h.manufacturer = data[0];
    return pcxerr::kNotPcx;
  }
  if (data.size() < kHeaderBytes) return pcxerr::kReadError;
  const uint8_t* p = data.data();
  h.manufacturer = p[0];
  h.version = p[1];
  h.encoding = p[2];
  h.bits_per_pixel = p[3];
  h.xmin = word_at(p + 4);
  h.ymin = word_at(p + 6);
  h.xmax = word_at(p + 8);
  h.ymax = word_at(p + 10);
  std::memcpy(h.palette.data(), p + 16, h.palette.size());
  h.planes = p[65];
  h.bytes_per_line = word_at(p + 66);
  h.width = h.xmax - h.xmin + 1;
  h.height = h.ymax - h.ymin + 1;
  if (h.bits_per_pixel != 1 || h.planes < 1 || h.planes > 4) return pcxerr::kUnsupported;
  // A window that is empty or wider than the scan lines cannot be drawn.
  if (h.width < 1 || h.height < 1 || h.bytes_per_line < uint32_t(h.width + 7) / 8)
    return pcxerr::kUnsupported;
  return pcxerr::kOk;
}

int16_t DecodePcx(const std::vector<uint8_t>& data, PcxHeader& h, std::vector<uint8_t>& indices) {
  indices.clear();
  if (const int16_t parsed = ReadPcxHeader(data, h); parsed != pcxerr::kOk) return parsed;
  indices.assign(size_t(h.width) * size_t(h.height), 0);
  RunLengthReader rle(data.data() + kHeaderBytes, data.data() + data.size());
  std::vector<uint8_t> line(h.bytes_per_line);
  // One plane holds black and white: it stands for all four.
  const uint8_t one_plane_bits = h.planes == 1 ? 0x0F : 0x01;
  for (int y = 0; y < h.height; ++y) {
    uint8_t* row = indices.data() + size_t(y) * size_t(h.width);
    for (int p = 0; p < h.planes; ++p) {
      if (rle.fill(line.data(), line.size()) < line.size()) return pcxerr::kReadError;
      const uint8_t bits = uint8_t(one_plane_bits << p);
      for (int x = 0; x < h.width; ++x)
        if (line[size_t(x) / 8] & (0x80 >> (x % 8))) row[x] |= bits;
    }
  }
  return pcxerr::kOk;
}

void PcxKitInit() {
  kit = PcxKit{};
  kit.types[kDisplayEgaHi] = kEgaHiDisplay;
  kit.initialised = true;
}

int16_t SetDisplayType(int16_t type) {
  if (type < 0 || type > kLastDisplayType) return pcxerr::kUnsupported;
  kit.selected = type;
  return pcxerr::kOk;
}

int16_t PcxDisplay(const std::string& name, int x, int y, int page) {
  machine().frontend->picture_shown(name);
  if (!kit.initialised || kit.selected < 0 || !kit.types[kit.selected].planar_ega)
    return pcxerr::kUnsupported;
  const DisplayType& display = kit.types[kit.selected];
  if (page < 0 || page >= display.pages) return pcxerr::kUnsupported;
  if (!is_bare_name(name)) return pcxerr::kFileNotFound;

  if (kept_is_current(kit.cache, name)) {
    if (machine().memory.read8(lowmem::kBiosVideoMode) != display.bios_mode)
      return pcxerr::kWrongMode;
    const Header& h = kit.cache.last.header;
    return draw_kept(kit.cache, h, display, x, y, page, bytes_needed_for(h, display, y));
  }
  kit.cache.last.watched = false;
  const std::filesystem::path* watched = watch_before_reading(kit.cache, name);
  const bool watching = watched != nullptr;

  std::vector<uint8_t>& data = kit.reading;
  if (const int16_t read = read_file(name, watched, data); read != pcxerr::kOk) return read;
  Header h;
  if (const int16_t parsed = ReadPcxHeader(data, h); parsed != pcxerr::kOk) return parsed;
  if (machine().memory.read8(lowmem::kBiosVideoMode) != display.bios_mode)
    return pcxerr::kWrongMode;
  const size_t bytes_needed = bytes_needed_for(h, display, y);
  if (data.size() <= kMaxKeptBytes && bytes_needed <= kMaxKeptBytes) {
    DecodedPicture& kept = kit.cache.last;
    if (kept.file != data) {
      kept.file.swap(data);
      kept.prepared = 0;
      kept.shown = 0;
      kept.drawn = {};
    }
    kept.header = h;
    kept.watched = watching;
    kept.name = name;
    kept.directory = machine().dos.current_dir;
    return draw_kept(kit.cache, h, display, x, y, page, bytes_needed);
  }
  const int16_t result = draw_decoding(data, h, display, x, y, page);
  std::vector<uint8_t>().swap(data);  // a file this large is not kept
  return result;
}

}  // namespace mv
