// The recorder's monitor outputs: one table for every call that addresses an output.
#include "api/live/livexml.h"
#include "netsdklive.h"

namespace {

// Maps an output type to the path that addresses it on the recorder. LiveOutput searches this
// table, LiveOutputPath joins a prefix with the row's suffix, and LiveOutputOp puts the joined
// path into a copy of an operation. A row with a null suffix is a known output that has no path.
const TLiveOutput kOutputs[] = {
    {NET_OUTPUT_HDMI1, "HDMI/1", "HDMI", 1},
    {NET_OUTPUT_HDMI2, "HDMI/2", "HDMI", 2},
    {NET_OUTPUT_VGA, "VGA/1", "VGA", 1},
    {NET_OUTPUT_CVBS, "CVBS/1", "CVBS", 1},
    {NET_OUTPUT_BT1120, nullptr, "BT1120", 1},
};

}  // namespace

const TLiveOutput *LiveOutput(u32 eOutputType)
{
    for (const TLiveOutput &t : kOutputs) {
        if (t.eOutputType == eOutputType) {
            return &t;
        }
    }
    return nullptr;
}

bool LiveOutputPath(const char *pszPrefix, u32 eOutputType, std::string *pstrPath)
{
    pstrPath->clear();
    const TLiveOutput *ptOutput = LiveOutput(eOutputType);
    // An unknown type and a known one without a suffix end alike: false, with the caller's string
    // left empty.
    if (ptOutput == nullptr || ptOutput->pszSuffix == nullptr) {
        return false;
    }
    *pstrPath = std::string(pszPrefix) + ptOutput->pszSuffix;
    return true;
}

bool LiveOutputOp(const TApiOp &tPrefix, u32 eOutputType, std::string *pstrPath, TApiOp *ptOp)
{
    *ptOp = tPrefix;
    const bool bNamed = LiveOutputPath(tPrefix.pszPath, eOutputType, pstrPath);
    // The operation borrows the string's buffer, so the caller must keep *pstrPath alive and take
    // the pointer again after changing it.
    ptOp->pszPath = pstrPath->c_str();
    return bNamed;
}
