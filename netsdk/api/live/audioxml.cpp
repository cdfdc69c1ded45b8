// Output volume and audio decoding on the recorder's monitor outputs, and the talk volume.
#include <string.h>

#include <string>

#include "api/frame/apianswer.h"
#include "api/live/livexml.h"
#include "core/memory/memmgr.h"

namespace {

// "1, 2" with its blank is what the recorder reads for both channels.
const TApiWord kListenWords[] = {{NET_AUDIO_LISTEN_FIRST, "1"}, {NET_AUDIO_LISTEN_SECOND, "2"}, {NET_AUDIO_LISTEN_BOTH, "1, 2"}};
// BuildXmlAudioDec turns eAudioListen into the AudChnID text through this table, so a new listen
// value needs its row above before it can be sent.
const CApiWords kAudioListenWords(kListenWords);

}  // namespace

const TApiOp kOpGetVolume = {"/nvrcgi/echo/Aud/Dec/Get/", nullptr, MEMTYPE_1K, nullptr};
// The path is a base ending in a slash: BuildXmlSetVolume hands it to LiveOutputOp with the output
// type and builds with the op it gets back, not with this one.
const TApiOp kOpSetVolume = {"/nvrcgi/echo/Aud/Dec/Set/", "SetEchoAudDecParamReq", MEMTYPE_1K,
                             "[BuildXmlSetVolume::rapidxml::print] /nvrcgi/echo/Aud/Dec/Set\n"};
const TApiOp kOpStartAudioDec = {"/nvrcgi/echo/Aud/Decode/Start", "StartEchoAudDecReq", MEMTYPE_1K,
                                 "[BuildXmlAudioDec::rapidxml::print] /nvrcgi/echo/Aud/Decode/Start\n"};
const TApiOp kOpStopAudioDec = {"/nvrcgi/echo/Aud/Decode/Stop", "StopEchoAudDecReq", MEMTYPE_1K,
                                "[BuildXmlAudioDec::rapidxml::print] /nvrcgi/echo/Aud/Decode/Stop\n"};

const TApiOp kOpGetCallVolume = {"/nvrcgi/echo/Aud/Enc/Get", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetCallVolume = {"/nvrcgi/echo/Aud/Enc/Set", "SetEchoAudEncParamReq", MEMTYPE_1K,
                                 "[BuildXmlSetCallVolume::rapidxml::print] /nvrcgi/echo/Aud/Enc/Set\n"};

int ParseXmlGetCallVolume(char *pszAnswer, s32 *pnVolume)
{
    // The callback succeeds whether or not Volume could be read, so success alone does not prove
    // that *pnVolume was written; a caller that must tell the difference presets it.
    return pnVolume != nullptr && ApiParse(pszAnswer, "GetEchoAudEncParamResp", [&](const TXmlNode *ptRoot) {
               XmlGetInt(ptRoot, "Volume", pnVolume);
               return true;
           });
}

int BuildXmlSetCallVolume(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nCallVolume)
{
    return ApiBuild(kOpSetCallVolume, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Volume", nCallVolume);
        return true;
    });
}

int ParseXmlGetVolume(char *pszAnswer, TNetVolume *ptVolume)
{
    if (ptVolume == nullptr) {
        return 0;
    }
    // Clearing comes before the parse, so a failed parse does not leave the previous output's
    // values behind, and an answer without Mute or Volume still succeeds with zeros.
    memset(ptVolume, 0, sizeof(*ptVolume));
    return ApiParse(pszAnswer, "GetEchoAudDecParamResp", [&](const TXmlNode *ptRoot) {
        // Only the exact word mutes: the recorder writes it in lower case.
        u32 bMute = 0;
        ApiGetFlag(ptRoot, "Mute", &bMute);
        ptVolume->bMute = bMute;
        s32 nVolume = 0;
        if (XmlGetInt(ptRoot, "Volume", &nVolume)) {
            ptVolume->nVolume = nVolume;
        }
        return true;
    });
}

int BuildXmlSetVolume(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, const TNetVolume *ptVolume)
{
    // strPath is declared here, beside tOp, so that the path text outlives the ApiBuild call that
    // uses the op.
    std::string strPath;
    TApiOp tOp;
    if (ptVolume == nullptr || !LiveOutputOp(kOpSetVolume, eOutputType, &strPath, &tOp)) {
        return 0;
    }
    const TNetVolume tVolume = *ptVolume;
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Mute", tVolume.bMute);
        // A muted request carries no level: bMute 1 with nVolume 30 sends Mute alone, while bMute
        // 0 with nVolume 30 sends both.
        if (tVolume.bMute == 0) {
            r.Int(r.Root(), "Volume", tVolume.nVolume);
        }
        return true;
    });
}

int BuildXmlAudioDec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAudioDecParam *ptParam, bool bStart)
{
    if (ptParam == nullptr) {
        return 0;
    }
    const TNetAudioDecParam tParam = *ptParam;
    // Start and stop send the same body; bStart picks just the path, the root name and the
    // print-failure line.
    return ApiBuild(bStart ? kOpStartAudioDec : kOpStopAudioDec, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tParam.nChnId);
        // A playback caller must also name its task, so nPbTaskId counts only when bViewer is 0
        // and is ignored for a viewer.
        if (tParam.bViewer != 0) {
            r.Raw(r.Root(), "DecCallerType", "viewer");
        } else {
            r.Raw(r.Root(), "DecCallerType", "playrec");
            r.Int(r.Root(), "PBTaskID", tParam.nPbTaskId);
        }
        r.Word(r.Root(), "AudChnID", kAudioListenWords, tParam.eAudioListen);
        return true;
    });
}
