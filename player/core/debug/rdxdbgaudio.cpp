// The audio commands, with the test capture callback.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/capture/vxacapi.h"
#include "core/api/rdxportcall.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "rdxplay.h"

namespace {
// Turns console integers and strings into audio calls on a port and prints what was asked or what
// came back. Most commands return 0 whatever happens, so the printed lines are where to look for
// the outcome; rdxplaysound and rdxsavecappcm return a result instead. The capture commands that
// take a port and set mute, volume or the capture itself ask OwnPort first and do nothing for a
// foreign port. Captured frames come back through pCapBack, which only prints their header. No
// state is kept here between commands.
const int kNotSupported = 34;
const int kCaptureFrameLen = 480;
const int kSoundDevicesMax = 6;
const size_t kDeviceNameMax = 511;

// Reads wFrameRate as the channel count and dwPicFormat as the audio type, the same reuse of
// picture fields that rdxsetcap makes when it opens the capture.
void pCapBack(__tVXFrameInfo *pFrame, void *)
{
    if (pFrame != nullptr) {
        RdxConPrint("<%s> channel:%d; type:%d; len:%d\n", "pCapBack", pFrame->wFrameRate,
                    static_cast<int>(pFrame->dwPicFormat), static_cast<int>(pFrame->dwDataLen));
    }
}

// The re-encode record as rdxaudreenc fills it: the audio part of its first 40 bytes.
struct TAudioReEncode {
    int32_t bAudio;
    int32_t nAudioType;
    uint16_t wChannels;
    uint16_t wBitWidth;
    uint32_t dwSampleRate;
    // The named fields take 16 bytes, so 48 more make up the 64. They stay zero because
    // rdxaudreenc clears the whole record first.
    uint8_t abyRest[48];
};
// The record is passed by address without a size, so a changed layout would go unnoticed at run
// time; this stops the build instead.
static_assert(sizeof(TAudioReEncode) == 64, "the re-encode record is 64 bytes");

// Whether the port is the engine's own; the "no decode" line otherwise.
bool OwnPort(int nPort, const char *szName)
{
    // The lock is needed for the lookup and ends with this function, so only a yes or no leaves it
    // and never the pointer. Callers go on by port number.
    CFuncLock tLock(nPort);
    return RdxDbgOwnPort(nPort, szName) != nullptr;
}

// Up to six lines of the file, without their line ends.
bool ReadDevices(const char *szFile, std::vector<std::string> *pv)
{
    FILE *p = szFile != nullptr ? fopen(szFile, "r") : nullptr;
    if (p == nullptr) {
        return false;
    }
    // Room for 511 characters, the line feed and the terminator, 513 bytes in all, so a name of
    // exactly the maximum length still arrives with its line end.
    char ach[kDeviceNameMax + 2];
    // The count is tested before fgets, so nothing is read after the sixth name.
    while (pv->size() < static_cast<size_t>(kSoundDevicesMax) && fgets(ach, sizeof(ach), p) != nullptr) {
        std::string s(ach);
        // Must be taken before the line end is stripped. A last line without a line feed also
        // counts as not whole, and the skip loop then meets the end of the file at once.
        const bool bWhole = !s.empty() && s.back() == '\n';
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
            s.pop_back();
        }
        if (!bWhole) {
            // The rest of an over-long line is not a name of its own.
            int c;
            while ((c = fgetc(p)) != EOF && c != '\n') {
            }
        }
        // An over-long line comes in as 512 characters and is cut to 511 here. An empty line is
        // kept as an empty name and uses up one of the six places.
        pv->push_back(s.substr(0, kDeviceNameMax));
    }
    fclose(p);
    return true;
}
}  // namespace

int rdxsetvolume(int nPort, int nVolume)
{
    RdxConPrint("[%d]<%s> return:%d volume:%d\n", nPort, "rdxsetvolume", PLAYVX_SetAudioVolume(nPort, nVolume),
                nVolume);
    return 0;
}

int rdxsetmute(int nPort, int bMute)
{
    static const char *const kName = "rdxsetmute";
    if (!OwnPort(nPort, kName)) {
        return 0;
    }
    const int nRet = PLAYVX_SetAudCapMute(nPort, bMute);
    // A failed call prints two lines, this one with the port's error and then the common result
    // line.
    if (nRet != 1) {
        RdxDecPrint(0, "[%d]<%s> bmute: %d, fail: %d\n", nPort, kName, bMute, PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(0, "[%d]<%s> bmute: %d, Ret: %d\n", nPort, kName, bMute, nRet);
    return 0;
}

int rdxsetmutex(int nPort, int bMutex)
{
    RdxConPrint("[%d]<%s> return:%d Mutex:%d\n", nPort, "rdxsetmutex", PLAYVX_SetAudioMutex(nPort, bMutex), bMutex);
    return 0;
}

int rdxablemutex(int nPort, int bEnable)
{
    RdxDecPrint(0, "[%d]<%s> set hw: %d, Ret: %d\n", nPort, "rdxablemutex", bEnable,
                PLAYVX_EnableMixerAudio(nPort, bEnable));
    return 0;
}

int rdxjustwave(int nPort, int nCoefficient)
{
    RdxConPrint("[%d]<%s> return:%d nCoefficient:%d\n", nPort, "rdxjustwave",
                PLAYVX_AdjustWaveAudio(nPort, nCoefficient), nCoefficient);
    return 0;
}

int rdxsetcapvolume(int nPort, int nVolume)
{
    if (OwnPort(nPort, "rdxsetcapvolume")) {
        PLAYVX_SetAudCapVolume(nPort, nVolume);
    }
    return 0;
}

int rdxsetcap(int nPort, int bCap, int nType, int nChannels, int nBitWidth, int nSampleRate)
{
    static const char *const kName = "rdxsetcap";
    if (!OwnPort(nPort, kName)) {
        return 0;
    }
    int nRet = 0;
    // Only 1 opens the capture; any other value closes it, and the format arguments are then
    // merely printed.
    if (bCap == 1) {
        __tVXFrameInfo t = {};
        t.pData = nullptr;
        t.dwDataLen = kCaptureFrameLen;
        t.dwDataKind = 1;
        // The audio format travels in picture fields: type, channels, bit width and sample rate,
        // in that order. The rate goes into 16 bits, so it must not exceed 65535; 48000 fits.
        t.dwPicFormat = static_cast<uint32_t>(nType);
        t.wFrameRate = static_cast<uint16_t>(nChannels);
        t.wWidth = static_cast<uint16_t>(nBitWidth);
        t.wHeight = static_cast<uint16_t>(nSampleRate);
        nRet = PLAYVX_OpenCaptureAudio(nPort, pCapBack, &t, nullptr);
    } else {
        nRet = PLAYVX_CloseCaptureAudio(nPort);
    }
    RdxConPrint("[%d]<%s> return:%d; type: %d, channel:%d, bit:%d, sample: %d\n", nPort, kName, nRet, nType, nChannels,
                nBitWidth, nSampleRate);
    return 0;
}

int rdxsavecappcm(int, int bAgc, int nAgcLevel, int bSpe, int nSpeLevel, int bAec, int bSavePcm)
{
    // The port is unused. The result is 34 when VXAC is not started, 0 when the manager is not
    // open or refuses, and 1 when it accepts.
    if (!VXAC_IsStarted()) {
        return kNotSupported;
    }
    if (!ACMgrIsOpen()) {
        return 0;
    }
    // The manager signals success with 0, which is turned into 1 here. Mind the order: bSavePcm is
    // the last argument of the command but the second of this call.
    return ACMgrSetAudioCapProcess(0, bSavePcm, bAgc, static_cast<uint32_t>(nAgcLevel), bSpe,
                                   static_cast<uint32_t>(nSpeLevel), bAec) == 0
               ? 1
               : 0;
}

int rdxplaysound(int nPort, int bOn)
{
    return bOn == 1 ? PLAYVX_PlaySound(nPort) : PLAYVX_StopSound(nPort);
}

int rdxplaysoundex(int nPort, const char *szFile)
{
    static const char *const kName = "rdxplaysoundex";
    std::vector<std::string> v;
    if (!ReadDevices(szFile, &v)) {
        RdxDecPrint(0, "[%d]<%s> %s open fail\n", nPort, kName, szFile != nullptr ? szFile : "");
        return 0;
    }
    // Has as many places as ReadDevices reads at most, and unused ones stay null. The pointers
    // lead into the strings of v, so v must not change before the play call is done.
    const char *apsz[kSoundDevicesMax] = {};
    for (size_t i = 0; i < v.size(); i++) {
        apsz[i] = v[i].c_str();
    }
    const int nCount = static_cast<int>(v.size());
    const int nRet = PLAYVX_PlaySoundEx(nPort, apsz, nCount);
    // The log shows three names although up to six are passed; a missing one prints as an empty
    // string.
    auto Name = [&v](size_t i) { return i < v.size() ? v[i].c_str() : ""; };
    if (nRet != 1) {
        RdxDecPrint(0, "[%d]<%s> Guid: %s,%s,%s, fail: %d\n", nPort, kName, Name(0), Name(1), Name(2),
                    PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(0, "[%d]<%s> count: %d; Guid: %s,%s,%s, Ret: %d\n", nPort, kName, nCount, Name(0), Name(1), Name(2),
                nRet);
    return 0;
}

int rdxsetadpcm(int nPort, int nValue)
{
    const int nRet = PLAYVX_SetDemuxAdpcm(nPort, nValue);
    RdxConPrint("[%d]<%s> SetDemuxAdpcm set :%d; ret: %d\n", nPort, "rdxsetadpcm", nValue, nRet);
    // The value is read back only after the port accepted it, so the second line shows what the
    // port now holds.
    if (nRet == 1) {
        int nNow = 0;
        const int nGet = PLAYVX_GetDemuxAdpcm(nPort, &nNow);
        RdxConPrint("[%d]<%s> GetDemuxAdpcm get :%d; ret: %d\n", nPort, "rdxsetadpcm", nNow, nGet);
    }
    return 0;
}

int rdxaudreenc(int nPort, int nType, int nChannels, int nBitWidth, int nSampleRate, int nStream)
{
    TAudioReEncode t = {};
    t.bAudio = 1;
    t.nAudioType = nType;
    t.wChannels = static_cast<uint16_t>(nChannels);
    t.wBitWidth = static_cast<uint16_t>(nBitWidth);
    t.dwSampleRate = static_cast<uint32_t>(nSampleRate);
    PLAYVX_ConfigReEncode(nPort, &t, nStream);
    RdxDecPrint(0, "[%d]<%s> aud type: %d, channel: %d, bit: %d, sample: %d, stream: %d\n", nPort, "rdxaudreenc", nType,
                nChannels, nBitWidth, nSampleRate, nStream);
    return 0;
}

int rdxaudsync(int nPort, int bSync, int nTsType)
{
    // The line after this block prints on success and failure alike and carries no result, so a
    // missing "fail error" line is the sign of success.
    if (PLAYVX_SyncToAudio(nPort, bSync, nTsType) != 1) {
        RdxDecPrint(0, "[%d]<%s> fail error: %d\n", nPort, "rdxaudsync", PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(0, "[%d]<%s> bAudSync: %d, ts: %d\n", nPort, "rdxaudsync", bSync, nTsType);
    return 0;
}

int rdxaudstream(int nPort, int nStream)
{
    const int nRet = PLAYVX_SetAudioStream(nPort, nStream);
    if (nRet != 1) {
        RdxDecPrint(0, "[%d]<%s> fail error: %d\n", nPort, "rdxaudstream", PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(0, "[%d]<%s> stream: %d, Ret: %d\n", nPort, "rdxaudstream", nStream, nRet);
    return 0;
}
