#include "app/FirmwareForOtherComputers.h"

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/SourceKeys.h"
#include "app/UpdateSourceSetting.h"

MirrorExportResult SaveFirmwareForOtherComputers(FirmwareStore& store, const std::string& folder) {
    MirrorExportResult result =
        ExportMirror(store, folder, ExportedImageName, KeyIdOf(EffectiveUpdateSource().publicKey));
    for (const std::string& skipped : result.skipped)
        wxLogWarning("Not saved for other computers: %s", wxString::FromUTF8(skipped));
    if (!result.Ok()) wxLogError("Mirror export failed: %s", wxString::FromUTF8(MirrorExportFailureText(result.error)));
    return result;
}
