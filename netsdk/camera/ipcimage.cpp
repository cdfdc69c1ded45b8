/*
 * Gets and sets three groups of camera picture settings: tele-zoom assistance, colour levels and
 * infrared lamps. Each entry function gives IpcSessionOp a lambda that builds the request and,
 * when reading, a second one that turns the answer into the caller's record. Apart from the
 * infrared read, which is a bare GET, the requests are POSTs of the credential document: sent
 * alone it asks for the setting, with a parameter element added it changes the setting. Small word
 * tables are shared by the parsing and the building side.
 */
#include "camera/ipcimage.h"

#include <math.h>
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"

namespace {

const char kTeleZoomPath[] = "//vxsapi//assist//telezoom//1";
const char kColorPath[] = "//vxsapi//image//1//color";
const char kInfraredPath[] = "//vxsapi//image//1//infrared";

// The position of a word is the value of byLevel, so the order must not change. "custom" has to
// stay last, because the writer uses index 3 for every value beyond the first three.
const char *const kLevels[] = {"high", "middle", "low", "custom"};

struct TIrMode {
    // Used in two ways: compared as a whole with eMode, and combined by OR into dwModeOpt. Each
    // row therefore needs a value that can be told apart within the mask.
    u32 dwBit;
    const char *pszWord;
};

const TIrMode kIrModes[] = {{NET_IR_MODE_AUTO, "auto"},     {NET_IR_MODE_EXTRA_NEAR, "exnearlamp"},
                            {NET_IR_MODE_NEAR, "nearlamp"}, {NET_IR_MODE_MIDDLE, "middlelamp"},
                            {NET_IR_MODE_FAR, "farlamp"},   {NET_IR_MODE_CLOSE, "close"},
                            {NET_IR_MODE_MANUAL, "manual"}};

// The plain numbers of the tele-zoom document, in the order it writes them.
struct TTeleNumber {
    const char *pszName;
    // A pointer to member lets one table drive both the loop that reads the fields and the loop
    // that writes them, so a new row extends both directions at once.
    u32 _TNetTeleZoomParam::*pField;
};

const TTeleNumber kTeleNumbers[] = {
    {"adjhigh", &_TNetTeleZoomParam::dwAdjHigh},       {"telezoominratio", &_TNetTeleZoomParam::dwTeleZoomInRatio},
    {"telecurlevel", &_TNetTeleZoomParam::dwTeleCurLevel}, {"telemultval", &_TNetTeleZoomParam::dwTeleMultVal},
    {"wideratio", &_TNetTeleZoomParam::dwWideRatio},   {"midwidth", &_TNetTeleZoomParam::dwMidWidth},
    {"midheight", &_TNetTeleZoomParam::dwMidHeight},
};

// The scale as the camera's hundredths: rounded, cut towards zero, its low 32 bits; a value
// that no integer holds is sent as 0.
u32 Hundredths(float fScale)
{
    // Adding 0.5 before the cut rounds a positive scale: 1.239 gives 123.9 + 0.5 = 124.4 and is
    // sent as 124.
    const double d = static_cast<double>(fScale) * 100.0 + 0.5;
    // The range test must come before the cast, since converting a double that long long cannot
    // hold is undefined. The limit of 9.2e18 lies just below 2 to the power of 63; infinities and
    // NaN are caught by isfinite.
    if (!isfinite(d) || d >= 9.2e18 || d <= -9.2e18) {
        return 0;
    }
    return static_cast<u32>(static_cast<long long>(d) & 0xFFFFFFFFLL);
}

// Returns false without touching the record when the answer has no "asstelezoominfo". Otherwise
// every field handled here is set from the answer.
bool Analvze_AssTeleZoomInfo(char *pszAnswer, _TNetTeleZoomParam *ptParam)
{
    TXmlDoc tDoc;
    const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, "asstelezoominfo");
    if (ptNode == nullptr) {
        return false;
    }
    char achMode[20];
    Analvze_XmlStr(ptNode, "mode", achMode, sizeof(achMode));
    // Looks for "open" anywhere in the text, so surrounding characters do not matter; a text
    // without it counts as closed.
    ptParam->byMode = strstr(achMode, "open") != nullptr ? 1 : 0;
    char achLevel[IPC_READ_COPY_LEN];
    Analvze_XmlStr(ptNode, "level", achLevel, sizeof(achLevel));
    // The first word found in table order decides. A text with none of the four words keeps 0, the
    // number of "high".
    ptParam->byLevel = 0;
    for (u8 i = 0; i < 4; i++) {
        if (strstr(achLevel, kLevels[i]) != nullptr) {
            ptParam->byLevel = i;
            break;
        }
    }
    for (const TTeleNumber &t : kTeleNumbers) {
        // Starts from the field's present value, which is what gets stored back if the reader
        // writes nothing.
        u32 dwValue = ptParam->*t.pField;
        Analvze_XmlU32(ptNode, t.pszName, &dwValue);
        ptParam->*t.pField = dwValue;
    }
    u32 dwScale = 0;
    Analvze_XmlU32(ptNode, "widescale", &dwScale);
    // Reverse of Hundredths: 125 becomes 1.25. Dividing by a floating-point 100.0 keeps the
    // fraction that an integer division would drop.
    ptParam->fWideScale = static_cast<float>(dwScale / 100.0);
    return true;
}

BOOL Build_AssTeleZoomInfo(char *pszBuf, int nBufLen, const char *pszAuthInfo, const _TNetTeleZoomParam &tParam)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, kTeleZoomPath, "asstelezoominfo",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeStr(ptDoc, ptParam, "mode",
                                                          tParam.byMode != 0 ? "open" : "close");
                                         // Values 0 to 2 pick their own word, and 3 or anything
                                         // larger gives "custom", so the index stays inside the
                                         // four entries.
                                         Build_XmlNodeStr(ptDoc, ptParam, "level",
                                                          kLevels[tParam.byLevel < 3 ? tParam.byLevel : 3]);
                                         for (const TTeleNumber &t : kTeleNumbers) {
                                             Build_XmlNodeU32(ptDoc, ptParam, t.pszName, tParam.*t.pField);
                                         }
                                         TXmlNode *ptScale = Build_XmlNodeU32(ptDoc, ptParam, "widescale",
                                                                              Hundredths(tParam.fWideScale));
                                         ptScale->append_attribute(ptDoc->allocate_attribute("mutiple", "2"));
                                         return true;
                                     });
}

// The infrared setting as read: the lamp mode's word, the levels, and the mode's start tag that offers the others.
struct TInfrared {
    char achMode[17];
    // Tells which levels are filled: 1 means byLevel, 0 means the pair byNear and byFar. The
    // unused ones stay at the 0 the caller cleared them to.
    u32 bSingleLevel;
    u8 byLevel;
    u8 byNear;
    u8 byFar;
    // Text of the start tag itself, in which IPC_GetIspInfraredCfg searches for the mode words the
    // camera offers.
    char achOffer[128];
};

// The caller has to clear the record first, because only one of the two level forms is written and
// bSingleLevel is set only for the single one.
bool Analvze_Infrared(char *pszAnswer, TInfrared *ptInfrared)
{
    TXmlDoc tDoc;
    const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, "infraredinfo");
    if (ptNode == nullptr) {
        return false;
    }
    Analvze_XmlStr(ptNode, "contrlmode", ptInfrared->achMode, sizeof(ptInfrared->achMode));
    // The presence of a "level" child decides the form: with it the lamps share one level, without
    // it near and far have their own.
    if (ptNode->first_node("level") != nullptr) {
        ptInfrared->bSingleLevel = 1;
        Analvze_XmlU8(ptNode, "level", &ptInfrared->byLevel);
    } else {
        Analvze_XmlU8(ptNode, "nearinfared", &ptInfrared->byNear);
        Analvze_XmlU8(ptNode, "farinfared", &ptInfrared->byFar);
    }
    // The same element is used twice: its content above is the current mode, while its start tag
    // lists what can be chosen.
    Analvze_XmlStartTag(ptNode, "contrlmode", ptInfrared->achOffer, sizeof(ptInfrared->achOffer));
    return true;
}

}  // namespace

s32 IPC_GetAssTeleZoomInfo(const TNetHandleInfo &tHandle, _TNetTeleZoomParam *ptParam)
{
    if (ptParam == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, "Build_GetAssTeleZoomInfo failed\n",
        [&](char *pszBuf, int nBufLen) {
            return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, kTeleZoomPath, nullptr) == TRUE;
        },
        [ptParam](char *pszAnswer) -> s32 {
            // Parsing goes into a cleared copy that replaces the caller's record as a whole, so no
            // old value survives in it. The parser's result is not needed, as the copy is simply
            // still cleared when the setting is absent.
            _TNetTeleZoomParam tWork;
            memset(&tWork, 0, sizeof(tWork));
            Analvze_AssTeleZoomInfo(pszAnswer, &tWork);
            *ptParam = tWork;
            return static_cast<s32>(NET_OK);
        });
}

// No answer handler is passed, so nothing of the camera's reply is parsed here.
s32 IPC_SetAssTeleZoomInfo(const TNetHandleInfo &tHandle, const _TNetTeleZoomParam &tParam)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_AssTeleZoomInfo failed", [&](char *pszBuf, int nBufLen) {
        return Build_AssTeleZoomInfo(pszBuf, nBufLen, tHandle.szAuthInfo, tParam) == TRUE;
    });
}

s32 IPC_GetIspCfg(const TNetHandleInfo &tHandle, TNetIspCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, nullptr,
        [&](char *pszBuf, int nBufLen) {
            return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, kColorPath, nullptr) == TRUE;
        },
        [ptCfg](char *pszAnswer) -> s32 {
            TXmlDoc tDoc;
            const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, "colorinfo");
            if (ptNode == nullptr) {
                return ERR_NET_PARSE_FAILED;
            }
            // Levels are collected as bytes starting from 0 and copied only after the element was
            // found, so an answer without "colorinfo" leaves the caller's record untouched.
            u8 abyLevel[4] = {0, 0, 0, 0};
            Analvze_XmlU8(ptNode, "brightnesslevel", &abyLevel[0]);
            Analvze_XmlU8(ptNode, "contrastlevel", &abyLevel[1]);
            Analvze_XmlU8(ptNode, "saturationlevel", &abyLevel[2]);
            Analvze_XmlU8(ptNode, "huelevel", &abyLevel[3]);
            ptCfg->nChnId = 1;
            ptCfg->nBrightness = abyLevel[0];
            ptCfg->nContrast = abyLevel[1];
            ptCfg->nSaturation = abyLevel[2];
            ptCfg->nSharpness = abyLevel[3];
            return static_cast<s32>(NET_OK);
        });
}

s32 IPC_SetIspCfg(const TNetHandleInfo &tHandle, const TNetIspCfg &tCfg)
{
    const TNetIspCfg tCopy = tCfg;
    return IpcSessionOp(tHandle, MEMTYPE_1K, nullptr, [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, kColorPath, "colorinfo",
                                         [&tCopy](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                             const struct {
                                                 const char *pszName;
                                                 s32 nValue;
                                             } atLevel[] = {{"brightnesslevel", tCopy.nBrightness},
                                                            {"contrastlevel", tCopy.nContrast},
                                                            {"saturationlevel", tCopy.nSaturation},
                                                            {"huelevel", tCopy.nSharpness}};
                                             for (const auto &t : atLevel) {
                                                 // The mask keeps the value within the byte that
                                                 // IPC_GetIspCfg reads back: 300 is sent as 44 and -1
                                                 // as 255.
                                                 Build_XmlNodeU32(ptDoc, ptParam, t.pszName,
                                                                  static_cast<u32>(t.nValue) & 0xFF);
                                             }
                                             return true;
                                         }) == TRUE;
    });
}

s32 IPC_GetIspInfraredCfg(const TNetHandleInfo &tHandle, TNetIspInfraredCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, "Build IspInfraredCfg failed\n",
        [](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", kInfraredPath) == TRUE; },
        [ptCfg](char *pszAnswer) -> s32 {
            TInfrared tIr;
            // Analvze_Infrared leaves some members unwritten, and all of them are copied to the
            // caller below, so they need a defined value.
            memset(&tIr, 0, sizeof(tIr));
            if (!Analvze_Infrared(pszAnswer, &tIr)) {
                return static_cast<s32>(NET_OK);
            }
            ptCfg->nChnId = 0;
            u32 dwOffered = ptCfg->dwModeOpt;
            for (const TIrMode &t : kIrModes) {
                // The current mode needs an exact match: a search inside the text would also find
                // "nearlamp" in "exnearlamp" and the later row would win. A word that is not in
                // the table leaves eMode as the caller had it.
                if (strcmp(tIr.achMode, t.pszWord) == 0) {
                    ptCfg->eMode = t.dwBit;
                }
                // "exnearlamp" offers the near lamp too: the words are looked for anywhere.
                if (strstr(tIr.achOffer, t.pszWord) != nullptr) {
                    dwOffered |= t.dwBit;
                }
            }
            ptCfg->dwModeOpt = dwOffered;
            ptCfg->bSingleLevel = tIr.bSingleLevel;
            ptCfg->nLevel = tIr.byLevel;
            ptCfg->nFar = tIr.byFar;
            ptCfg->nNear = tIr.byNear;
            return static_cast<s32>(NET_OK);
        });
}

s32 IPC_SetIspInfraredCfg(const TNetHandleInfo &tHandle, const TNetIspInfraredCfg &tCfg)
{
    const TNetIspInfraredCfg tCopy = tCfg;
    // Remains empty when eMode equals none of the table's values, for example when several bits
    // are combined; the request is then built with an empty mode. The words are literals and stay
    // valid while the document is printed.
    const char *pszMode = "";
    for (const TIrMode &t : kIrModes) {
        if (tCopy.eMode == t.dwBit) {
            pszMode = t.pszWord;
        }
    }
    return IpcSessionOp(tHandle, MEMTYPE_4K, "Build_SetInfrared failed", [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, kInfraredPath, "infraredinfo",
                                         [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                             Build_XmlNodeStr(ptDoc, ptParam, "contrlmode", pszMode);
                                             // Same choice of form as in Analvze_Infrared, so a
                                             // record that was read can be sent back in the form
                                             // it came in. Levels that do not belong to the chosen
                                             // form are not sent.
                                             if (tCopy.bSingleLevel != 0) {
                                                 Build_XmlNodeU32(ptDoc, ptParam, "level",
                                                                  static_cast<u32>(tCopy.nLevel) & 0xFF);
                                             } else {
                                                 Build_XmlNodeU32(ptDoc, ptParam, "farinfared",
                                                                  static_cast<u32>(tCopy.nFar) & 0xFF);
                                                 Build_XmlNodeU32(ptDoc, ptParam, "nearinfared",
                                                                  static_cast<u32>(tCopy.nNear) & 0xFF);
                                             }
                                             return true;
                                         }) == TRUE;
    });
}
