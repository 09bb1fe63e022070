#pragma once
// The steps of a brain's update over its DFU boot loader, as its errors name them in their
// context. Whether the failing step came before the erase decides what the user is told:
// before it the brain still has its old firmware.

inline constexpr const char* kOpeningBootLoaderStep = "opening the DFU boot loader";
inline constexpr const char* kCheckingTransferSizeStep = "checking the boot loader's transfer size";
inline constexpr const char* kReadingLayoutStep = "reading the boot loader's flash layout";
inline constexpr const char* kCheckingBeforeEraseStep = "checking the image before the erase";
inline constexpr const char* kErasingStep = "erasing the application area";
inline constexpr const char* kWritingStep = "writing the image";
inline constexpr const char* kReadingBackStep = "reading the flash back";
