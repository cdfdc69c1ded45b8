// The recorder's state answer of the keep-alive, and the camera's alarm-state
// answer, into the state record the state callback receives.
#include <stdio.h>

#include "api/state/nvrstatemsg.h"
#include "camera/ipcsession.h"
#include "fuzztext.h"

namespace {

// The changed channels: 1 to 512, ascending, comma-separated, nothing behind the last.
void CheckChnList(const char *psz)
{
    int nLast = 0;
    while (*psz != '\0') {
        char *pszEnd = nullptr;
        const long l = strtol(psz, &pszEnd, 10);
        if (pszEnd == psz || l <= nLast || l > 512) {
            abort();
        }
        nLast = static_cast<int>(l);
        psz = pszEnd;
        if (*psz == ',') {
            ++psz;
            if (*psz == '\0') {
                abort();
            }
        } else if (*psz != '\0') {
            abort();
        }
    }
}

void CheckRecord(const TNetNvrState &t)
{
    FuzzCheckTerminated(t.szFaceSnap, sizeof(t.szFaceSnap));
    FuzzCheckTerminated(t.szCarSnap, sizeof(t.szCarSnap));
    FuzzCheckTerminated(t.szAiuCfg, sizeof(t.szAiuCfg));
    FuzzCheckTerminated(t.szChnAlm, sizeof(t.szChnAlm));
    FuzzCheckTerminated(t.szChnList, sizeof(t.szChnList));
    CheckChnList(t.szChnList);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::vector<char> vText = FuzzText(pby, n);
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    u32 dwLogNum = 0;
    int nNotify = 0;
    u32 dwTimeStamp = 0;
    ParseXmlQueryNvrState(&dwLogNum, &nNotify, vText.data(), &tState, &dwTimeStamp);
    CheckRecord(tState);

    memset(&tState, 0, sizeof(tState));
    Analvze_IpcAlarmState(vText.data(), &tState);
    CheckRecord(tState);
    return 0;
}
