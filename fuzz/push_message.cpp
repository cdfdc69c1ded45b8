// The documents a recorder pushes over the push channel, as the message
// callback receives them: the body and its pictures are read whole (the
// address checker sees any length that overstates its buffer), then freed
// the way the channel frees them.
#include "api/push/wsmsgparse.h"
#include "fuzztext.h"

namespace {

volatile uint8_t g_bySink;

void Touch(const uint8_t *pby, int32_t nLen)
{
    if (nLen < 0 || (nLen > 0 && pby == nullptr)) {
        abort();
    }
    uint8_t by = 0;
    for (int32_t i = 0; i < nLen; ++i) {
        by ^= pby[i];
    }
    g_bySink = by;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::vector<char> vText = FuzzText(pby, n);
    TNetWsMsg tMsg;
    memset(&tMsg, 0, sizeof(tMsg));
    tMsg.dwHandle = 7;
    ParseXmlWsMsg(vText.data(), &tMsg);
    if (tMsg.dwHandle != 7) {
        abort();
    }
    if (tMsg.pBuf != nullptr) {
        Touch(static_cast<const uint8_t *>(tMsg.pBuf), static_cast<int32_t>(tMsg.dwBufLen));
        if (tMsg.eMsgType >= WSMSG_FACE_DETECT_SNAP && tMsg.eMsgType <= WSMSG_PERSON_DETECT_SNAP) {
            if (tMsg.dwBufLen != sizeof(TNetDetectSnapItem)) {
                abort();
            }
            const TNetDetectSnapItem *pt = static_cast<const TNetDetectSnapItem *>(tMsg.pBuf);
            Touch(pt->pSmallPicData, pt->nSmallPicLen);
            Touch(pt->pOrigPicData, pt->nOrigPicLen);
        } else if (tMsg.eMsgType == WSMSG_CMP_ALARM) {
            if (tMsg.dwBufLen != sizeof(TNetCmpAlarmItem)) {
                abort();
            }
            const TNetCmpAlarmItem *pt = static_cast<const TNetCmpAlarmItem *>(tMsg.pBuf);
            Touch(pt->pSmallPicData, pt->nSmallPicLen);
            Touch(pt->pLibPicData, pt->nLibPicLen);
        }
    }
    FreeWsMsgBody(&tMsg);
    return 0;
}
