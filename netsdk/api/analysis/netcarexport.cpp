// The exported car snapshot combination, small-video and plate export calls.
#include "api/analysis/carexportxml.h"
#include "api/frame/apicall.h"
#include "netsdkcarexport.h"

namespace {

// These calls log their begin and end lines at level 4.
const u8 kCarExportLogLevel = 4;

}  // namespace

int NET_CarSnapCombination(uint32_t dwHandle, TNetCarSnapCombination tCombination)
{
    // The combination is taken by value, so the pointer given to the builder refers to a copy that
    // lives until this function returns.
    return CApiCall("NET_CarSnapCombination", dwHandle)
        .LogLevel(kCarExportLogLevel)
        .Logged()
        .Set(kOpCarSnapCombination, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCarSnapCombination(pszAuth, pszBuf, nLen, &tCombination);
        });
}

int NET_GetSmallVideoParam(uint32_t dwHandle, TNetSmallVideoParam *ptParam)
{
    // The request has no values to send, so no builder is given; the check protects the parser,
    // which writes through ptParam.
    return CApiCall("NET_GetSmallVideoParam", dwHandle)
        .LogLevel(kCarExportLogLevel)
        .Logged()
        .Check(ptParam != nullptr)
        .Get(kOpGetSmallVideo, [&](char *pszAnswer) { return ParseXmlGetSmallVideo(pszAnswer, ptParam); });
}

// Unlike the engine tasks, creating an export hands back a file name and no task id. The state and
// destroy calls below accordingly take just the handle.
int NET_CreateCarPlateExportTask(uint32_t dwHandle, TNetCarPlateExportCfg tCfg, char *pszFileName)
{
    return CApiCall("NET_CreateCarPlateExportTask", dwHandle)
        .LogLevel(kCarExportLogLevel)
        .Logged()
        .Check(pszFileName != nullptr)
        .Get(
            kOpCreateCarPlateExport,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The export condition goes out from the local copy, while the answer is parsed
                // straight into the caller's pszFileName.
                return BuildXmlCreateCarPlateExport(pszAuth, pszBuf, nLen, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlCreateCarPlateExport(pszAnswer, pszFileName); });
}

int NET_GetCarPlateExportState(uint32_t dwHandle, ENetPlateExportState *peState)
{
    // No id goes with this query: the handle alone says whose export is meant, and the answer is
    // reduced to one enum value in peState.
    return CApiCall("NET_GetCarPlateExportState", dwHandle)
        .LogLevel(kCarExportLogLevel)
        .Logged()
        .Check(peState != nullptr)
        .Get(kOpGetCarPlateExportState, [&](char *pszAnswer) { return ParseXmlGetCarPlateExportState(pszAnswer, peState); });
}

int NET_DestroyCarPlateExportTask(uint32_t dwHandle)
{
    // Uses the form of Set that takes the op alone, as there is neither a request value to build
    // nor an output to check.
    return CApiCall("NET_DestroyCarPlateExportTask", dwHandle)
        .LogLevel(kCarExportLogLevel)
        .Logged()
        .Set(kOpDestroyCarPlateExport);
}
