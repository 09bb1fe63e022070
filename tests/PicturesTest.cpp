#include "gui/Pictures.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <cstdlib>
#include <utility>

#include "app/DeviceCatalog.h"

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
        {"waiting", WaitingIcon, 16, 16, true},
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

// Mean difference of two pictures of the same size, over all four channels (0 to 255).
double MeanDifference(const wxImage& a, const wxImage& b) {
    double sum = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            sum += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) + std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) +
                   std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) + std::abs(a.GetAlpha(x, y) - b.GetAlpha(x, y));
    return sum / (4.0 * a.GetWidth() * a.GetHeight());
}

// At 2x a device picture is its own drawing rendered at twice the size: the same picture as
// at 1x, with detail that a 1x picture stretched to 2x does not have.
TEST(PicturesTest, DevicePicturesAreTheSameDrawingSharpAt1xAnd2x) {
    struct Case { const char* name; const wxBitmapBundle& (*picture)(); };
    const Case cases[] = {
        {"brain", BrainPicture},          {"controller", ControllerPicture},
        {"motor", MotorPicture},          {"touch LED", TouchLedPicture},
        {"color sensor", ColorSensorPicture}, {"gyro sensor", GyroSensorPicture},
        {"distance sensor", DistanceSensorPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxBitmapBundle& bundle = c.picture();
        ASSERT_TRUE(bundle.IsOk());
        EXPECT_EQ(bundle.GetDefaultSize(), wxSize(48, 48));
        EXPECT_EQ(&c.picture(), &bundle);
        const wxImage single = bundle.GetBitmap(wxSize(48, 48)).ConvertToImage();
        const wxImage doubled = bundle.GetBitmap(wxSize(96, 96)).ConvertToImage();
        ASSERT_EQ(doubled.GetSize(), wxSize(96, 96));
        ASSERT_TRUE(single.HasAlpha() && doubled.HasAlpha());

        EXPECT_LT(MeanDifference(doubled.Scale(48, 48, wxIMAGE_QUALITY_BOX_AVERAGE), single), 8.0)
            << "the 2x picture shows the same drawing";
        for (const wxImageResizeQuality stretch :
             {wxIMAGE_QUALITY_NEAREST, wxIMAGE_QUALITY_BILINEAR, wxIMAGE_QUALITY_HIGH})
            EXPECT_GT(MeanDifference(doubled, single.Scale(96, 96, stretch)), 1.0)
                << "the 2x picture is not the 1x one stretched";
        // A display scaled by another factor gets the picture scaled to its own size.
        for (const int side : {24, 72, 144, 192})
            EXPECT_EQ(bundle.GetBitmap(wxSize(side, side)).GetSize(), wxSize(side, side)) << side;
        EXPECT_EQ(bundle.GetPreferredBitmapSizeAtScale(2.0), wxSize(96, 96));
    }
    // A device type picks its own picture; a type outside the catalogue shows the brain.
    EXPECT_EQ(&DevicePicture(MOTOR), &MotorPicture());
    EXPECT_EQ(&DevicePicture(0), &BrainPicture());
}

// The state icons must not be swapped: a user reads green as fine and red as missing.
TEST(PicturesTest, StatusIconsAreGreenOrRedAsTheirMeaning) {
    for (const wxBitmap* green : {&UpToDateIcon(), &UpdateAvailableIcon()}) {
        const auto [r, g] = RedAndGreen(*green);
        EXPECT_GT(g, 2 * r);
    }
    const auto [r, g] = RedAndGreen(NotConnectedIcon());
    EXPECT_GT(r, 2 * g);
    // Waiting (a device not started, a row waiting for the check) is grey: not read as missing.
    const auto [waitingRed, waitingGreen] = RedAndGreen(WaitingIcon());
    EXPECT_GT(waitingRed, 0);
    EXPECT_LT(std::labs(waitingRed - waitingGreen), waitingRed / 10);
}

}  // namespace
