#pragma once
// The text bootloader of the controller and of the port devices, reached through the
// brain's pass-through once StartJoystickBootloader or StartI2CBootloader succeeded:
// erase, then every segment as hex text with a running checksum after each 64-byte
// block, then start the new program at its reset vector.

#include <cstdint>

#include "lib/clock/Clock.h"
#include "lib/error/Error.h"

class BrainProtocol;
class BrainLinkReports;
struct FirmwareImage;

inline constexpr int kEraseTries = 3;
// The device acknowledges, and the checksum is compared, after each block of this many bytes.
inline constexpr uint32_t kDownloadBlockSize = 64;
// The reset vector's two bytes; they are not written but given to the go command.
inline constexpr uint32_t kResetVectorLow = 0xFFFE;
inline constexpr uint32_t kResetVectorHigh = 0xFFFF;
inline constexpr uint16_t kNoResetVector = 0xFFFF;

class BootloaderDownload {
public:
    // Progress reports go to reports; the erase pause is waited on clock.
    BootloaderDownload(BrainProtocol& protocol, BrainLinkReports& reports, Clock& clock = SystemClock())
        : m_protocol(protocol), m_reports(reports), m_clock(clock) {}

    // EraseFailed when no try was acknowledged.
    Error Erase();
    // Sends image; type and port only name the device in the progress reports, which run
    // from startPercent over spanPercent. CommandNotSent, NoChecksum, NoAcknowledgement,
    // ChecksumMismatch, or ImageRefused for an image reaching past 0xFFFF (nothing sent).
    Error DownloadImage(const FirmwareImage& image, int type, int port, double startPercent, double spanPercent);

private:
    BrainProtocol& m_protocol;
    BrainLinkReports& m_reports;
    Clock& m_clock;
};
