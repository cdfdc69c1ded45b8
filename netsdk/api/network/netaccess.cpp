// The exported calls of the further platform accesses: public security, COI, Pigeon, Pdns and the cloud.
#include "api/frame/apicall.h"
#include "api/network/accessxml.h"
#include "netsdkplatform.h"

namespace {

// A state getter: the caller's value stays when the recorder names a state the SDK does not know.
template <class TEnum>
auto StatusInto(int (*pfnParse)(char *, u32 *), TEnum *peStatus)
{
    // Both captures are copies, so the returned lambda stays valid after this function has ended.
    // Building it does not touch *peStatus: the callers pass StatusInto(...) as an argument even
    // when peStatus is null and rely on their Check to keep the lambda from running.
    return [pfnParse, peStatus](char *pszAnswer) {
        // The caller's value is the starting point, so *peStatus is input as well as output. If it
        // holds 2 and the parser leaves dwStatus alone, 2 is written back.
        u32 dwStatus = static_cast<u32>(*peStatus);
        // The parsers write through a u32 pointer, so a local u32 stands between them and the enum
        // type. The write back below does not look at nOk: whatever the parser left in dwStatus
        // reaches the caller, also when it returns 0.
        const int nOk = pfnParse(pszAnswer, &dwStatus);
        *peStatus = static_cast<TEnum>(dwStatus);
        return nOk;
    };
}

}  // namespace

// The log texts say NET_GetPubSecAppRegStatus, not the exported name; search a log for that
// spelling. The parser writes straight into pbRegistered.
int NET_GetPubSecRegStatus(uint32_t dwHandle, int32_t nPlatIndex, uint32_t *pbRegistered)
{
    // LoggedAs takes the text of the end line first and that of the enter line second, followed by
    // the values for the enter line.
    return CApiCall("NET_GetPubSecRegStatus", dwHandle)
        .LoggedAs("[NET_GetPubSecAppRegStatus] end, nRet = %d\n",
                  "[NET_GetPubSecAppRegStatus] enter, dwHandle = %u, nPlatIndex = %d\n", dwHandle, nPlatIndex)
        .Check(pbRegistered != nullptr)
        .Get(
            kOpGetPubSecAppRegStatus,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // BuildXmlPlatIndex is shared by several requests and is told by its first
                // argument which one to write. It has to be the same operation that Get is given,
                // or the message would not match the call it is sent to.
                return BuildXmlPlatIndex(kOpGetPubSecAppRegStatus, pszAuth, pszBuf, nLen, nPlatIndex);
            },
            [&](char *pszAnswer) { return ParseXmlGetPubSecAppRegStatus(pszAnswer, pbRegistered); });
}

// Works like NET_GetPubSecRegStatus, but the message block is also wiped before it is freed, since
// it holds the platform's settings. The setter does the same.
int NET_GetPubSecCfg(uint32_t dwHandle, int32_t nPlatIndex, TNetPubSecCfg *ptCfg)
{
    return CApiCall("NET_GetPubSecCfg", dwHandle)
        .LoggedAs("[NET_GetPubSecAppCfg] end, nRet = %d\n",
                  "[NET_GetPubSecAppCfg] enter, dwHandle = %u, nPlatIndex = %d\n", dwHandle, nPlatIndex)
        .Check(ptCfg != nullptr)
        .WipeBuffer()
        .Get(
            kOpGetPubSecAppCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlPlatIndex(kOpGetPubSecAppCfg, pszAuth, pszBuf, nLen, nPlatIndex);
            },
            [&](char *pszAnswer) { return ParseXmlGetPubSecAppCfg(pszAnswer, ptCfg); });
}

// The record is taken by value and the builder lambda refers to that copy. This holds because the
// request is built and sent within the return statement, while tCfg still exists. The platform
// index travels beside the record, not in it.
int NET_SetPubSecCfg(uint32_t dwHandle, int32_t nPlatIndex, TNetPubSecCfg tCfg)
{
    // Null stands where the getters give their end text: this call names a text for the enter line
    // alone.
    return CApiCall("NET_SetPubSecCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_SetPubSecAppCfg] enter, dwHandle = %u, nPlatIndex = %d\n", dwHandle, nPlatIndex)
        .WipeBuffer()
        .Set(kOpSetPubSecAppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPubSecAppCfg(pszAuth, pszBuf, nLen, nPlatIndex, &tCfg);
        });
}

// The client settings belong to no platform index, so this uses the form of Get without a builder
// and passes just the answer parser. Unlike the calls above, it sets no log text.
int NET_GetPubSecCltCfg(uint32_t dwHandle, TNetPubSecCltCfg *ptCfg)
{
    return CApiCall("NET_GetPubSecCltCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .WipeBuffer()
        .Get(kOpGetPubSecCltCfg, [&](char *pszAnswer) { return ParseXmlGetPubSecCltCfg(pszAnswer, ptCfg); });
}

// The buffer is wiped here as in the matching getter; keep the two alike when changing either.
int NET_SetPubSecCltCfg(uint32_t dwHandle, TNetPubSecCltCfg tCfg)
{
    return CApiCall("NET_SetPubSecCltCfg", dwHandle)
        .WipeBuffer()
        .Set(kOpSetPubSecCltCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPubSecCltCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetCoiStatus(uint32_t dwHandle, ENetCoiStatus *peStatus)
{
    // The check precedes Get because the lambda made by StatusInto reads *peStatus before it
    // parses anything.
    return CApiCall("NET_GetCoiStatus", dwHandle)
        .LoggedAs("[NET_GetCoiStatus] end, nRet = %d\n", "[NET_GetCoiStatus] enter, dwHandle = %u \n", dwHandle)
        .Check(peStatus != nullptr)
        .Get(kOpGetCoiAppStatus, StatusInto(ParseXmlGetCoiAppStatus, peStatus));
}

int NET_GetCoiCfg(uint32_t dwHandle, TNetCoiCfg *ptCfg)
{
    return CApiCall("NET_GetCoiCfg", dwHandle)
        .LoggedAs("[NET_GetCoiCfg] end, nRet = %d\n", "[NET_GetCoiCfg] enter, dwHandle = %u \n", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetCoiAppCfg, [&](char *pszAnswer) { return ParseXmlGetCoiAppCfg(pszAnswer, ptCfg); });
}

// The COI calls name no platform index, and neither the getter nor the setter asks for the buffer
// to be wiped.
int NET_SetCoiCfg(uint32_t dwHandle, TNetCoiCfg tCfg)
{
    return CApiCall("NET_SetCoiCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_SetCoiCfg] enter, dwHandle = %u\n", dwHandle)
        .Set(kOpSetCoiAppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetCoiAppCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetPigeonStatus(uint32_t dwHandle, int32_t nPlatIndex, ENetPigeonStatus *peStatus)
{
    // The enter text puts nPlatIndex before dwHandle, the other way round from the PubSec calls.
    // The values follow the order of %d and %u, so text and arguments must be changed together.
    return CApiCall("NET_GetPigeonStatus", dwHandle)
        .LoggedAs("[NET_GetPigeonStatus] end, nRet = %d\n",
                  "[NET_GetPigeonStatus] enter, nPlatIndex = %d, dwHandle = %u \n", nPlatIndex, dwHandle)
        .Check(peStatus != nullptr)
        .Get(
            kOpGetPigeonAppStatus,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlPlatIndex(kOpGetPigeonAppStatus, pszAuth, pszBuf, nLen, nPlatIndex);
            },
            StatusInto(ParseXmlGetPigeonAppStatus, peStatus));
}

// ptCfg is input and output: the caller sets nPlatIndex in it before the call to say which
// platform is meant, and the parser then fills the same record.
int NET_GetPigeonCfg(uint32_t dwHandle, TNetPigeonCfg *ptCfg)
{
    return CApiCall("NET_GetPigeonCfg", dwHandle)
        .LoggedAs("[NET_GetPigeonCfg] end, nRet = %d\n", "[NET_GetPigeonCfg] enter, dwHandle = %u \n", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(
            kOpGetPigeonAppCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // Reads through ptCfg while the request is being built, so it depends on the null
                // check above as much as the parser does.
                return BuildXmlPlatIndex(kOpGetPigeonAppCfg, pszAuth, pszBuf, nLen, ptCfg->nPlatIndex);
            },
            [&](char *pszAnswer) { return ParseXmlGetPigeonAppCfg(pszAnswer, ptCfg); });
}

int NET_SetPigeonCfg(uint32_t dwHandle, TNetPigeonCfg tCfg)
{
    // There is no index parameter here: the builder gets the whole record, whose nPlatIndex is the
    // field the getter uses to choose the platform.
    return CApiCall("NET_SetPigeonCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_SetPigeonCfg] enter, dwHandle = %u\n", dwHandle)
        .Set(kOpSetPigeonAppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPigeonAppCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetPdnsStatus(uint32_t dwHandle, ENetPdnsStatus *peStatus)
{
    return CApiCall("NET_GetPdnsStatus", dwHandle)
        .LoggedAs("[NET_GetPdnsStatus] end, nRet = %d\n", "[NET_GetPdnsStatus] enter, dwHandle = %u \n", dwHandle)
        .Check(peStatus != nullptr)
        .Get(kOpGetPdnsAppStatus, StatusInto(ParseXmlGetPdnsAppStatus, peStatus));
}

// The buffer is wiped on reading and on writing these settings, whereas the status query above
// leaves it as it is.
int NET_GetPdnsCfg(uint32_t dwHandle, TNetPdnsCfg *ptCfg)
{
    return CApiCall("NET_GetPdnsCfg", dwHandle)
        .LoggedAs("[NET_GetPdnsCfg] end, nRet = %d\n", "[NET_GetPdnsCfg] enter, dwHandle = %u \n", dwHandle)
        .Check(ptCfg != nullptr)
        .WipeBuffer()
        .Get(kOpGetPdnsAppCfg, [&](char *pszAnswer) { return ParseXmlGetPdnsAppCfg(pszAnswer, ptCfg); });
}

int NET_SetPdnsCfg(uint32_t dwHandle, TNetPdnsCfg tCfg)
{
    return CApiCall("NET_SetPdnsCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_SetPdnsCfg] enter, dwHandle = %u\n", dwHandle)
        .WipeBuffer()
        .Set(kOpSetPdnsAppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPdnsAppCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetCloudCfg(uint32_t dwHandle, TNetCloudCfg *ptCfg)
{
    // HeapBuffer is asked for on this getter but not on the setter or the status query below,
    // which keep the default buffer.
    return CApiCall("NET_GetCloudCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .HeapBuffer()
        .Get(kOpGetCloudCfg, [&](char *pszAnswer) { return ParseXmlGetCloudCfg(pszAnswer, ptCfg); });
}

int NET_SetCloudCfg(uint32_t dwHandle, uint32_t bEnable)
{
    // The setter takes a single flag rather than a TNetCloudCfg, so the rest of what the getter
    // reports cannot be changed through it. bEnable is handed to the builder as given.
    return CApiCall("NET_SetCloudCfg", dwHandle).Set(kOpSetCloudCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetCloudCfg(pszAuth, pszBuf, nLen, bEnable);
    });
}

int NET_GetCloudStatus(uint32_t dwHandle, ENetCloudStatus *peStatus)
{
    // As with the other states, *peStatus should hold a meaningful value before the call, because
    // it is what remains when the answer's state is unknown.
    return CApiCall("NET_GetCloudStatus", dwHandle)
        .Check(peStatus != nullptr)
        .Get(kOpGetCloudStatus, StatusInto(ParseXmlGetCloudStatus, peStatus));
}
