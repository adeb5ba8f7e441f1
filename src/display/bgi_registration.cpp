#include "display/bgi_registration.h"

#include <array>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kMaxNameLength = 8;

// Signature, banner, CR LF, Ctrl-Z, then the header: size word, length-prefixed
// name padded to 8 characters, major and minor version.
template <size_t N>
struct ImageBytes {
  std::array<uint8_t, N> bytes{};
};

constexpr size_t ImageLength(std::string_view signature, std::string_view banner) {
  return signature.size() + banner.size() + 3 + 2 + 1 + kMaxNameLength + 2;
}

template <size_t N>
constexpr ImageBytes<N> BuildImage(std::string_view signature, std::string_view banner,
                                   std::string_view name, uint8_t major, uint8_t minor) {
  ImageBytes<N> image;
  size_t at = 0;
  for (char c : signature) image.bytes[at++] = uint8_t(c);
  for (char c : banner) image.bytes[at++] = uint8_t(c);
  image.bytes[at++] = '\r';
  image.bytes[at++] = '\n';
  image.bytes[at++] = kCtrlZ;
  constexpr uint16_t kHeaderBytes = 2 + 1 + kMaxNameLength + 2;
  image.bytes[at++] = uint8_t(kHeaderBytes);
  image.bytes[at++] = uint8_t(kHeaderBytes >> 8);
  image.bytes[at++] = uint8_t(name.size());
  for (size_t i = 0; i < kMaxNameLength; ++i)
    image.bytes[at++] = i < name.size() ? uint8_t(name[i]) : 0;
  image.bytes[at++] = major;
  image.bytes[at++] = minor;
  return image;
}

constexpr std::string_view kDriverSignature("pk\x08\x08", 4);
constexpr std::string_view kDriverBanner = "BGI Device Driver (EGAVGA) 2.00 - Mar 21 1988";
constexpr std::string_view kFontSignature("PK\x08\x08", 4);
constexpr std::string_view kFontBanner = "BGI Stroked Font V1.1 - May 31, 1991";

constexpr auto kDriverImage = BuildImage<ImageLength(kDriverSignature, kDriverBanner)>(
    kDriverSignature, kDriverBanner, "EGAVGA", 2, 0);
constexpr auto kFontImage =
    BuildImage<ImageLength(kFontSignature, kFontBanner)>(kFontSignature, kFontBanner, "LITT", 1, 1);

// The message, the library's text and a line end; then the program ends.
[[noreturn]] void StopWith(std::string_view what) {
  std::string message(what);
  message += GraphErrorMsg(GraphResult());
  message += "\r\n";
  machine().dos.write_stdout(message);
  throw Halt(0);
}

}  // namespace

std::span<const uint8_t> BuiltInDriverImage() {
  return kDriverImage.bytes;
}
std::span<const uint8_t> BuiltInFontImage() {
  return kFontImage.bytes;
}

void RegisterDriverAndFont() {
  RegisterDriverAndFont(kDriverImage.bytes.data(), kFontImage.bytes.data());
}

void RegisterDriverAndFont(const void* driver_image, const void* font_image) {
  if (RegisterBGIdriver(driver_image) < 0) StopWith("Error registering driver: ");
  if (RegisterBGIfont(font_image) < 0) StopWith("Error registering font: ");
}

}  // namespace mv
