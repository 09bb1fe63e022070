#include "gui/Pictures.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>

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

// The toolkit picks the rendering nearest the window's scale and only scales what lies between.
#define OKTU_DEVICE_PICTURE(Accessor, name)                                                        \
    const wxBitmapBundle& Accessor() {                                                             \
        static const wxBitmapBundle bundle =                                                       \
            wxBitmapBundle::FromBitmaps(wxBITMAP_PNG_FROM_DATA(name), wxBITMAP_PNG_FROM_DATA(name##_2x)); \
        return bundle;                                                                             \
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
