#pragma once
// The pictures built into the program. Each accessor decodes its PNG on its first call and
// returns the same bitmap from then on. The PNG handler must be installed first
// (wxInitAllImageHandlers), or the bitmaps come out invalid.

class wxBitmap;
class wxIcon;

const wxBitmap& ProductLogoBitmap();        // 200 x 62
const wxBitmap& UpToDateIcon();             // 16 x 16
const wxBitmap& UpdateAvailableIcon();      // 16 x 16
const wxBitmap& NotConnectedIcon();         // 16 x 16
const wxBitmap& BrainPicture();             // 48 x 48, and the rest of the device rows
const wxBitmap& ControllerPicture();
const wxBitmap& MotorPicture();
const wxBitmap& TouchLedPicture();
const wxBitmap& ColorSensorPicture();
const wxBitmap& GyroSensorPicture();
const wxBitmap& DistanceSensorPicture();
const wxIcon& ProgramIcon();                // 32 x 32
// The picture of a device type (a DeviceType); the brain's for a type outside the catalogue.
const wxBitmap& DevicePicture(int type);
