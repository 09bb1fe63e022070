// The command line's dispatch: each command to what runs it.
#include <cstdio>
#include <string>

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "program/CommandLine.h"
#include "program/CommandLineExport.h"
#include "program/CommandLineHistory.h"
#include "program/CommandLineInstance.h"
#include "program/CommandLineSource.h"

int RunCommandLine(const CommandLineRequest& request) {
    switch (request.command) {
        case CommandLineRequest::Help: std::fputs(CommandLineHelpText().c_str(), stdout); return EXIT_OK;
        case CommandLineRequest::Version: std::printf("%s %s\n", kProgramName, kApplicationVersion); return EXIT_OK;
        case CommandLineRequest::History:
            return request.byRobot ? PrintHistoryByRobot(HistoryFormatOf(request), request.limit)
                                   : PrintHistory(HistoryFormatOf(request), request.limit);
        case CommandLineRequest::ExportMirror: return ExportMirrorFolder(request.folder);
        case CommandLineRequest::Source:
            return request.setSource ? SetUpdateSource(request.sourceValue, request.sourceKey) : PrintUpdateSource(request.json);
        case CommandLineRequest::List:
        case CommandLineRequest::Check:
        case CommandLineRequest::Update:
        case CommandLineRequest::Station: return RunBrainCommandAsOnlyCopy(request);
        case CommandLineRequest::Invalid:
            std::fprintf(stderr, "%s: %s\n%s\n", kProgramName,
                         ShownText(wxString::FromUTF8(request.error)).utf8_string().c_str(),
                         wxString::Format(_("Try \"%s --help\"."), kProgramName).utf8_string().c_str());
            return EXIT_USAGE;
        case CommandLineRequest::Window: break;
    }
    return EXIT_USAGE;
}
