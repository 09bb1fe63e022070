#include "comm/BootloaderDownload.h"

#include <cstdio>

#include <wx/log.h>

#include "app/BrainLinkReports.h"
#include "comm/BrainProtocol.h"
#include "comm/FirmwareImage.h"
#include "comm/LinkTimings.h"

namespace {

const char kChecksumCommand[] = "s";
const char kEraseCommand[] = "z";
const char kEndOfSegment[] = "$";
const size_t kChecksumAnswerSize = 2;

// The checksum adds both nibbles of every byte sent.
unsigned NibbleSum(uint8_t byte) { return (byte >> 4) + (byte & 0x0F); }

std::string BlockText(uint32_t start) { return wxString::Format("the block at 0x%04X", unsigned(start)).ToStdString(); }

Error NoChecksum(const std::string& when) { return Error(ErrorCode::NoChecksum, "no checksum answer " + when); }

}  // namespace

Error BootloaderDownload::Erase() {
    for (int attempt = 0; attempt < kEraseTries; ++attempt) {
        if (m_protocol.CommandStr(kEraseCommand).Ok()) {
            m_clock.Sleep(kErasePauseMs);
            if (m_protocol.ReadAck().Ok()) return Error();
        }
        wxLogWarning("Erase failed (%d)", attempt);
    }
    return Error(ErrorCode::EraseFailed, "the erase was not acknowledged in " + std::to_string(kEraseTries) + " tries");
}

Error BootloaderDownload::DownloadImage(const FirmwareImage& image, int type, int port, double startPercent,
                                      double spanPercent) {
    // The devices' addresses are 16 bits wide: a byte beyond would be written somewhere else.
    for (const FirmwareSegment& segment : image.segments) {
        if (segment.address + segment.data.size() > kResetVectorHigh + size_t{1})
            return Error(ErrorCode::ImageRefused, wxString::Format("the segment at 0x%X reaches past 0x%04X",
                                                                   unsigned(segment.address), unsigned(kResetVectorHigh))
                                                      .ToStdString());
    }
    const size_t total = image.TotalBytes();
    size_t done = 0;
    uint16_t resetVector = kNoResetVector;
    char text[32];
    uint8_t answer[kChecksumAnswerSize];

    for (const FirmwareSegment& segment : image.segments) {
        const std::string sending = wxString::Format("sending the segment at 0x%04X", unsigned(segment.address)).ToStdString();
        if (Error sent = m_protocol.CommandStr(kChecksumCommand); sent.Failed()) return std::move(sent.Within(sending));
        if (m_protocol.Read(answer, sizeof answer).Failed())
            return NoChecksum("before the first block").Within(sending);
        std::snprintf(text, sizeof text, "@%04X\r\n", unsigned(segment.address));
        m_protocol.CommandAckOrNote(text);

        unsigned sum = 0;
        for (size_t j = 1; j <= segment.data.size(); ++j) {
            const uint8_t byte = segment.data[j - 1];
            const uint32_t address = segment.address + static_cast<uint32_t>(j - 1);
            if (address == kResetVectorLow) {
                resetVector = static_cast<uint16_t>((resetVector & 0xFF00) | byte);
                continue;
            }
            if (address == kResetVectorHigh) {
                resetVector = static_cast<uint16_t>((resetVector & 0x00FF) | byte << 8);
                continue;
            }

            if ((j - 1) % kDownloadBlockSize == 0) {
                wxLogMessage("Writing to 0x%04X...", unsigned(address));
                m_reports.ReportUpgradeProgress(
                    type, port, static_cast<int>(startPercent + spanPercent * double(done + j) / double(total)));
            }
            std::snprintf(text, sizeof text, "%02X ", unsigned(byte));
            if (Error sent = m_protocol.CommandStr(text); sent.Failed()) return std::move(sent.Within(sending));
            sum += NibbleSum(byte);

            if (j % kDownloadBlockSize != 0) continue;
            const uint32_t blockStart = address + 1 - kDownloadBlockSize;
            if (m_protocol.ReadAck().Failed())
                return Error(ErrorCode::NoAcknowledgement, BlockText(blockStart) + " was not acknowledged").Within(sending);
            if (Error sent = m_protocol.CommandStr(kChecksumCommand); sent.Failed())
                return std::move(sent.Within(sending));
            if (m_protocol.Read(answer, sizeof answer).Failed())
                return NoChecksum("after " + BlockText(blockStart)).Within(sending);
            if (answer[0] != ((sum >> 8) & 0xFF) || answer[1] != (sum & 0xFF))
                return Error(ErrorCode::ChecksumMismatch,
                             wxString::Format("Checksum failed (calculated 0x%04X, read 0x%02X%02X) after ", sum,
                                              unsigned(answer[0]), unsigned(answer[1]))
                                     .ToStdString() +
                                 BlockText(blockStart))
                    .Within(sending);
            std::snprintf(text, sizeof text, "@%04X\r\n", unsigned(segment.address + j));
            m_protocol.CommandAckOrNote(text);
            sum = 0;
        }
        done += segment.data.size();
        if (m_protocol.CommandAck(kEndOfSegment).Failed())
            return Error(ErrorCode::NoAcknowledgement, "the segment's end (\"$\") was not acknowledged").Within(sending);
    }

    wxLogMessage("Reset vector: 0x%04X", unsigned(resetVector));
    if (resetVector == kNoResetVector) return Error();
    std::snprintf(text, sizeof text, "g%04X", unsigned(resetVector));
    if (m_protocol.CommandAck(text).Ok()) return Error();
    return Error(ErrorCode::NoAcknowledgement, std::string("the go command (\"") + text + "\") was not acknowledged")
        .Within("starting the new program");
}
