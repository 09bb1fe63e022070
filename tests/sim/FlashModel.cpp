/*
 * Keeps flash contents in one byte array from address 0 to the top, guarded by a mutex. Erase and
 * Program refuse ranges outside the application area, while reads may also look below it.
 */
#include "tests/sim/FlashModel.h"

#include <algorithm>

FlashModel::FlashModel(uint32_t appStart, uint32_t top, uint16_t blockSize)
    : m_appStart(appStart), m_top(top), m_blockSize(blockSize), m_bytes(top, 0xFF) {}

bool FlashModel::InApplicationArea(uint32_t address, uint32_t size) const {
    // The sum is widened to 64 bits: in 32 bits, 0xFFFFFFFF + 2 would wrap to 1 and pass the
    // check.
    return address >= m_appStart && uint64_t{address} + size <= m_top;
}

bool FlashModel::Erase(uint32_t address, uint32_t size) {
    if (!InApplicationArea(address, size)) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    std::fill_n(m_bytes.begin() + address, size, 0xFF);
    return true;
}

// Writing 0x0F over 0xF0 leaves 0x00, so an area must be erased before new data reads back as
// written.
bool FlashModel::Program(uint32_t address, const uint8_t* data, uint32_t size) {
    if (!InApplicationArea(address, size)) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    // Programming can only clear bits, as on the real part.
    for (uint32_t i = 0; i < size; ++i) m_bytes[address + i] &= data[i];
    return true;
}

bool FlashModel::IsBlank(uint32_t address, uint32_t size) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (uint64_t{address} + size > m_top) return false;
    return std::all_of(m_bytes.begin() + address, m_bytes.begin() + address + size, [](uint8_t b) { return b == 0xFF; });
}

std::vector<uint8_t> FlashModel::Read(uint32_t address, uint32_t size) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (address >= m_top) return {};
    // A read across the top is cut short: with top 0x40000, 16 bytes from 0x3FFF8 return 8.
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{address} + size, m_top));
    return std::vector<uint8_t>(m_bytes.begin() + address, m_bytes.begin() + end);
}

void FlashModel::Fill(uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::fill(m_bytes.begin(), m_bytes.end(), value);
}
