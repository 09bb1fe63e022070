#pragma once
// The pictures built into the program. Each accessor decodes its PNG on its first call and
// returns the same bitmap from then on. The PNG handler must be installed first
// (wxInitAllImageHandlers), or the bitmaps come out invalid. The device pictures are
// bundles of a 1x and a 2x rendering of their drawing, so that they stay sharp on a display
// scaled to 2x; each rendering is decoded when a window first asks for it.

class wxBitmap;
class wxBitmapBundle;
class wxIcon;

const wxBitmap& ProductLogoBitmap();        // 200 x 62
const wxBitmap& UpToDateIcon();             // 16 x 16
const wxBitmap& UpdateAvailableIcon();      // 16 x 16
const wxBitmap& NotConnectedIcon();         // 16 x 16
// Not started yet, or waiting for the check for new firmware.
const wxBitmap& WaitingIcon();              // 16 x 16
const wxBitmapBundle& BrainPicture();       // 48 x 48 (and 96 x 96), and the rest of the device rows
const wxBitmapBundle& ControllerPicture();
const wxBitmapBundle& MotorPicture();
const wxBitmapBundle& TouchLedPicture();
const wxBitmapBundle& ColorSensorPicture();
const wxBitmapBundle& GyroSensorPicture();
const wxBitmapBundle& DistanceSensorPicture();
const wxIcon& ProgramIcon();                // 32 x 32
// The picture of a device type (a DeviceType); the brain's for a type outside the catalogue.
const wxBitmapBundle& DevicePicture(int type);
