#include "frontend/headless/png_stored.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "frontend/headless/png.h"

namespace mv {

namespace {

const std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBig32(out, uint32_t(data.size()));
  const size_t crc_start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = crc_start; i < out.size(); ++i)
    crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  PutBig32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> EncodeStoredPng(const uint8_t* rgb, int width, int height) {
  const size_t row_bytes = size_t(width) * 3;
  // Each row after its filter byte (0: none).
  std::vector<uint8_t> raw;
  raw.reserve((row_bytes + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + size_t(y) * row_bytes, rgb + size_t(y + 1) * row_bytes);
  }

  // zlib stream: header (deflate, 32 KiB window, no preset dictionary, check
  // bits making it a multiple of 31), stored blocks of at most 65535 bytes,
  // Adler-32 of the raw bytes.
  constexpr size_t kMaxBlock = 65535;
  std::vector<uint8_t> zlib = {0x78, 0x01};
  zlib.reserve(raw.size() + raw.size() / kMaxBlock * 5 + 16);
  size_t at = 0;
  do {
    const size_t length = std::min(kMaxBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(uint8_t(length));
    zlib.push_back(uint8_t(length >> 8));
    zlib.push_back(uint8_t(~length));
    zlib.push_back(uint8_t(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(at),
                raw.begin() + std::ptrdiff_t(at + length));
    at += length;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < raw.size();) {
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
    const size_t end = std::min(raw.size(), i + 5552);
    for (; i < end; ++i) {
      a += raw[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  PutBig32(zlib, (b << 16) | a);

  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(width));
  PutBig32(header, uint32_t(height));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, no interlace

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", {});
  return file;
}

std::optional<std::string> WritePng(const std::string& path, const uint8_t* rgb, int width,
                                    int height) {
  const std::vector<uint8_t> bytes = EncodeStoredPng(rgb, width, height);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int write_errno = errno;
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return "cannot write " + path + ": " + std::strerror(written ? errno : write_errno);
  }
  return std::nullopt;
}

}  // namespace mv
