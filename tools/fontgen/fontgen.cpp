// fontgen: turns 8 x 14 console fonts (PSF1 or PSF2, gzip-compressed or not,
// with a Unicode table) into the code-page-866 font table of the video BIOS.
//
//   fontgen OUTPUT.cpp FONT.psf[.gz] [FILL-IN.psf[.gz] ...]
//
// Each of the 256 cp866 bytes is looked up by its Unicode code point in the
// first font; a code point it lacks is taken from the fill-in fonts in order,
// then from a near look-alike, and a blank cell is the last resort.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;

// What each cp866 byte shows, as the IBM character set draws it: the control
// range as its pictures, 0x7F as the house, then Cyrillic and box drawing.
constexpr std::array<char32_t, 256> kCp866 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

// Look-alikes for code points that console fonts often leave out.
const std::multimap<char32_t, char32_t> kLookAlikes = {
    {0x2219, 0x00B7}, {0x2219, 0x2022}, {0x00B7, 0x2219}, {0x2022, 0x2219}, {0x00A0, 0x0020},
    {0x25D8, 0x2588}, {0x25D9, 0x25D8}, {0x25AC, 0x2584}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0},
    {0x263C, 0x2600}, {0x221F, 0x2514}, {0x2302, 0x0394},
};

struct Font {
  int glyph_count = 0;
  int bytes_per_glyph = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> glyph_of;  // code point -> glyph number
};

std::vector<uint8_t> ReadMaybeGzipped(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");  // reads plain files unchanged as well
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> data;
  std::array<uint8_t, 65536> chunk{};
  for (;;) {
    int n = gzread(in, chunk.data(), unsigned(chunk.size()));
    if (n < 0) {
      gzclose(in);
      throw std::runtime_error("cannot decompress " + path);
    }
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  }
  gzclose(in);
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
         uint32_t(d[at + 3]) << 24;
}

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Decodes one UTF-8 sequence at d[at]; advances at.
char32_t Utf8At(const std::vector<uint8_t>& d, size_t& at, size_t end) {
  uint8_t lead = d[at++];
  int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    Require(at < end, "truncated UTF-8 in the Unicode table");
    cp = (cp << 6) | (d[at++] & 0x3F);
  }
  return cp;
}

Font ParsePsf(const std::vector<uint8_t>& d) {
  Font font;
  size_t table_at = 0;
  bool has_table = false;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    uint8_t mode = d[2];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    font.bytes_per_glyph = d[3];
    has_table = (mode & 0x06) != 0;
    Require(font.bytes_per_glyph == kCellHeight, "the font is not 8 x 14");
    size_t glyphs_at = 4;
    table_at = glyphs_at + size_t(font.glyph_count) * font.bytes_per_glyph;
    Require(d.size() >= table_at, "the font file is truncated");
    font.glyphs.assign(d.begin() + glyphs_at, d.begin() + table_at);
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    uint32_t header_size = Le32(d, 8);
    has_table = Le32(d, 12) & 1;
    font.glyph_count = int(Le32(d, 16));
    font.bytes_per_glyph = int(Le32(d, 20));
    uint32_t height = Le32(d, 24), width = Le32(d, 28);
    Require(width == kCellWidth && height == kCellHeight && font.bytes_per_glyph == kCellHeight,
            "the font is not 8 x 14");
    Require(font.glyph_count > 0 && font.glyph_count <= 65536, "bad glyph count");
    table_at = header_size + size_t(font.glyph_count) * font.bytes_per_glyph;
    Require(header_size >= 32 && d.size() >= table_at, "the font file is truncated");
    font.glyphs.assign(d.begin() + header_size, d.begin() + table_at);
  } else {
    throw std::runtime_error("not a PSF font");
  }
  Require(has_table, "the font has no Unicode table");

  // Per glyph: single code points, then optional combining sequences (which
  // a one-byte code page cannot use), then the terminator.
  size_t at = table_at;
  for (int glyph = 0; glyph < font.glyph_count && at < d.size(); ++glyph) {
    bool in_sequence = false;
    if (!psf2) {
      while (at + 1 < d.size()) {
        uint16_t unit = uint16_t(d[at] | d[at + 1] << 8);
        at += 2;
        if (unit == 0xFFFF) break;
        if (unit == 0xFFFE)
          in_sequence = true;
        else if (!in_sequence)
          font.glyph_of.emplace(unit, glyph);
      }
    } else {
      while (at < d.size()) {
        uint8_t lead = d[at];
        if (lead == 0xFF) {
          ++at;
          break;
        }
        if (lead == 0xFE) {
          ++at;
          in_sequence = true;
          continue;
        }
        char32_t cp = Utf8At(d, at, d.size());
        if (!in_sequence) font.glyph_of.emplace(cp, glyph);
      }
    }
  }
  return font;
}

const uint8_t* GlyphIn(const Font& font, char32_t cp) {
  auto it = font.glyph_of.find(cp);
  if (it == font.glyph_of.end()) return nullptr;
  return font.glyphs.data() + size_t(it->second) * font.bytes_per_glyph;
}

const uint8_t* GlyphFor(const std::vector<Font>& fonts, char32_t cp) {
  for (const Font& font : fonts)
    if (const uint8_t* glyph = GlyphIn(font, cp)) return glyph;
  return nullptr;
}

std::string Hex(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(cp));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fontgen OUTPUT.cpp FONT.psf[.gz] [FILL-IN.psf[.gz] ...]\n";
    return 2;
  }
  const char* output_path = argv[1];
  try {
    std::vector<Font> fonts;
    std::string sources;
    for (int i = 2; i < argc; ++i) {
      try {
        fonts.push_back(ParsePsf(ReadMaybeGzipped(argv[i])));
      } catch (const std::exception& e) {
        throw std::runtime_error(std::string(argv[i]) + ": " + e.what());
      }
      sources += (i > 2 ? ", " : "") + std::string(argv[i]);
    }
    static const std::array<uint8_t, kCellHeight> kBlank{};

    std::ostringstream out;
    out << "// Generated at build time by fontgen from " << sources << ". Do not edit.\n"
        << "#include \"machine/video_bios.h\"\n\nnamespace mv {\n\n"
        << "const uint8_t kFont8x14[256][14] = {\n";
    std::vector<std::string> blanks;
    for (int byte = 0; byte < 256; ++byte) {
      char32_t wanted = kCp866[byte];
      const uint8_t* glyph = wanted == 0 ? kBlank.data() : GlyphFor(fonts, wanted);
      for (auto [it, end] = kLookAlikes.equal_range(wanted); !glyph && it != end; ++it)
        glyph = GlyphFor(fonts, it->second);
      if (!glyph) {
        blanks.push_back(Hex(wanted));
        glyph = kBlank.data();
      }
      out << "    {";
      for (int row = 0; row < kCellHeight; ++row) {
        char cell[8];
        std::snprintf(cell, sizeof cell, "0x%02X", glyph[row]);
        out << cell << (row + 1 < kCellHeight ? ", " : "");
      }
      char note[32];
      std::snprintf(note, sizeof note, "},  // %02X %s\n", byte, Hex(wanted).c_str());
      out << note;
    }
    out << "};\n\n}  // namespace mv\n";

    std::ofstream file(output_path, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) throw std::runtime_error(std::string("cannot write ") + output_path);
    if (!blanks.empty()) {
      std::cerr << "fontgen: blank cells for code points the font lacks:";
      for (const auto& b : blanks) std::cerr << ' ' << b;
      std::cerr << '\n';
    }
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
