#pragma once
// Why an image is not fit for its device, as facts: what the check found wrong, where, and the
// numbers it is about. The sentence table (FailureSentences) words it; checks only find it.

#include <string>

enum class ImageFaultKind {
    None,
    // A brain image: a Cortex-M application, vector table first.
    TooShort,            // size: the image's length
    StackOutsideRam,     // value: the initial stack pointer; first, last: the RAM's bounds
    ResetHandlerEven,    // value: the reset handler, not a Thumb address
    ResetOutsideImage,   // value: the reset handler; first, last: the image's addresses
    // The brain's DFU boot loader cannot take it.
    AreaElsewhere,       // value: where the boot loader's application area starts; first: the image's address
    TooLargeForArea,     // size; first: the image's address; last: the flash's top
    // A TI-TXT text image of a controller or port device.
    NoDataBytes,
    BadAddressLine,
    AddressTooHigh,      // value: the address; last: the device's last address
    DataBeforeAddress,
    NotAByte,            // token: what stands in the place of a byte
    DataPastEnd,         // last: the device's last address
    Overlap,             // value: the later segment's address; first: the earlier one's
};

struct ImageFault {
    ImageFaultKind kind = ImageFaultKind::None;
    int line = 0;  // of a text image, from 1; 0 when the fault is the file as a whole
    unsigned long size = 0;
    unsigned long value = 0;
    unsigned long first = 0;
    unsigned long last = 0;
    std::string token;  // quoted, cut and escaped as the sentence shows it

    bool Found() const { return kind != ImageFaultKind::None; }
};
