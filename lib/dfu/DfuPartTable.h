#pragma once
// The parts a boot loader may report in its information reply, by part code.

#include <cstdint>

struct DfuPart {
    uint8_t code;
    uint32_t number;  // the name's four characters after "lm3s" as hex digits, letters as 0
    const char* name;
};

// The first row with the code (some codes appear twice and only the first counts); null
// when there is none.
const DfuPart* FindDfuPart(uint8_t code);
