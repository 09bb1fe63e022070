// Brain images picked with "Update From File": any bytes must be judged without a fault, and
// any payload with the suffix this program writes must be accepted.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lib/dfu/DfuImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DfuHandle handle;
    handle.vendorId = 0x6b3d;
    handle.productId = 0x00ff;
    bool hasPrefix = false;
    CheckDfuImage(&handle, data, size, &hasPrefix);

    std::vector<uint8_t> file(data, data + size);
    file.resize(size + kDfuSuffixSize);
    WriteDfuSuffix(handle, file.data(), file.size());
    if (CheckDfuImage(&handle, file.data(), file.size(), &hasPrefix) != DFU_OK) std::abort();
    return 0;
}
