// The recorder's current position fix.
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/network/netappxml.h"
#include "core/memory/memmgr.h"

// Turns one GetGpsInfo answer into a position record, which is cleared first so that nothing from
// an earlier query survives in it.
const TApiOp kOpGetGpsInfo = {"/nvrcgi/network/GetGpsInfo", nullptr, MEMTYPE_4K, nullptr};

// Gives 0 for a null argument. The results of the getters are ignored, so a return of 1 does not
// prove that a position came with the answer.
int ParseXmlGetGpsInfo(char *pszAnswer, TNetGpsInfo *ptInfo)
{
    if (pszAnswer == nullptr || ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetGpsInfoResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "SATNum", &ptInfo->nSATNum);
        ApiGetFlag(ptRoot, "Available", &ptInfo->bAvailable);
        if (const TXmlNode *ptTime = ApiChild(ptRoot, "Time")) {
            const char *pszText = ptTime->value();
            // One byte is held back because memcpy writes no terminator; the zero left by the
            // memset ends the text.
            const size_t nLen = ApiUtf8Cut(pszText, strlen(pszText), sizeof(ptInfo->szTime) - 1);
            memcpy(ptInfo->szTime, pszText, nLen);
        }
        XmlGetDouble(ptRoot, "Latitude", &ptInfo->dLatitude);
        XmlGetDouble(ptRoot, "Longitude", &ptInfo->dLongitude);
        XmlGetDouble(ptRoot, "Direction", &ptInfo->dDirection);
        XmlGetDouble(ptRoot, "Altitude", &ptInfo->dAltitude);
        XmlGetDouble(ptRoot, "Speed", &ptInfo->dSpeed);
        return true;
    });
}
