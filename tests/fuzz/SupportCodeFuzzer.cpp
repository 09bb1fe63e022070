// Support codes as typed (or pasted) by anyone: normalising and judging never fault, and a
// normalised code normalises to itself, so the digest of a remembered code stays stable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/SupportCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string entered(reinterpret_cast<const char*>(data), size);
    const std::string normalised = NormaliseSupportCode(entered);
    if (NormaliseSupportCode(normalised) != normalised) std::abort();
    const SupportCodeJudgement judgement = JudgeSupportCode(entered);
    if (judgement.digestText.size() != 8) std::abort();
    SupportCodeUnlocks(entered);
    return 0;
}
