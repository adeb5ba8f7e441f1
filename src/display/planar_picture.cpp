#include "display/planar_picture.h"

#include <algorithm>
#include <string>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {

bool LoadIntoPage1 = false;

namespace {

constexpr int kDiskReadError = 100;
constexpr uint16_t kPage1Offset = 0x8000;
constexpr int kBytesPerScreenRow = int(Ega::kBytesPerRow);
constexpr uint8_t kGcMode = 5;
constexpr uint8_t kGcBitMask = 8;
constexpr uint8_t kSeqMapMask = 2;
// A buffer-full is at most this much, and that much is taken only when the
// heap has clearly more.
constexpr size_t kLargestBuffer = 65000;
constexpr size_t kBufferThreshold = 65500;

void CheckDos(int error) {
  if (error) throw RunError(error);
}

void SetRegister(uint16_t index_port, uint8_t index, uint8_t value) {
  Ega& ega = machine().ega;
  ega.out(index_port, index);
  ega.out(uint16_t(index_port + 1), value);
}

// Which part of the picture lands where, after cutting it to the viewport.
struct Placement {
  int first_row = 0, last_row = -1;  // picture rows drawn, inclusive
  int first_byte = 0, byte_count = 0;
  uint32_t target = 0;  // offset of the first drawn row's first byte
  bool draws() const { return last_row >= first_row && byte_count > 0; }
};

Placement Place(int x, int y, int last_row, int bytes_per_row) {
  ViewPortType view;
  GetViewSettings(view);
  Placement p;
  int left_skip = 0;
  // Left of the viewport the cut is one byte more than the pixels asked for
  // (two bytes at x = -8); the right edge is judged on the full row.
  if (x < 0) {
    left_skip = -x / 8 + 1;
    x = view.x1;
  } else {
    x += view.x1;
  }
  const int right_skip =
      view.x2 < x + 8 * (bytes_per_row - 1) ? bytes_per_row - (view.x2 - x) / 8 : 0;
  int top_skip = 0;
  if (y < 0) {
    top_skip = -y;
    y = view.y1;
  } else {
    y += view.y1;
  }
  const int bottom_skip = std::max(0, last_row - (view.y2 - y));
  p.first_row = top_skip;
  p.last_row = last_row - bottom_skip;
  p.first_byte = left_skip;
  p.byte_count = bytes_per_row - left_skip - right_skip;
  if (p.draws()) p.target = uint32_t(kBytesPerScreenRow * y + x / 8);
  return p;
}

// Reads the planes front to back in buffer-fulls of whole rows and draws the
// placed part of each plane's rows.
void DrawPlanes(uint16_t handle, int rows, int bytes_per_row, const Placement& place,
                uint16_t page_base) {
  Heap& heap = machine().heap;
  Ega& ega = machine().ega;
  const size_t row_bytes = size_t(bytes_per_row);
  const size_t largest = heap.max_avail() / Heap::kGranule * Heap::kGranule;
  size_t buffer_bytes = largest > kBufferThreshold ? kLargestBuffer : largest;
  buffer_bytes -= buffer_bytes % row_bytes;
  // At least one row; a heap without room for it is exhausted.
  buffer_bytes = std::max(buffer_bytes, row_bytes);
  auto* buffer = static_cast<uint8_t*>(heap.get(buffer_bytes));

  uint32_t filled = 0;     // bytes of the current buffer-full
  size_t next_row_at = 0;  // where the next row starts in it
  bool data_left = true;
  for (int plane = 0; plane < 4 && data_left; ++plane) {
    if (plane > 0) SetRegister(port::kSeqIndex, kSeqMapMask, uint8_t(1 << plane));
    uint32_t target = page_base + place.target;
    for (int r = 0; r < rows; ++r) {
      if (next_row_at >= filled) {
        CheckDos(machine().dos.read(handle, buffer, uint32_t(buffer_bytes), filled));
        next_row_at = 0;
        if (filled == 0) {
          data_left = false;
          break;
        }
      }
      if (r >= place.first_row && r <= place.last_row) {
        const uint8_t* row = buffer + next_row_at;
        const size_t present = std::min(row_bytes, filled - next_row_at);
        const size_t end = std::min(present, size_t(place.first_byte + place.byte_count));
        for (size_t b = size_t(place.first_byte); b < end; ++b)
          ega.write(uint16_t(target + (b - size_t(place.first_byte))), row[b]);
        target += Ega::kBytesPerRow;
      }
      next_row_at += row_bytes;
      // The rest of the last plane is not needed.
      if (plane == 3 && r == place.last_row) {
        data_left = false;
        break;
      }
    }
  }
  heap.release(buffer, buffer_bytes);
}

}  // namespace

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

void LoadPlanarPicture(int16_t x, int16_t y, std::string_view file_name, bool delete_after,
                       bool& loaded) {
  const uint16_t page_base = LoadIntoPage1 ? kPage1Offset : 0;
  loaded = true;
  const std::string name(file_name.substr(0, kPlanarNameLength));
  Dos& dos = machine().dos;
  uint16_t handle = 0;
  if (!IsBareFileName(name) || dos.open(name, OpenMode::kRead, handle) != doserr::kOk) {
    loaded = false;
    return;
  }
  uint8_t header[4] = {};
  uint32_t got = 0;
  CheckDos(dos.read(handle, header, sizeof header, got));
  if (got < sizeof header) throw RunError(kDiskReadError);
  const int last_row = header[0] | header[1] << 8;
  const int bytes_per_row = header[2] | header[3] << 8;
  const Placement place = Place(x, y, last_row, bytes_per_row);

  SetRegister(port::kGcIndex, kGcMode, 0x00);
  SetRegister(port::kGcIndex, kGcBitMask, 0xFF);
  SetRegister(port::kSeqIndex, kSeqMapMask, 0x01);
  if (place.draws()) DrawPlanes(handle, last_row + 1, bytes_per_row, place, page_base);
  CheckDos(dos.close(handle));
  if (delete_after) CheckDos(dos.remove(name));
  SetRegister(port::kSeqIndex, kSeqMapMask, 0x0F);
  SetRegister(port::kGcIndex, kGcMode, 0x00);
}

}  // namespace mv
