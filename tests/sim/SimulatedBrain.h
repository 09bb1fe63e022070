#pragma once
// A Robot Brain's serial personality, served on the test's end of a umockdev pty: it
// answers every binary command byte for byte from its state model, and after a bootloader
// start passes the bytes through to the text bootloader of the controller or of the
// selected port device until "q". Faults can be injected per command. The brain runs on
// its own thread; every accessor is safe from the test's thread.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/sim/SimFault.h"
#include "tests/sim/TextBootloader.h"

struct SimPortDevice {
    uint8_t type = 0;     // device type code, 0 for none
    uint8_t flags = 0;    // bit 0 present, bit 6 needs an update, bit 7 not to be taken
    uint8_t version = 0;
};

inline constexpr int kSimPorts = 12;
inline constexpr uint8_t kSimControllerAttached = 0x04;

struct BrainState {
    std::array<uint8_t, 2> controllerVersion{1, 5};
    std::array<uint8_t, 2> brainVersion{1, 20};
    std::array<uint8_t, 2> bootloaderVersion{1, 2};
    uint8_t devicesNeedingUpdate = 0;
    uint8_t status = kSimControllerAttached;
    std::array<SimPortDevice, kSimPorts> ports{};  // ports 1-12 at index 0-11
    std::array<uint8_t, 32> eeprom{};
    uint32_t serialNumber = 0;
    int selectedPort = 0;   // set by the port selection command, 0 for none
    int catalogErases = 0;
    bool dfuRequested = false;
    std::vector<std::vector<uint8_t>> frames;  // every binary command frame received, in order
};

class SimulatedBrain {
public:
    // Serves the pty master line (taken over: the brain closes it).
    explicit SimulatedBrain(int line);
    ~SimulatedBrain();
    SimulatedBrain(const SimulatedBrain&) = delete;
    SimulatedBrain& operator=(const SimulatedBrain&) = delete;

    // Serves another line from now on, as after unplugging and plugging in again.
    void Attach(int line);
    // Unplugs: closes the line, so the program sees a hang-up. Also allowed in the DFU
    // switch handler.
    void HangUp();

    BrainState State();
    void Change(const std::function<void(BrainState&)>& change);
    // Spoils the brain's answers to a binary command.
    void InjectFault(uint8_t command, const SimFault& fault);
    // Spoils the brain's answers to the component query of one port only.
    void InjectComponentFault(int port, const SimFault& fault);
    // Bootloader 0 is the controller's, 1-12 those of the port devices. Runs change on it
    // under the brain's lock (for faults, and for reading what it received).
    void WithBootloader(int which, const std::function<void(TextBootloader&)>& change);
    // Runs on the brain's thread right after it accepted the switch to DFU; a later test
    // bed uses it to let the brain leave the serial bus and come back as a DFU device.
    void SetDfuSwitchHandler(std::function<void()> handler);
    // Keeps the next late answer back, past its delay, until LetKeptAnswerGo, or for a
    // minute at most: while it is kept, whoever asked is provably still waiting for it.
    void KeepNextLateAnswer();
    void LetKeptAnswerGo();
    bool KeepsAnAnswer();

private:
    void Serve();
    void Receive(const uint8_t* bytes, size_t count);
    SimAnswer Feed(uint8_t byte);
    SimAnswer HandleFrame(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> ProperAnswer(const std::vector<uint8_t>& frame);
    void Send(const SimAnswer& answer);
    bool PauseMs(int milliseconds);  // false when stopped meanwhile
    bool KeepIfAsked();              // the same
    void CloseLine();
    // Wakes the brain's thread from its poll.
    void Wake();

    std::mutex m_lock;  // everything below but the thread and the wake pipe
    BrainState m_state;
    std::array<TextBootloader, kSimPorts + 1> m_bootloaders;
    FaultTable m_faults;
    FaultTable m_componentFaults;  // by port
    std::function<void()> m_dfuSwitchHandler;
    std::vector<uint8_t> m_pending;  // bytes of a frame not yet complete
    int m_passThrough = -1;          // bootloader receiving the bytes, -1 in binary mode
    uint8_t m_startCode = 0;         // bootloader start frames counted so far
    int m_startFrames = 0;
    int m_line = -1;
    bool m_stop = false;
    bool m_dfuSwitchAnnounced = false;
    bool m_keepNext = false;  // the next late answer is to be kept back
    bool m_keeping = false;
    bool m_letGo = false;
    std::condition_variable m_stopped;
    unsigned long m_wakeups = 0;  // wake-ups the brain's thread has taken
    std::condition_variable m_woken;

    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
