#include "gui/Pictures.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <utility>

namespace {

// Sum of red and green over the pixels that are at least half opaque.
std::pair<long, long> RedAndGreen(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    long red = 0, green = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!image.HasAlpha() || image.GetAlpha(x, y) >= 128) {
                red += image.GetRed(x, y);
                green += image.GetGreen(x, y);
            }
    return {red, green};
}

TEST(PicturesTest, EveryPictureDecodesAtItsSizeOnceAndForAll) {
    struct Case { const char* name; const wxBitmap& (*picture)(); int width; int height; bool alpha; };
    const Case cases[] = {
        {"logo", ProductLogoBitmap, 200, 62, false},
        {"up to date", UpToDateIcon, 16, 16, true},
        {"update available", UpdateAvailableIcon, 16, 16, true},
        {"not connected", NotConnectedIcon, 16, 16, true},
        {"brain", BrainPicture, 48, 48, true},
        {"controller", ControllerPicture, 48, 48, true},
        {"motor", MotorPicture, 48, 48, true},
        {"touch LED", TouchLedPicture, 48, 48, true},
        {"color sensor", ColorSensorPicture, 48, 48, true},
        {"gyro sensor", GyroSensorPicture, 48, 48, true},
        {"distance sensor", DistanceSensorPicture, 48, 48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxBitmap& bitmap = c.picture();
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetWidth(), c.width);
        EXPECT_EQ(bitmap.GetHeight(), c.height);
        EXPECT_EQ(bitmap.ConvertToImage().HasAlpha(), c.alpha);
        EXPECT_EQ(&c.picture(), &bitmap);
    }
    EXPECT_TRUE(ProgramIcon().IsOk());
    EXPECT_EQ(ProgramIcon().GetWidth(), 32);
}

// The state icons must not be swapped: a user reads green as fine and red as missing.
TEST(PicturesTest, StatusIconsAreGreenOrRedAsTheirMeaning) {
    for (const wxBitmap* green : {&UpToDateIcon(), &UpdateAvailableIcon()}) {
        const auto [r, g] = RedAndGreen(*green);
        EXPECT_GT(g, 2 * r);
    }
    const auto [r, g] = RedAndGreen(NotConnectedIcon());
    EXPECT_GT(r, 2 * g);
}

}  // namespace
