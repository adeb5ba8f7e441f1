#pragma once
// The graphics driver and the stroked font the program carries in its own
// image, registered with the graphics library at start-up so that entering
// graphics needs no file on disk.
#include <cstddef>
#include <cstdint>
#include <span>

namespace mv {

// The built-in images. Each opens as the library's files do: a four-byte
// signature ("pk" 08h 08h for a driver, "PK" 08h 08h for a font), a banner
// that ends with CR LF and Ctrl-Z so that typing the file shows it, then a
// header of ours: its size in bytes (word), the name as a length byte and
// up to 8 characters, and the version as major and minor bytes.
std::span<const uint8_t> BuiltInDriverImage();
std::span<const uint8_t> BuiltInFontImage();

// Start-up: registers the built-in driver, then the built-in font. A failure
// writes "Error registering driver: " (or "font: ") with the library's text
// for the error and a line end to standard output and ends the program with
// exit code 0.
void RegisterDriverAndFont();
// The same with other images.
void RegisterDriverAndFont(const void* driver_image, const void* font_image);

}  // namespace mv
