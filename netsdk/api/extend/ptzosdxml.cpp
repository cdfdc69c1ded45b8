// On-screen texts of the PTZ extensions: parking recording, violation snapshots and checkpoints.
#include <string.h>

#include "api/extend/extendxml.h"
#include "api/extend/extread.h"
#include "core/memory/memmgr.h"

namespace {

// Turns records of PTZ on-screen text settings into request XML and device answers back into
// records. Each Build function gives ApiBuild a callback that adds elements under the request
// root; each Parse function gives ApiParse one that fills the caller's record. Parking and
// violation records share a seven-line layout, which ItemsOf, AddItems and ReadItems handle from
// one name table. Limits, choice masks and interval bounds are read from answers but never sent. A
// parse that fails may leave the record partly filled.
const TApiWord kParkingRecType[] = {{NET_PARKINGRECTYPE_ONCE, "once"}, {NET_PARKINGRECTYPE_TWICE, "twice"}};
const TApiWord kParkingRecNum[] = {
    {NET_PARKINGRECNUM_FOUR, "four"}, {NET_PARKINGRECNUM_TWO, "two"}, {NET_PARKINGRECNUM_THREE, "three"}};

// Answers keep the last byte of a 256-byte text free: at most 254 characters.
const size_t kOsdTextRead = 255;

// The seven on-screen lines that parking and violation records share, in the order they are sent.
struct TOsdItems {
    // Pointers into the caller's record, not copies: reading an answer writes through them, and
    // they are valid only while that record lives.
    TNetPtzOsdItem *aptItem[7];
};
// Index i here must match index i in ItemsOf; entry 3, "DevId", goes with tDevId. Reordering one
// list alone would put texts under the wrong element.
const char *const kItemNames[7] = {"Location", "Action", "Code", "DevId", "UserInfo1", "UserInfo2", "UserInfo3"};

// Accepts any record with these seven members, so a parking configuration and a single violation
// layout use the same code. The pointers are writable, so a const record needs a const_cast at the
// call.
template <class T>
TOsdItems ItemsOf(T *pt)
{
    return {{&pt->tLocation, &pt->tAction, &pt->tCode, &pt->tDevId, &pt->tUserInfo1, &pt->tUserInfo2,
             &pt->tUserInfo3}};
}

// Adds a group for each of the seven items, enabled or not, and leaves out nMaxLen, which only
// answers carry. It reads through the pointers and never writes, which its callers' const_cast
// relies on.
void AddItems(CApiReq &r, TXmlNode *ptParent, const TOsdItems &tItems)
{
    for (int i = 0; i < 7; i++) {
        TXmlNode *ptItem = r.Group(ptParent, kItemNames[i]);
        r.Flag(ptItem, "enable", tItems.aptItem[i]->bEnable);
        r.Raw(ptItem, "Content", tItems.aptItem[i]->achContent, sizeof(tItems.aptItem[i]->achContent));
    }
}

// A text element that, when present, must say its limit in "max".
bool ReadMaxText(const TXmlNode *ptParent, const char *pszName, s32 *pnMax, char *pszText)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    // An absent element counts as success and leaves both the limit and the text as they were.
    if (ptNode == nullptr) {
        return true;
    }
    // The limit is read before the text, so an element without "max" fails here with the text
    // untouched.
    if (!ApiAttrInt(ptNode, "max", pnMax)) {
        return false;
    }
    // The size is a constant and not taken from pszText, so each destination must have room for
    // 255 bytes.
    ApiGetRawText(ptParent, pszName, pszText, kOsdTextRead);
    return true;
}

// Stops at the first item whose "Content" lacks its limit; the items before it are already in the
// record by then.
bool ReadItems(const TXmlNode *ptParent, const TOsdItems &tItems)
{
    for (int i = 0; i < 7; i++) {
        const TXmlNode *ptItem = ApiChild(ptParent, kItemNames[i]);
        // A missing item is skipped, not refused, and the record keeps its earlier switch, limit
        // and text.
        if (ptItem == nullptr) {
            continue;
        }
        ApiGetFlag(ptItem, "enable", &tItems.aptItem[i]->bEnable);
        if (!ReadMaxText(ptItem, "Content", &tItems.aptItem[i]->nMaxLen, tItems.aptItem[i]->achContent)) {
            return false;
        }
    }
    return true;
}

// A list's limit and count, both required and both held to the record's capacity.
bool ReadListHead(const TXmlNode *ptList, const char *pszCount, s32 nCap, s32 *pnMax, s32 *pnNum)
{
    // Both numbers go into locals first, so the record's limit and count change together or not at
    // all. With nCap 8, a limit of 16 and a count of 10 are both stored as 8.
    s32 nMax = 0;
    s32 nNum = 0;
    if (!ApiAttrInt(ptList, "max", &nMax) || !ApiAttrInt(ptList, pszCount, &nNum)) {
        return false;
    }
    *pnMax = ExtCap(nMax, nCap);
    *pnNum = ExtCap(nNum, nCap);
    return true;
}

// Reads two optional texts, then an optional list of title and content pairs. The first failure
// ends it, so a "name" without its limit means the rest of the entry is not looked at.
bool ReadCheckPoint(const TXmlNode *ptEntry, TNetCheckPointOsd *pt)
{
    if (!ReadMaxText(ptEntry, "name", &pt->nNameMax, pt->achName) ||
        !ReadMaxText(ptEntry, "devnum", &pt->nDevNumMax, pt->achDevNum)) {
        return false;
    }
    const TXmlNode *ptList = ApiChild(ptEntry, "userdeflist");
    // Without a list the entry is still good, and nUserDefMax and nUserDefNum are not written.
    if (ptList == nullptr) {
        return true;
    }
    if (!ReadListHead(ptList, "size", NET_MAX_CHECKPOINT_USERDEF_NUM, &pt->nUserDefMax, &pt->nUserDefNum)) {
        return false;
    }
    // The count was capped just above; that bounds index i, which the callback does not check
    // itself.
    return ExtReadEntries(ptList, "userdef", pt->nUserDefNum, [&](const TXmlNode *ptDef, u32 i) {
        TNetCheckPointUserDef &t = pt->atUserDef[i];
        return ReadMaxText(ptDef, "title", &t.nTitleMax, t.achTitle) &&
               ReadMaxText(ptDef, "content", &t.nContentMax, t.achContent);
    });
}

// Position i must match position i in ShowFlag, since both the parser and the builder pair them by
// index.
const char *const kShowNames[6] = {"isshowname", "isshowplateno", "isshowdevnum",
                                   "isshowtime", "isshowpos",     "isshowuserdef"};

// Hands out the address of a switch, so one function serves writing in the parser and reading in
// the builder. i must be 0 to 5; nothing checks it.
template <class T>
u32 *ShowFlag(T *pt, int i)
{
    u32 *apFlag[6] = {&pt->bIsShowName, &pt->bIsShowPlateNo, &pt->bIsShowDevNum,
                      &pt->bIsShowTime, &pt->bIsShowPos,     &pt->bIsShowUserDef};
    return apFlag[i];
}

}  // namespace

const TApiOp kOpGetParkingRecCfg = {"/nvrcgiext/parkingrec/GetPtzParkingRecCfg", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpSetParkingRecCfg = {"/nvrcgiext/parkingrec/SetPtzParkingRecCfg", "SetPtzParkingRecCfgReq", MEMTYPE_40K,
                                    "[BuildXml::rapidxml::print] /nvrcgiext/parkingrec/SetPtzParkingRecCfg\n"};
const TApiOp kOpGetViolationSnapCfg = {"/nvrcgiext/ViolationSnap/GetViolationSnapCfg", nullptr, MEMTYPE_40K, nullptr};
// The path says ViolationSnap, but the elements are "SetViolationCfgReq" here and
// "GetViolationCfgResp" in the parser, so neither name can be derived from the path.
const TApiOp kOpSetViolationSnapCfg = {"/nvrcgiext/ViolationSnap/SetViolationSnapCfg", "SetViolationCfgReq",
                                       MEMTYPE_40K,
                                       "[BuildXml::rapidxml::print] /nvrcgiext/ViolationSnap/SetViolationSnapCfg\n"};
const TApiOp kOpGetCheckPointOsd = {"/nvrcgiext/checkpointosd/getcheckpointosd", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpSetCheckPointOsd = {"/nvrcgiext/checkpointosd/setcheckpointosd", "setcheckpointosdreq", MEMTYPE_40K,
                                    "[BuildXml::rapidxml::print] /nvrcgiext/checkpointosd/setcheckpointosd\n"};

// Serves both directions: ExtOffer matches the device's words against it, and the builder takes
// the word to send from it.
const CApiWords kParkingRecTypeWords(kParkingRecType);
const CApiWords kParkingRecNumWords(kParkingRecNum);

// A null record gives 0 before anything is parsed, and the && reduces the result to 0 or 1. The
// other functions here follow the same pattern.
int ParseXmlGetPtzPtzRarkingRecCfg(char *pszAnswer, TNetPtzParkingRecCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetParkingRecCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "enable", &ptCfg->bEnable);
        // Each call fills two fields from one element, the mask of offered choices and the current
        // choice. If the first fails, the second is skipped.
        if (!ExtOffer(ptRoot, "ParkingRecType", kParkingRecTypeWords, &ptCfg->dwParkingRecTypeMask,
                      &ptCfg->eParkingRecType) ||
            !ExtOffer(ptRoot, "ParkingRecNum", kParkingRecNumWords, &ptCfg->dwParkingRecNumMask,
                      &ptCfg->eParkingRecNum)) {
            return false;
        }
        const TXmlNode *ptInterval = ApiChild(ptRoot, "IntervalTime");
        // The bounds are attributes of the same element whose text is the value. If either is
        // missing, the parse fails before the value, the later switches and the text items are
        // read.
        if (!ApiAttrInt(ptInterval, "min", &ptCfg->nIntervalTimeMin) ||
            !ApiAttrInt(ptInterval, "max", &ptCfg->nIntervalTimeMax)) {
            return false;
        }
        XmlGetInt(ptRoot, "IntervalTime", &ptCfg->nIntervalTime);
        ApiGetFlag(ptRoot, "TimeOsd", &ptCfg->bTimeOsd);
        ApiGetFlag(ptRoot, "CRC", &ptCfg->bCRC);
        ApiGetFlag(ptRoot, "PlateNum", &ptCfg->bPlateNum);
        return ReadItems(ptRoot, ItemsOf(ptCfg));
    });
}

// The interval and both choices are sent without comparing them with the bounds and masks from an
// earlier answer, so the caller has to keep within those.
int BuildXmlSetPtzPtzRarkingRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetPtzParkingRecCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetParkingRecCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        r.Flag(ptRoot, "enable", ptCfg->bEnable);
        r.Word(ptRoot, "ParkingRecType", kParkingRecTypeWords, ptCfg->eParkingRecType);
        r.Word(ptRoot, "ParkingRecNum", kParkingRecNumWords, ptCfg->eParkingRecNum);
        r.Int(ptRoot, "IntervalTime", ptCfg->nIntervalTime);
        r.Flag(ptRoot, "TimeOsd", ptCfg->bTimeOsd);
        r.Flag(ptRoot, "CRC", ptCfg->bCRC);
        r.Flag(ptRoot, "PlateNum", ptCfg->bPlateNum);
        AddItems(r, ptRoot, ItemsOf(const_cast<TNetPtzParkingRecCfg *>(ptCfg)));
        return true;
    });
}

// nOsdNum is stored before the layouts are read, so after a failure it can be larger than the
// number of layouts filled.
int ParseXmlGetPtzViolationSnapCfg(char *pszAnswer, TNetPtzViolationSnapCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetViolationCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "enable", &ptCfg->bEnable);
        ApiGetFlag(ptRoot, "Compose", &ptCfg->bCompose);
        const TXmlNode *ptList = ApiChild(ptRoot, "ViolationSnapOsdList");
        if (!ReadListHead(ptList, "num", NET_MAX_VIOLATION_OSD_NUM, &ptCfg->nOsdMax, &ptCfg->nOsdNum)) {
            return false;
        }
        return ExtReadEntries(ptList, "ViolationSnapOsd", ptCfg->nOsdNum, [&](const TXmlNode *ptEntry, u32 i) {
            TNetViolationSnapOsd &t = ptCfg->atOsd[i];
            ApiGetFlag(ptEntry, "TimeOsd", &t.bTimeOsd);
            ApiGetFlag(ptEntry, "CRC", &t.bCRC);
            ApiGetFlag(ptEntry, "PlateNum", &t.bPlateNum);
            ApiGetFlag(ptEntry, "Pos", &t.bPos);
            return ReadItems(ptEntry, ItemsOf(&t));
        });
    });
}

int BuildXmlSetPtzViolationSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetPtzViolationSnapCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetViolationSnapCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "enable", ptCfg->bEnable);
        r.Flag(r.Root(), "Compose", ptCfg->bCompose);
        // The count goes as the caller gave it; the record holds no more than 8 layouts.
        TXmlNode *ptList = r.List(r.Root(), "ViolationSnapOsdList", ptCfg->nOsdNum);
        // The cap keeps the index inside atOsd whatever count the caller set; a count of 0 sends
        // the list without layouts.
        for (s32 i = 0; i < ExtCap(ptCfg->nOsdNum, NET_MAX_VIOLATION_OSD_NUM); i++) {
            // The cast is only there for ItemsOf; the caller's record is not changed.
            TNetViolationSnapOsd &t = const_cast<TNetViolationSnapOsd &>(ptCfg->atOsd[i]);
            TXmlNode *ptOsd = r.Group(ptList, "ViolationSnapOsd");
            r.Flag(ptOsd, "TimeOsd", t.bTimeOsd);
            r.Flag(ptOsd, "CRC", t.bCRC);
            r.Flag(ptOsd, "PlateNum", t.bPlateNum);
            r.Flag(ptOsd, "Pos", t.bPos);
            AddItems(r, ptOsd, ItemsOf(&t));
        }
        return true;
    });
}

int ParseXmlGetPtzCheckPointOsdCfg(char *pszAnswer, TNetPtzCheckPointOsdCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "getcheckpointosdresp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "curindex", &ptCfg->nCurIndex);
        const TXmlNode *ptList = ApiChild(ptRoot, "checkpointlist");
        // The order matters: ReadListHead stores the capped nCheckPointNum, and || makes sure that
        // happens before it is passed on as the number of entries to read.
        if (!ReadListHead(ptList, "size", NET_MAX_CHECKPOINT_NUM, &ptCfg->nCheckPointMax, &ptCfg->nCheckPointNum) ||
            !ExtReadEntries(ptList, "checkpoint", ptCfg->nCheckPointNum, [&](const TXmlNode *ptEntry, u32 i) {
                return ReadCheckPoint(ptEntry, &ptCfg->atCheckPoint[i]);
            })) {
            return false;
        }
        // The switches belong to the root, not to a checkpoint, and are reached only when the
        // whole list was read.
        for (int i = 0; i < 6; i++) {
            ApiGetFlag(ptRoot, kShowNames[i], ShowFlag(ptCfg, i));
        }
        return true;
    });
}

int BuildXmlSetPtzCheckPointOsdCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetPtzCheckPointOsdCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetCheckPointOsd, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "curindex", ptCfg->nCurIndex);
        TXmlNode *ptList = r.Group(r.Root(), "checkpointlist");
        // The count travels in "size", the attribute the parser asks for, not in "num" as with the
        // violation layouts.
        r.Attr(ptList, "size", ptCfg->nCheckPointNum);
        for (s32 i = 0; i < ExtCap(ptCfg->nCheckPointNum, NET_MAX_CHECKPOINT_NUM); i++) {
            const TNetCheckPointOsd &t = ptCfg->atCheckPoint[i];
            TXmlNode *ptEntry = r.Group(ptList, "checkpoint");
            r.Raw(ptEntry, "name", t.achName, sizeof(t.achName));
            r.Raw(ptEntry, "devnum", t.achDevNum, sizeof(t.achDevNum));
            // With no pairs, or a negative count, the list element is left out altogether;
            // ReadCheckPoint accepts an entry without it.
            if (t.nUserDefNum > 0) {
                TXmlNode *ptDefs = r.Group(ptEntry, "userdeflist");
                r.Attr(ptDefs, "size", t.nUserDefNum);
                for (s32 j = 0; j < ExtCap(t.nUserDefNum, NET_MAX_CHECKPOINT_USERDEF_NUM); j++) {
                    TXmlNode *ptDef = r.Group(ptDefs, "userdef");
                    r.Raw(ptDef, "title", t.atUserDef[j].achTitle, sizeof(t.atUserDef[j].achTitle));
                    r.Raw(ptDef, "content", t.atUserDef[j].achContent, sizeof(t.atUserDef[j].achContent));
                }
            }
        }
        for (int i = 0; i < 6; i++) {
            r.Flag(r.Root(), kShowNames[i], *ShowFlag(const_cast<TNetPtzCheckPointOsdCfg *>(ptCfg), i));
        }
        return true;
    });
}
