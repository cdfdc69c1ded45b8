/*
 * What every detection rule and alarm input of a camera shares: the rule's
 * answer cut after its closing tag, the link settings block, the alarm-output
 * count remembered per camera, the area and point elements, the conversions
 * between the camera's corners and point pairs and the SDK's rectangles, and
 * the shape of a rule's read and write.
 */
#ifndef NETSDK_CAMERA_IPCRULE_H
#define NETSDK_CAMERA_IPCRULE_H

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "camera/ipchttp.h"
#include "core/http/connectparm.h"
#include "core/session/netsdkdata.h"
#include "core/xml/xmlhelper.h"
#include "netsdkdetect.h"
#include "netsdkerrno.h"
#include "ulx/ulxtypes.h"

#define IPC_A1_MAX 5
#define IPC_RULE_AREA_NUM 8
#define IPC_AREA_CORNER_NUM 4
#define IPC_RULE_ENTRY_NUM 32 /* lines or areas a camera keeps for one rule kind */
#define IPC_RULE_POINT_NUM 8  /* corners of a polygon */

/* One alarm output of the camera and whether the rule drives it. */
typedef struct TIpcA1Item {
    u32 dwEnable;
    u16 wIndex;
} TIpcA1Item;

typedef struct TIpcPoint {
    u32 dwX;
    u32 dwY;
} TIpcPoint;

/* The link settings of a rule, as the camera sends them (flags as numbers). */
typedef struct TIpcLinkMode {
    u32 dwUploadCenter;
    u32 dwShowOsd;
    u32 dwAudioOut;
    u32 dwRec;
    u32 dwSnap;
    u32 dwSmtp;
    u32 dwCoi;
    u32 dwPtzEnable;
    u8 byPtzAudioOut;
    TIpcA1Item atA1[IPC_A1_MAX];
    u32 dwA1Num; /* at most IPC_A1_MAX */
    u32 dwOtherPtzEnable;
    u8 byOtherPtzPreset;
    u32 bAlarmAudio;
    char achAlarmAudioType[32];
    char achCustomData[129];
    u32 dwPlayTimesBeforeAlarmCancle;
} TIpcLinkMode;

/*
 * Head of the rules that keep several lines or areas (warning line, area and
 * object rules, people gathering): ranges as the camera reports them, and
 * which entry (from 1) the document holds out of how many.
 */
typedef struct TIpcRuleHead {
    u32 dwEnabled;
    u32 dwVgaWidth;
    u32 dwVgaHeight;
    u32 dwLevelMax;
    u32 dwLevelMin;
    u32 dwRatioMax;
    u32 dwRatioMin;
    u32 dwThresholdMax;
    u32 dwThresholdMin;
    u32 dwSelect;
    u32 dwMaxNum;
} TIpcRuleHead;

/* The four corners of one area, in document order. */
typedef struct TIpcAreaCorners {
    u32 adwX[IPC_AREA_CORNER_NUM];
    u32 adwY[IPC_AREA_CORNER_NUM];
} TIpcAreaCorners;

/* Where a kind keeps the parts of its link settings. */
enum EIpcLinkForm {
    IPC_LINK_DETECT,  /* motion and shield: "linkmodes" > "ptz" > enable/audioout, "otherlinkmode" > ptz/preset */
    IPC_LINK_ALARMIN, /* alarm input: "linkmodes" > "ptz" > enable/preset, no "otherlinkmode" > "ptz" */
    IPC_LINK_SMART,   /* the other rules: "coi", "otherlinkmode" > "ptz" > enable/preset */
};

/*
 * The rule's root element of an answer: the text must hold the closing tag
 * (else it is logged as "<root> = %s\n"), is cut after its last one into
 * pvCopy and parsed there. Null when it is missing or does not parse.
 */
const TXmlNode *IpcRuleRoot(TXmlDoc *ptDoc, std::vector<char> *pvCopy, const char *pszAnswer, const char *pszRoot);

/* An answer's rule root (IpcRuleRoot) with the document and the copy it lives in. */
class CIpcRuleAnswer {
public:
    CIpcRuleAnswer(const char *pszAnswer, const char *pszRoot)
        : m_ptRoot(IpcRuleRoot(&m_tDoc, &m_vCopy, pszAnswer, pszRoot))
    {
    }
    const TXmlNode *Root() const { return m_ptRoot; }

private:
    TXmlDoc m_tDoc;
    std::vector<char> m_vCopy;
    const TXmlNode *m_ptRoot;
};

/* Reads the link settings under ptRoot; the count of "a1list" is kept to IPC_A1_MAX. */
void IpcReadLinkMode(const TXmlNode *ptRoot, EIpcLinkForm eForm, TIpcLinkMode *ptLink);
/* The same in two parts, for rules that keep them under different elements:
 * "linkmodes" with "otherlinkmode", and "alarmaudio". */
void IpcReadLinkModes(const TXmlNode *ptParent, EIpcLinkForm eForm, TIpcLinkMode *ptLink);
void IpcReadAlarmAudio(const TXmlNode *ptParent, TIpcLinkMode *ptLink);
/*
 * Writes "linkmodes" with the children named in apszFlags (null-terminated,
 * in that order, from "uploadcenter", "showosd", "audioout", "rec", "snap",
 * "smtp"), "otherlinkmode" > "a1list" with dwA1Num entries, and "alarmaudio".
 */
void IpcWriteLinkMode(TXmlDoc *ptDoc, TXmlNode *ptRoot, const TIpcLinkMode &tLink, const char *const *apszFlags);
void IpcWriteLinkModes(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcLinkMode &tLink, const char *const *apszFlags);
void IpcWriteAlarmAudio(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcLinkMode &tLink);
/* The link flags the smart rules write, in their order. */
extern const char *const kIpcSmartLinkFlags[];

/*
 * The alarm-output count last read from that camera, 0 when none was read:
 * what a link write sends when its record was not read from the camera. Kept
 * per camera, since cameras differ in their alarm outputs.
 */
u32 IpcRememberedA1Num(const TConnectParm &tConnectParm);
void IpcRememberA1Num(const TConnectParm &tConnectParm, u32 dwA1Num);

/* An attribute printed "%d". */
void IpcAddAttrInt(TXmlDoc *ptDoc, TXmlNode *ptNode, const char *pszName, s32 nValue);

/* A line or area number the camera records hold: 1 to IPC_RULE_ENTRY_NUM. */
bool IpcSchemeValid(s32 nSchemeId);
/* The base path, with "//" and the number appended when it is not 0. */
std::string IpcRulePath(const char *pszBase, s32 nNumber);

/* The attributes at those places (0 first), whatever their names, as numbers; a missing one leaves its field. */
void IpcReadRange(const TXmlNode *ptNode, int nMinAttr, int nMaxAttr, u32 *pdwMin, u32 *pdwMax);
/*
 * The list element of a rule: its first attribute into dwMaxNum, its second
 * into dwSelect. Its first child of that name, or null when there is none or
 * dwSelect names no entry of the record.
 */
const TXmlNode *IpcReadRuleList(const TXmlNode *ptRoot, const char *pszList, const char *pszEntry,
                                TIpcRuleHead *ptHead);
/* The list element with "max" and "select". */
TXmlNode *IpcWriteRuleList(TXmlDoc *ptDoc, TXmlNode *ptRoot, const char *pszList, const TIpcRuleHead &tHead);
/* "x" and "y" of the named child into the point; untouched when it is missing. */
void IpcReadPoint(const TXmlNode *ptParent, const char *pszName, TIpcPoint *ptPoint);
/*
 * The "pointlist" child: as many points as its first attribute claims, at
 * most dwMax and at most those present (its first "point" and the elements
 * behind it). The number read.
 */
u32 IpcReadPointList(const TXmlNode *ptParent, TIpcPoint *atPoint, u32 dwMax);
/* "pointlist" with "size" and dwNum points. */
TXmlNode *IpcWritePointList(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcPoint *atPoint, u32 dwNum);

/* Element helpers: each returns the element it appended. */
TXmlNode *Build_AreaRect(TXmlDoc *ptDoc, TXmlNode *ptParent);
TXmlNode *Build_AreaPoints(TXmlDoc *ptDoc, TXmlNode *ptArea, const TIpcAreaCorners &tCorners);
TXmlNode *Build_A1Item(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcA1Item &tItem);
TXmlNode *Build_Point(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcPoint &tPoint);
/* A point element of another name ("point1", "pt1" and the like). */
TXmlNode *Build_PointAs(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const TIpcPoint &tPoint);

/* Conversions, on 32-bit values that wrap; coordinates pass unchanged. */
void IpcRectToCorners(const TNetRect &tRect, TIpcAreaCorners *ptCorners);
void IpcCornersToRect(const TIpcAreaCorners &tCorners, TNetRect *ptRect);
void IpcRectToPoints(const TNetRect &tRect, TIpcPoint *ptPoint1, TIpcPoint *ptPoint2);
void IpcPointsToRect(const TIpcPoint &tPoint1, const TIpcPoint &tPoint2, TNetRect *ptRect);

/* One rule kind of the camera: its root, paths, buffer classes and log texts. */
typedef struct TIpcRuleKind {
    const char *pszRoot;
    const char *pszReadPath;
    const char *pszWritePath;
    u32 dwReadSize;
    u32 dwWriteSize;
    const char *pszReadParam; /* the read's parameter element, or null for a head-only read */
    const char *pszHeadLog;  /* the read head cannot be written */
    const char *pszParser;   /* its parser, named in the log "<parser> failed,recv buf = <answer>" */
    const char *pszBuildLog; /* the write request cannot be built */
} TIpcRuleKind;

/*
 * The kind with other paths (when not null) and other buffer classes (when
 * not 0); the path texts must outlive the copy.
 */
TIpcRuleKind IpcRuleKindFor(const TIpcRuleKind &tKind, const char *pszReadPath, const char *pszWritePath,
                            u32 dwReadSize = 0, u32 dwWriteSize = 0);

/*
 * Reads a rule: a head-only POST of the read path, or a parameter request
 * when the kind names a read element (fnReadChildren fills it), then fnParse
 * on the answer (false: the parse log with the answer, ERR_NET_PARSE_FAILED).
 * The exchange's code passes through.
 */
typedef std::function<bool(char *pszAnswer)> FIpcRuleParse;
s32 IpcReadRule(const TNetHandleInfo &tHandle, const TIpcRuleKind &tKind, const FIpcRuleParse &fnParse,
                const FIpcParamChildren &fnReadChildren = nullptr);
/* Writes a rule: the root element under the credential, filled by fnChildren, to the write path. */
s32 IpcWriteRule(const TNetHandleInfo &tHandle, const TIpcRuleKind &tKind, const FIpcParamChildren &fnChildren);

/*
 * Reads a rule into *ptInfo, cleared before fnParse (answer, record) -> BOOL
 * fills it, and remembers the alarm-output count of the link settings that
 * fnLink (record) -> const TIpcLinkMode & names in it.
 */
template <typename TInfo, typename FParse, typename FLink>
s32 IpcReadRuleInto(const TNetHandleInfo &tHandle, const TIpcRuleKind &tKind, TInfo *ptInfo, FParse fnParse,
                    FLink fnLink)
{
    if (ptInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const s32 nRet = IpcReadRule(tHandle, tKind, [&](char *pszAnswer) {
        memset(ptInfo, 0, sizeof(*ptInfo));
        return fnParse(pszAnswer, ptInfo) == TRUE;
    });
    if (nRet == NET_OK) {
        IpcRememberA1Num(tHandle.tConnectParm, fnLink(*ptInfo).dwA1Num);
    }
    return nRet;
}

#endif
