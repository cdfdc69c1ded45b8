// The recorder's answers of the settings areas: users and permissions, channel
// display and encoders, time, and the system's basic settings, plug-in,
// device information and record state, and the device list's export and
// import. Each record sits alone on the heap, so the address checker sees a
// parser that writes past it.
#include <memory>

#include "api/chnset/chnsetxml.h"
#include "api/devlist/devlistxml.h"
#include "api/system/sysxml.h"
#include "api/time/timexml.h"
#include "api/user/userxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetLightUserList);
    FuzzParseAlone(pby, n, ParseXmlGetTotalUserInfo);
    FuzzParseAlone(pby, n, ParseXmlGetUserInfoCap);
    FuzzParseAlone(pby, n, ParseXmlGetUserPerm);
    FuzzParseAlone(pby, n, ParseXmlGetDevOsdCfg);
    FuzzParseAlone(pby, n, ParseXmlGetChnVideoEnc);
    FuzzParseAlone(pby, n, ParseXmlGetChnAudioEnc);
    FuzzParseAlone(pby, n, ParseXmlGetChnAudioDec);
    FuzzParseAlone(pby, n, ParseXmlGetTimeSyncCfg);
    FuzzParseAlone(pby, n, ParseXmlGetSystemTimeParam);
    FuzzParseAlone(pby, n, ParseXmlGetSystemTimeParamEx);
    FuzzParseAlone(pby, n, ParseXmlGetSysBasicInfo);
    FuzzParseAlone(pby, n, ParseXmlGetPlugInfo);
    FuzzParseAlone(pby, n, ParseXmlGetSysDevInfo);
    FuzzParseAlone(pby, n, ParseXmlGetChnRecState);

    // the device list travels as one text: a small caller buffer must stay terminated
    std::vector<char> vText = FuzzText(pby, n);
    std::vector<char> vList(64, 'x');
    s32 nRet = 0;
    if (ParseXmlExportDevList(vText.data(), vList.data(), vList.size(), &nRet)) {
        FuzzCheckTerminated(vList.data(), vList.size());
    }
    vText = FuzzText(pby, n);
    s32 nErrLine = 0;
    ParseXmlImportDevList(vText.data(), &nRet, &nErrLine);
    return 0;
}
