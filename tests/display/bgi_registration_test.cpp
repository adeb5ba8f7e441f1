// Registration of the built-in driver and font, and the stop when one is refused.
#include "display/bgi_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {
namespace {

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphReset();
    // Everything written to standard output reaches the screen through the
    // video BIOS's teletype; keep a copy on the way.
    const FarPtr bios = machine_.interrupts.vector(0x10);
    machine_.interrupts.set_vector(0x10, machine_.interrupts.install([this, bios](Regs& r) {
      if (r.ah() == 0x0E) output_ += char(r.al());
      machine_.interrupts.call(bios, r);
    }));
  }
  void TearDown() override { GraphReset(); }

  Machine machine_;
  CurrentMachine current_{machine_};
  std::string output_;
};

TEST_F(RegistrationTest, BuiltInImagesOpenWithTheLibrarysSignaturesAndBanners) {
  const auto starts_with = [](std::span<const uint8_t> image, std::string_view opening) {
    return image.size() > opening.size() &&
           std::string_view(reinterpret_cast<const char*>(image.data()), opening.size()) == opening;
  };
  EXPECT_TRUE(
      starts_with(BuiltInDriverImage(),
                  std::string_view("pk\x08\x08"
                                   "BGI Device Driver (EGAVGA) 2.00 - Mar 21 1988\r\n\x1A")));
  EXPECT_TRUE(starts_with(BuiltInFontImage(),
                          std::string_view("PK\x08\x08"
                                           "BGI Stroked Font V1.1 - May 31, 1991\r\n\x1A")));
}

TEST_F(RegistrationTest, BuiltInImagesAreAcceptedSilentlyAndGraphicsStarts) {
  RegisterDriverAndFont();
  EXPECT_EQ(output_, "");
  int driver = gfx::kEga, mode = gfx::kEgaHi;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), gfx::grOk);
  EXPECT_EQ(machine_.video_bios.mode(), VideoBios::kModeEgaHi);
}

TEST_F(RegistrationTest, ARefusedImageStopsTheProgramWithItsMessageAndExitCodeZero) {
  static const char kJunk[] = "MZ not an image";
  const void* driver = BuiltInDriverImage().data();
  const void* font = BuiltInFontImage().data();
  struct Case {
    const char* what;
    const void* driver;
    const void* font;
    std::string output;
  };
  const Case cases[] = {
      {"bad driver", kJunk, font, "Error registering driver: Invalid device driver file\r\n"},
      {"font as driver", font, font, "Error registering driver: Invalid device driver file\r\n"},
      {"bad font", driver, kJunk, "Error registering font: Invalid font file\r\n"},
      {"driver as font", driver, driver, "Error registering font: Invalid font file\r\n"},
      // The driver's failure ends it before the font is tried.
      {"both bad", kJunk, kJunk, "Error registering driver: Invalid device driver file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphReset();
    output_.clear();
    bool went_on = false;
    const int exit_code = machine_.dos.run([&] {
      RegisterDriverAndFont(c.driver, c.font);
      went_on = true;
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(went_on);
    EXPECT_EQ(output_, c.output);
  }
}

}  // namespace
}  // namespace mv
