#pragma once
// The flash of a simulated boot loader: erased bytes read 0xFF. Thread-safe, since the
// simulated device works on umockdev's thread while the test reads the contents.

#include <cstdint>
#include <mutex>
#include <vector>

class FlashModel {
public:
    explicit FlashModel(uint32_t appStart = 0x2800, uint32_t top = 0x40000, uint16_t blockSize = 1024);

    uint32_t AppStart() const { return m_appStart; }
    uint32_t Top() const { return m_top; }
    uint16_t BlockSize() const { return m_blockSize; }

    // False, changing nothing, when the range leaves the application area.
    bool Erase(uint32_t address, uint32_t size);
    bool Program(uint32_t address, const uint8_t* data, uint32_t size);
    bool InApplicationArea(uint32_t address, uint32_t size) const;
    bool IsBlank(uint32_t address, uint32_t size) const;
    std::vector<uint8_t> Read(uint32_t address, uint32_t size) const;
    void Fill(uint8_t value);

private:
    uint32_t m_appStart, m_top;
    uint16_t m_blockSize;
    mutable std::mutex m_lock;
    std::vector<uint8_t> m_bytes;
};
