#pragma once
// Saving the store's firmware into a folder (a USB stick) for computers without a connection,
// as the window and the command line both do: with the list signed by the update source's key
// when it has one, and with what was left out and why it stopped written into the log.

#include <string>

#include "store/MirrorExport.h"

MirrorExportResult SaveFirmwareForOtherComputers(FirmwareStore& store, const std::string& folder);
