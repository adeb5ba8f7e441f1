#pragma once
// Small value types shared by every layer of the virtual PC and the program on it.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the state block and saved images are laid out little-endian in host memory");

namespace mv {

// A real-mode segment:offset address, stored offset first as in the vector table.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;
  constexpr uint32_t linear() const { return (uint32_t{segment} << 4) + offset; }
  constexpr uint32_t packed() const { return (uint32_t{segment} << 16) | offset; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// The register record of a software interrupt call, in the order the DOS
// register-record type keeps them.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t al() const { return uint8_t(ax); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }

  static constexpr uint16_t kCarry = 0x0001;
  bool carry() const { return flags & kCarry; }
  void set_carry(bool on) { flags = on ? uint16_t(flags | kCarry) : uint16_t(flags & ~kCarry); }
};

// A short string as the DOS program keeps it: a length byte, then up to 255
// characters (code page 866). Exactly 256 bytes, so it can live in the state block.
struct PString {
  std::array<uint8_t, 256> bytes{};

  PString() = default;
  PString(std::string_view s) { assign(s); }  // NOLINT: as convenient as the original's literals

  uint8_t length() const { return bytes[0]; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes.data() + 1), bytes[0]};
  }
  std::string str() const { return std::string(view()); }
  // Concatenation and assignment cut at 255 characters, as the original's strings do.
  void assign(std::string_view s) {
    size_t n = s.size() > 255 ? 255 : s.size();
    bytes[0] = uint8_t(n);
    if (n) std::memcpy(bytes.data() + 1, s.data(), n);
  }
  PString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  friend bool operator==(const PString& a, const PString& b) { return a.view() == b.view(); }
};
static_assert(sizeof(PString) == 256);

}  // namespace mv
