// The small-video, plate export and export state answers. The file name must
// stay within the caller's 64 bytes (a canary follows them), terminated.
#include <stdlib.h>
#include <string.h>

#include "api/analysis/carexportxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetSmallVideo);
    FuzzParseAlone(pby, n, ParseXmlGetCarPlateExportState);
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<char[]> pName(new char[NET_PLATE_EXPORT_FILE_NAME_LEN + 1]);
    memset(pName.get(), 0, NET_PLATE_EXPORT_FILE_NAME_LEN);
    pName[NET_PLATE_EXPORT_FILE_NAME_LEN] = '#';
    ParseXmlCreateCarPlateExport(vText.data(), pName.get());
    if (pName[NET_PLATE_EXPORT_FILE_NAME_LEN] != '#') {
        abort();
    }
    FuzzCheckTerminated(pName.get(), NET_PLATE_EXPORT_FILE_NAME_LEN);
    return 0;
}
