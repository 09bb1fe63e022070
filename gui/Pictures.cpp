#include "gui/Pictures.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>

#include <cstdint>
#include <vector>

#include "app/DeviceCatalog.h"

#include "images/brain_2x_png.h"
#include "images/brain_png.h"
#include "images/color_sensor_2x_png.h"
#include "images/color_sensor_png.h"
#include "images/controller_2x_png.h"
#include "images/controller_png.h"
#include "images/distance_sensor_2x_png.h"
#include "images/distance_sensor_png.h"
#include "images/gyro_sensor_2x_png.h"
#include "images/gyro_sensor_png.h"
#include "images/logo_png.h"
#include "images/motor_2x_png.h"
#include "images/motor_png.h"
#include "images/not_connected_png.h"
#include "images/program_icon_png.h"
#include "images/touch_led_2x_png.h"
#include "images/touch_led_png.h"
#include "images/up_to_date_png.h"
#include "images/update_available_png.h"
#include "images/waiting_png.h"

// A function-local static is built once, on first use, and lives until exit.
#define OKTU_PICTURE(Accessor, name)                                        \
    const wxBitmap& Accessor() {                                            \
        static const wxBitmap bitmap = wxBITMAP_PNG_FROM_DATA(name);        \
        return bitmap;                                                      \
    }

OKTU_PICTURE(ProductLogoBitmap, logo)
OKTU_PICTURE(UpToDateIcon, up_to_date)
OKTU_PICTURE(UpdateAvailableIcon, update_available)
OKTU_PICTURE(NotConnectedIcon, not_connected)
OKTU_PICTURE(WaitingIcon, waiting)

namespace {

// A drawing rendered at 1x and at 2x, each decoded when a window first asks for its size: a
// window on an ordinary display never needs the 2x rendering, which takes four times as long to
// decode as the 1x one, seven times over while the window opens. Sizes between and beyond are
// scaled as the toolkit's own bundles do: down from the nearest larger rendering, which looks
// better than scaling up, and up only past the largest.
class PngRenderings : public wxBitmapBundleImpl {
public:
    PngRenderings(const unsigned char* png1x, size_t length1x, const unsigned char* png2x, size_t length2x)
        : m_renderings{{png1x, length1x, {}}, {png2x, length2x, {}}}, m_size(PngSize(png1x, length1x)) {}

    wxSize GetDefaultSize() const override { return m_size; }
    wxSize GetPreferredBitmapSizeAtScale(double scale) const override { return DoGetPreferredSize(scale); }

    wxBitmap GetBitmap(const wxSize& size) override {
        for (size_t i = 0; i < 2; ++i)
            if (size == m_size * static_cast<int>(i + 1)) return Decoded(i);
        for (const wxBitmap& scaled : m_scaled)
            if (scaled.GetSize() == size) return scaled;
        const size_t from = size.x <= m_size.x ? 0 : size.x <= 2 * m_size.x ? 1 : GetIndexToUpscale(size);
        wxBitmap scaled = Decoded(from);
        wxBitmap::Rescale(scaled, size);
        m_scaled.push_back(scaled);
        return scaled;
    }

protected:
    double GetNextAvailableScale(size_t& i) const override { return i < 2 ? static_cast<double>(++i) : 0.0; }

private:
    struct Rendering {
        const unsigned char* png;
        size_t length;
        wxBitmap decoded;
    };

    // The width and height a PNG's header gives, so that the size is known without decoding.
    static wxSize PngSize(const unsigned char* png, size_t length) {
        const size_t kWidthAt = 16;  // after the signature, the header chunk's length and type
        if (length < kWidthAt + 8) return wxBitmap::NewFromPNGData(png, length).GetSize();
        auto bigEndian = [png](size_t at) {
            return static_cast<int>(uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                                    uint32_t{png[at + 2]} << 8 | uint32_t{png[at + 3]});
        };
        return wxSize(bigEndian(kWidthAt), bigEndian(kWidthAt + 4));
    }

    const wxBitmap& Decoded(size_t index) {
        Rendering& rendering = m_renderings[index];
        if (!rendering.decoded.IsOk()) rendering.decoded = wxBitmap::NewFromPNGData(rendering.png, rendering.length);
        return rendering.decoded;
    }

    Rendering m_renderings[2];
    const wxSize m_size;
    std::vector<wxBitmap> m_scaled;
};

}  // namespace

#define OKTU_DEVICE_PICTURE(Accessor, name)                                                                 \
    const wxBitmapBundle& Accessor() {                                                                      \
        static const wxBitmapBundle bundle = wxBitmapBundle::FromImpl(                                      \
            new PngRenderings(name##_png, sizeof(name##_png), name##_2x_png, sizeof(name##_2x_png)));       \
        return bundle;                                                                                      \
    }

OKTU_DEVICE_PICTURE(BrainPicture, brain)
OKTU_DEVICE_PICTURE(ControllerPicture, controller)
OKTU_DEVICE_PICTURE(MotorPicture, motor)
OKTU_DEVICE_PICTURE(TouchLedPicture, touch_led)
OKTU_DEVICE_PICTURE(ColorSensorPicture, color_sensor)
OKTU_DEVICE_PICTURE(GyroSensorPicture, gyro_sensor)
OKTU_DEVICE_PICTURE(DistanceSensorPicture, distance_sensor)

const wxIcon& ProgramIcon() {
    static const wxIcon icon = [] {
        wxIcon made;
        made.CopyFromBitmap(wxBITMAP_PNG_FROM_DATA(program_icon));
        return made;
    }();
    return icon;
}

const wxBitmapBundle& DevicePicture(int type) {
    switch (type) {
        case CONTROLLER: return ControllerPicture();
        case MOTOR: return MotorPicture();
        case LED_SENSOR: return TouchLedPicture();
        case RGB_SENSOR: return ColorSensorPicture();
        case GYRO_SENSOR: return GyroSensorPicture();
        case SONAR_SENSOR: return DistanceSensorPicture();
        default: return BrainPicture();
    }
}
