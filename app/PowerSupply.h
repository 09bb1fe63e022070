#pragma once
// What UPower (org.freedesktop.UPower on the system bus) says of the computer's power: whether
// it runs on its battery and how full the battery is. Without a bus, UPower or a battery one
// line is logged (once per program run) and the power counts as unknown. Any thread.

#include <mutex>
#include <string>

struct PowerReading {
    bool known = false;      // UPower answered, and a battery's charge is known when on battery
    bool onBattery = false;
    double percent = 0;      // the battery's charge, 0-100; meaningful on battery
};

class PowerSupply {
public:
    PowerReading Read();

private:
    // Logs why the power is unknown, once per program run.
    void Unknown(const std::string& reason);

    std::mutex m_lock;
    bool m_toldUnknown = false;
};
