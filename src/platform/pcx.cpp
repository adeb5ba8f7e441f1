#include "platform/pcx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "machine/machine.h"

namespace mv {

namespace {

// What the kit knows of a display: enough to place decoded bytes in video memory.
struct DisplayType {
  bool planar_ega = false;  // the only kind this kit can draw on
  int width_px = 0;
  int height_px = 0;
  int planes = 0;
  uint8_t bios_mode = 0;
  uint32_t bytes_per_line = 0;
  uint32_t page_bytes = 0;
  int pages = 0;
};

constexpr DisplayType kEgaHiDisplay{
    true, Ega::kWidth, Ega::kHeight, 4, VideoBios::kModeEgaHi, Ega::kBytesPerRow, Ega::kPageSize,
    2};

struct PcxKit {
  bool initialised = false;
  int selected = -1;
  std::array<DisplayType, kLastDisplayType + 1> types{};
};

PcxKit kit;

constexpr size_t kHeaderBytes = 128;
constexpr uint8_t kManufacturer = 0x0A;
// Far beyond any picture that fits the screen; keeps a hostile file from
// taking all host memory.
constexpr uint64_t kMaxFileBytes = 16u << 20;

struct Header {
  int width = 0, height = 0, planes = 0;
  uint32_t bytes_per_line = 0;
};

uint16_t word_at(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

// A DOS name that stays in the current directory: no drive, no directory, no "..".
bool is_bare_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// Run-length decoding that carries a run over scan-line and plane boundaries,
// as some writers let runs cross them.
class RunLengthReader {
 public:
  RunLengthReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

  // Fills out[0, n); answers how many bytes the data held.
  size_t fill(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (run_ > 0) {
        const size_t k = std::min(run_, n - done);
        std::memset(out + done, value_, k);
        run_ -= k;
        done += k;
        continue;
      }
      if (p_ == end_) break;
      const uint8_t b = *p_++;
      if ((b & 0xC0) != 0xC0) {
        out[done++] = b;
        continue;
      }
      if (p_ == end_) break;
      run_ = b & 0x3F;
      value_ = *p_++;
    }
    return done;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  size_t run_ = 0;
  uint8_t value_ = 0;
};

int16_t read_file(const std::string& name, std::vector<uint8_t>& data) {
  Dos& dos = machine().dos;
  uint16_t handle = 0;
  const int opened = dos.open(name, OpenMode::kRead, handle);
  if (opened == doserr::kFileNotFound || opened == doserr::kPathNotFound)
    return pcxerr::kFileNotFound;
  if (opened != doserr::kOk) return pcxerr::kNotOpened;
  uint64_t size = 0;
  int error = dos.file_size(handle, size);
  uint32_t done = 0;
  if (error == doserr::kOk) {
    data.resize(size_t(std::min(size, kMaxFileBytes)));
    error = dos.read(handle, data.data(), uint32_t(data.size()), done);
    data.resize(done);
  }
  dos.close(handle);
  return error == doserr::kOk ? pcxerr::kOk : pcxerr::kReadError;
}

int16_t parse_header(const std::vector<uint8_t>& data, Header& h) {
  if (data.empty() || data[0] != kManufacturer) return pcxerr::kNotPcx;
  if (data.size() < kHeaderBytes) return pcxerr::kReadError;
  const uint8_t* p = data.data();
  const int bits_per_pixel = p[3];
  const int xmin = word_at(p + 4), ymin = word_at(p + 6);
  const int xmax = word_at(p + 8), ymax = word_at(p + 10);
  h.planes = p[65];
  h.bytes_per_line = word_at(p + 66);
  h.width = xmax - xmin + 1;
  h.height = ymax - ymin + 1;
  if (bits_per_pixel != 1 || h.planes < 1 || h.planes > 4) return pcxerr::kUnsupported;
  // A window that is empty or wider than the scan lines cannot be drawn.
  if (h.width < 1 || h.height < 1 || h.bytes_per_line < uint32_t(h.width + 7) / 8)
    return pcxerr::kUnsupported;
  return pcxerr::kOk;
}

// What is written of each decoded plane row: picture bytes [first, end) of
// the row land on byte columns from `column`; the last picture byte is
// written only under `last_mask`.
struct Placement {
  int first = 0, end = 0;
  int column = 0;
  int last = 0;
  uint8_t last_mask = 0xFF;
};

void put_row(uint8_t* row, const uint8_t* line, size_t decoded, const Placement& at) {
  const int end = std::min(at.end, int(decoded));
  if (end <= at.first) return;
  uint8_t* d = row + at.column;
  const int whole_end = (end > at.last && at.last_mask != 0xFF) ? at.last : end;
  std::memcpy(d, line + at.first, size_t(whole_end - at.first));
  if (whole_end < end) {
    uint8_t& b = d[at.last - at.first];
    b = uint8_t((b & ~at.last_mask) | (line[at.last] & at.last_mask));
  }
}

void leave_adapter_plain() {
  Ega& ega = machine().ega;
  ega.out(port::kGcIndex, 5);
  ega.out(port::kGcData, 0x00);
  ega.out(port::kGcIndex, 8);
  ega.out(port::kGcData, 0xFF);
  ega.out(port::kSeqIndex, 2);
  ega.out(port::kSeqData, 0x0F);
  ega.touch();
}

int16_t draw(const std::vector<uint8_t>& data, const Header& h, const DisplayType& display, int x,
             int y, int page) {
  x = std::clamp(x, -0x10000, 0x10000);  // far off the page either way; no overflow below
  const int left_column = x >= 0 ? x / 8 : -((7 - x) / 8);
  const int picture_bytes = (h.width + 7) / 8;
  const int columns = int(display.bytes_per_line);
  Placement at;
  at.first = std::clamp(-left_column, 0, picture_bytes);
  at.end = std::clamp(columns - left_column, at.first, picture_bytes);
  at.column = left_column + at.first;
  at.last = picture_bytes - 1;
  if (h.width % 8) at.last_mask = uint8_t(0xFF << (8 - h.width % 8));
  const bool visible = at.end > at.first;

  Ega& ega = machine().ega;
  auto row_of = [&](int plane, int screen_y) {
    return ega.planes[plane].data() + uint32_t(page) * display.page_bytes +
           uint32_t(screen_y) * display.bytes_per_line;
  };
  RunLengthReader rle(data.data() + kHeaderBytes, data.data() + data.size());
  std::vector<uint8_t> line(h.bytes_per_line);
  const std::vector<uint8_t> blank(h.bytes_per_line, 0);
  int16_t result = pcxerr::kOk;
  for (int r = 0; r < h.height && result == pcxerr::kOk; ++r) {
    const int screen_y = y + r;
    if (screen_y >= display.height_px) break;
    const bool on_screen = visible && screen_y >= 0;
    for (int p = 0; p < h.planes; ++p) {
      const size_t decoded = rle.fill(line.data(), line.size());
      if (decoded < line.size()) result = pcxerr::kReadError;
      if (on_screen) {
        // One plane holds black and white: it goes to every plane.
        const int copies = h.planes == 1 ? display.planes : 1;
        for (int c = 0; c < copies; ++c) put_row(row_of(p + c, screen_y), line.data(), decoded, at);
      }
      if (result != pcxerr::kOk) break;
    }
    if (on_screen && result == pcxerr::kOk && h.planes > 1) {
      for (int p = h.planes; p < display.planes; ++p)
        put_row(row_of(p, screen_y), blank.data(), blank.size(), at);
    }
  }
  leave_adapter_plain();
  return result;
}

}  // namespace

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
  if (!kit.initialised || kit.selected < 0 || !kit.types[kit.selected].planar_ega)
    return pcxerr::kUnsupported;
  const DisplayType& display = kit.types[kit.selected];
  if (page < 0 || page >= display.pages) return pcxerr::kUnsupported;
  if (!is_bare_name(name)) return pcxerr::kFileNotFound;

  std::vector<uint8_t> data;
  if (const int16_t read = read_file(name, data); read != pcxerr::kOk) return read;
  Header h;
  if (const int16_t parsed = parse_header(data, h); parsed != pcxerr::kOk) return parsed;
  if (machine().memory.read8(lowmem::kBiosVideoMode) != display.bios_mode)
    return pcxerr::kWrongMode;
  return draw(data, h, display, x, y, page);
}

}  // namespace mv
