#include "tests/sim/SimulatedBrain.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace {

const uint8_t kHeader[] = {0xC9, 0x36, 0xB8, 0x47};
const size_t kHeaderSize = sizeof kHeader;
const uint8_t kAckByte = 0x76;
const uint8_t kNackByte = 0xFF;
const int kStartFramesExpected = 5;
// While the program has the line closed, poll reports a hang-up at once: look again
// this often instead of spinning.
const int kClosedLineRetryMs = 5;
const int kWriteDeadlineMs = 1000;
// Far past any wait of the program under test, so that a wait that did not end early
// shows as an answer no longer kept.
const std::chrono::minutes kKeptAnswerLimit{1};

// These commands carry a length byte after the code, then that many payload bytes; the others end
// with the code.
bool HasPayload(uint8_t code) {
    switch (code) {
        case 0x30: case 0x31: case 0x34: case 0x38: case 0x5A: case 0x69: return true;
        default: return false;
    }
}

std::vector<uint8_t> StatusReply(bool accepted) { return {0xAA, 0x55, 0x33, 0x01, accepted ? kAckByte : kNackByte}; }

bool ValidPort(int port) { return port >= 1 && port <= kSimPorts; }

}  // namespace

SimulatedBrain::SimulatedBrain(int line) {
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    Attach(line);
    m_thread = std::thread(&SimulatedBrain::Serve, this);
}

SimulatedBrain::~SimulatedBrain() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_stopped.notify_all();
    Wake();
    m_thread.join();
    CloseLine();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void SimulatedBrain::Attach(int line) {
    ::fcntl(line, F_SETFL, ::fcntl(line, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_line >= 0) ::close(m_line);
        m_line = line;
        m_pending.clear();
        m_passThrough = -1;
    }
    Wake();
}

void SimulatedBrain::Wake() {
    // The pipe is non-blocking: when it is full, the brain's thread has a wake-up waiting already.
    const char wake = 0;
    if (::write(m_wake[1], &wake, 1) < 0 && errno != EAGAIN) std::abort();
}

void SimulatedBrain::HangUp() {
    std::unique_lock<std::mutex> hold(m_lock);
    CloseLine();
    if (std::this_thread::get_id() == m_thread.get_id()) return;  // from a handler: not polling now
    // The brain's thread may be polling the line, and a poll keeps the pty open until it
    // returns: wake it and wait, so the program sees the hang-up from now on.
    const unsigned long seen = m_wakeups;
    Wake();
    m_woken.wait(hold, [&] { return m_wakeups != seen || m_stop; });
}

// Callers hold the lock, except the destructor, which runs this after the thread has ended.
// Clearing m_line prevents a second close.
void SimulatedBrain::CloseLine() {
    if (m_line >= 0) ::close(m_line);
    m_line = -1;
}

BrainState SimulatedBrain::State() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_state;
}

// The callback runs under the lock: calling State, HangUp or another locking method from it would
// deadlock. The same holds for WithBootloader.
void SimulatedBrain::Change(const std::function<void(BrainState&)>& change) {
    std::lock_guard<std::mutex> hold(m_lock);
    change(m_state);
}

void SimulatedBrain::InjectFault(uint8_t command, const SimFault& fault) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_faults.Inject(command, fault);
}

void SimulatedBrain::InjectComponentFault(int port, const SimFault& fault) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_componentFaults.Inject(port, fault);
}

void SimulatedBrain::WithBootloader(int which, const std::function<void(TextBootloader&)>& change) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Index 0 is the controller's bootloader, 1 and up those of the ports; at() throws for an
    // index out of range.
    change(m_bootloaders.at(which));
}

void SimulatedBrain::SetDfuSwitchHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_dfuSwitchHandler = std::move(handler);
}

void SimulatedBrain::Serve() {
    uint8_t chunk[4096];
    bool lineClosed = false;
    for (;;) {
        int line;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_stop) return;
            line = m_line;
        }
        // poll ignores a negative descriptor, so a closed or absent line leaves just the pipe
        // watched.
        pollfd watch[2] = {{m_wake[0], POLLIN, 0}, {lineClosed ? -1 : line, POLLIN, 0}};
        ::poll(watch, 2, lineClosed ? kClosedLineRetryMs : -1);
        lineClosed = false;
        if (watch[0].revents & POLLIN) {
            // The pipe is non-blocking, so this drains all queued wake-ups and then stops.
            while (::read(m_wake[0], chunk, sizeof chunk) > 0) {}
            {
                std::lock_guard<std::mutex> hold(m_lock);
                ++m_wakeups;
            }
            m_woken.notify_all();
            // The line may have been replaced or closed meanwhile, so it is fetched again before
            // any read.
            continue;
        }
        if (watch[1].revents & POLLIN) {
            const ssize_t got = ::read(line, chunk, sizeof chunk);
            if (got > 0)
                Receive(chunk, static_cast<size_t>(got));
            else if (got == 0 || errno != EAGAIN)
                lineClosed = true;
        } else if (watch[1].revents) {
            lineClosed = true;  // the program has closed its end
        }
    }
}

// Bytes are handled one at a time, so the answer to a frame goes out before the next byte is
// looked at.
void SimulatedBrain::Receive(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SimAnswer answer;
        std::function<void()> afterAnswer;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            answer = Feed(bytes[i]);
            if (m_dfuSwitchAnnounced) {
                m_dfuSwitchAnnounced = false;
                // Copied under the lock but run after it is released and the answer is sent, so
                // the handler may call HangUp or Change.
                afterAnswer = m_dfuSwitchHandler;
            }
        }
        Send(answer);
        if (afterAnswer) afterAnswer();
    }
}

SimAnswer SimulatedBrain::Feed(uint8_t byte) {
    if (m_passThrough >= 0) {
        TextBootloader& bootloader = m_bootloaders[m_passThrough];
        SimAnswer answer = bootloader.Feed(byte);
        // The last answer still goes out; the next byte is read as the start of a frame again.
        if (bootloader.SessionEnded()) m_passThrough = -1;
        return answer;
    }
    // Anything outside a frame (the "q" of a link open, for one) is skipped up to the next header.
    m_pending.push_back(byte);
    // Dropping one byte at a time keeps a header that starts inside a false one: C9 C9 36 loses
    // the first C9 and goes on with C9 36.
    while (!m_pending.empty() &&
           !std::equal(m_pending.begin(), m_pending.begin() + std::min(m_pending.size(), kHeaderSize), kHeader))
        m_pending.erase(m_pending.begin());
    if (m_pending.size() <= kHeaderSize) return {};
    const uint8_t code = m_pending[kHeaderSize];
    size_t size = kHeaderSize + 1;
    if (HasPayload(code)) {
        if (m_pending.size() < size + 1) return {};
        // At this point size is the index of the length byte. A 0x34 frame with 4 payload bytes
        // takes 5 + 1 + 4 = 10 bytes.
        size += 1 + m_pending[size];
    }
    if (m_pending.size() < size) return {};
    const std::vector<uint8_t> frame(m_pending.begin(), m_pending.begin() + size);
    m_pending.erase(m_pending.begin(), m_pending.begin() + size);
    m_state.frames.push_back(frame);
    return HandleFrame(frame);
}

SimAnswer SimulatedBrain::HandleFrame(const std::vector<uint8_t>& frame) {
    const uint8_t code = frame[kHeaderSize];
    if (code != 0x25 && code != 0x26) {
        m_startFrames = 0;
        // The first payload byte, or 0 when there is none; it selects the component fault for
        // 0x69.
        const int port = frame.size() > kHeaderSize + 2 ? frame[kHeaderSize + 2] : 0;
        // A port's fault goes before one set for the command. ProperAnswer runs in either case, so
        // the command changes the state even when its reply is spoiled or silent.
        if (code == 0x69 && m_componentFaults.Holds(port)) return m_componentFaults.Answer(port, ProperAnswer(frame));
        return m_faults.Answer(code, ProperAnswer(frame));
    }
    // The brain answers the five bootloader start frames only once, after the last.
    if (code != m_startCode) m_startFrames = 0;
    // Five frames in a row with the same code are needed: four of 0x25 and then one of 0x26 start
    // the count again at 1.
    m_startCode = code;
    if (++m_startFrames < kStartFramesExpected) return {};
    m_startFrames = 0;

    // 0 selects the controller, which must be attached; a port number selects the device there,
    // which must have flag 0x01 set.
    int target = -1;
    if (code == 0x25 && (m_state.status & kSimControllerAttached)) target = 0;
    const int port = m_state.selectedPort;
    if (code == 0x26 && ValidPort(port) && (m_state.ports[port - 1].flags & 0x01)) target = port;
    SimAnswer answer = m_faults.Answer(code, {target >= 0 ? kAckByte : kNackByte});
    // Pass-through starts only if the program is sent the plain acknowledgement. A silent or
    // refused answer leaves the brain reading frames, while a late one still switches.
    if (target >= 0 && answer.bytes == std::vector<uint8_t>{kAckByte}) m_passThrough = target;
    return answer;
}

std::vector<uint8_t> SimulatedBrain::ProperAnswer(const std::vector<uint8_t>& frame) {
    BrainState& s = m_state;
    const uint8_t* payload = frame.data() + kHeaderSize + 2;
    const size_t payloadSize = frame.size() > kHeaderSize + 1 ? frame[kHeaderSize + 1] : 0;
    const int port = payloadSize > 0 ? payload[0] : 0;
    switch (frame[kHeaderSize]) {
        case 0x21:
            // The fourth byte, 9, counts the bytes after it.
            return {0xAA, 0x55, 0x21, 0x09, s.controllerVersion[0], s.controllerVersion[1], s.brainVersion[0],
                    s.brainVersion[1], s.devicesNeedingUpdate, 0x00, s.bootloaderVersion[0],
                    s.bootloaderVersion[1], s.status};
        case 0x22: {
            std::vector<uint8_t> reply(4 + s.eeprom.size());
            const uint8_t header[] = {0xAA, 0x55, 0x22, static_cast<uint8_t>(s.eeprom.size())};
            std::copy(std::begin(header), std::end(header), reply.begin());
            std::copy(s.eeprom.begin(), s.eeprom.end(), reply.begin() + 4);
            return reply;
        }
        case 0x23:
            s.dfuRequested = true;
            // Receive picks this up and runs the handler once the answer has been sent.
            m_dfuSwitchAnnounced = true;
            return {0xAA, 0x55, 0x23, 0x01, kAckByte};
        case 0x69: {
            if (!ValidPort(port)) return {0xAA, 0x55, 0x69, 0x00, 0x00, 0x00, 0x00};
            const SimPortDevice& device = s.ports[port - 1];
            return {0xAA, 0x55, 0x69, 0x03, device.type, device.flags, device.version};
        }
        case 0x5A:
            // The payload is a port and a type; the type must match the device simulated there.
            return StatusReply(payloadSize == 2 && ValidPort(port) && (s.ports[port - 1].flags & 0x01) &&
                               s.ports[port - 1].type == payload[1]);
        case 0x38: {
            const bool taken = ValidPort(port) && (s.ports[port - 1].flags & 0x01);
            // A later 0x26 start sequence opens the bootloader of this port.
            if (taken) s.selectedPort = port;
            return StatusReply(taken);
        }
        case 0x31:
            // Here the first payload byte names what to erase, not a port: 0x01 is just counted,
            // 0xC9 sets the EEPROM to 0xFF.
            if (port == 0x01) ++s.catalogErases;
            if (port == 0xC9) s.eeprom.fill(0xFF);
            return StatusReply(port == 0x01 || port == 0xC9);
        case 0x34:
            if (payloadSize != 4) return StatusReply(false);
            // Most significant byte first: 00 00 01 02 gives 258. The cast keeps the top byte's
            // shift out of signed arithmetic.
            s.serialNumber = uint32_t(payload[0]) << 24 | payload[1] << 16 | payload[2] << 8 | payload[3];
            // Bytes 4 to 7 of the EEPROM hold the same number, so a 0x22 read shows it.
            std::copy(payload, payload + 4, s.eeprom.begin() + 4);
            return StatusReply(true);
        case 0x30:
            if (payloadSize != s.eeprom.size()) return StatusReply(false);
            std::copy(payload, payload + payloadSize, s.eeprom.begin());
            return StatusReply(true);
        default:
            return {};  // an unknown command goes unanswered
    }
}

// Returns false when the brain was stopped during the pause, so a long delay does not hold up the
// destructor.
bool SimulatedBrain::PauseMs(int milliseconds) {
    std::unique_lock<std::mutex> hold(m_lock);
    return !m_stopped.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_stop; });
}

void SimulatedBrain::KeepNextLateAnswer() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_keepNext = true;
    m_letGo = false;
}

void SimulatedBrain::LetKeptAnswerGo() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_letGo = true;
    }
    m_stopped.notify_all();
}

bool SimulatedBrain::KeepsAnAnswer() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_keeping;
}

bool SimulatedBrain::KeepIfAsked() {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_keepNext) return true;
    m_keepNext = false;
    m_keeping = true;
    m_stopped.wait_for(hold, kKeptAnswerLimit, [this] { return m_stop || m_letGo; });
    m_keeping = false;
    return !m_stop;
}

void SimulatedBrain::Send(const SimAnswer& answer) {
    if (answer.delayMs > 0 && (!PauseMs(answer.delayMs) || !KeepIfAsked())) return;
    std::lock_guard<std::mutex> hold(m_lock);
    if (answer.hangUp) {
        CloseLine();
        return;
    }
    size_t sent = 0;
    while (sent < answer.bytes.size() && m_line >= 0) {
        const ssize_t moved = ::write(m_line, answer.bytes.data() + sent, answer.bytes.size() - sent);
        if (moved > 0) {
            sent += static_cast<size_t>(moved);
            continue;
        }
        if (moved < 0 && errno == EINTR) continue;
        pollfd watch{m_line, POLLOUT, 0};
        if (moved == 0 || errno != EAGAIN || ::poll(&watch, 1, kWriteDeadlineMs) <= 0) return;
    }
}
