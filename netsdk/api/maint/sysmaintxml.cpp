// The system maintenance calls' requests and answers: configuration files,
// upgrade, factory defaults, recovery kind and the maintenance schedule.
// Texts go to the recorder as the caller gave them.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/maint/maintxml.h"

// Translates between the caller's records and the XML of the system maintenance calls. A builder
// gives ApiBuild a lambda that adds the elements under the request root; a parser gives ApiParse a
// lambda whose result says whether the answer is usable. Null records and result pointers are
// turned away before either is called. The schedule's reader and writer share one rule, that Day
// travels with weekly and monthly types only, and must be changed together.
int BuildXmlConfigFile(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszPath)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "ClientType", "GUI");
        r.Raw(r.Group(r.Root(), "GUI"), "FilePath", pszPath != nullptr ? pszPath : "");
        return true;
    });
}

int BuildXmlUpgradePrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUpgradePrepare *ptPrepare)
{
    // The && skips ApiBuild for a null record, so the lambda can use ptPrepare freely, and it
    // turns the result into 0 or 1.
    return ptPrepare != nullptr && ApiBuild(kOpUpgradePrepare, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptGui = r.Group(r.Root(), "GUI");
               // The check information is bytes, not text, hence Base64. The count is fixed at 132
               // whatever the content, so abyCheckInfo must never become shorter than that.
               r.Base64(ptGui, "CheckInfo", ptPrepare->abyCheckInfo, MAINT_CHECK_INFO_SENT);
               // sizeof gives the capacity here because these members are arrays; turned into
               // pointers, they would yield the pointer's size.
               r.Raw(ptGui, "Partition", ptPrepare->achPartition, sizeof(ptPrepare->achPartition));
               r.Raw(ptGui, "Mount", ptPrepare->achMount, sizeof(ptPrepare->achMount));
               r.Raw(ptGui, "FilePath", ptPrepare->achFilePath, sizeof(ptPrepare->achFilePath));
               r.Raw(ptGui, "FSType", ptPrepare->achFSType, sizeof(ptPrepare->achFSType));
               return true;
           });
}

int ParseXmlUpgradeState(char *pszAnswer, char *pszState)
{
    return pszState != nullptr && ApiParse(pszAnswer, "UpgradeStateResp", [&](const TXmlNode *ptRoot) {
               // The result is not tested: an answer without State still counts as usable and
               // leaves the caller's text as it was.
               ApiGetRawText(ptRoot, "State", pszState, NET_UPGRADE_STATE_LEN);
               return true;
           });
}

int BuildXmlFactoryDef(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFactoryDef *ptDef)
{
    return ptDef != nullptr && ApiBuild(kOpFactoryDef, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Raw(r.Root(), "Type", ptDef->achType, sizeof(ptDef->achType));
               TXmlNode *ptPart = r.Group(r.Root(), "Part");
               // All six flags are written whatever Type says, so the caller should set each of
               // them.
               r.Flag(ptPart, "ChnCfg", ptDef->bChnCfg);
               r.Flag(ptPart, "RecCfg", ptDef->bRecCfg);
               r.Flag(ptPart, "NetCfg", ptDef->bNetCfg);
               r.Flag(ptPart, "BaseCfg", ptDef->bBaseCfg);
               r.Flag(ptPart, "EventCfg", ptDef->bEventCfg);
               r.Flag(ptPart, "IntellCfg", ptDef->bIntellCfg);
               return true;
           });
}

int ParseXmlGetRecoveryInfo(char *pszAnswer, u32 *peRecoverType)
{
    // The null test has to come first, because the preset below writes through the pointer.
    if (peRecoverType == nullptr) {
        return 0;
    }
    *peRecoverType = NET_RECOVER_NO;
    return ApiParse(pszAnswer, "GetRecoveryInfoResp", [&](const TXmlNode *ptRoot) {
        return ApiGetWord(ptRoot, "Type", kRecoverWords, peRecoverType);
    });
}

int ParseXmlGetAutoMaintain(char *pszAnswer, TNetAutoMaintainCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // Clearing first means that a field the answer does not fill reads 0, such as nDay in a daily
    // schedule.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetAutoMaintainCfgResp", [&](const TXmlNode *ptRoot) {
        // Type is read before the rest because it decides whether Day is looked at; without a
        // usable Type the answer is refused.
        if (!ApiGetWord(ptRoot, "Type", kAutoMaintWords, &ptCfg->eType)) {
            return false;
        }
        // A day means something to the weekly and monthly schedules only.
        if (ptCfg->eType == NET_AUTOMAINT_BYWEEK || ptCfg->eType == NET_AUTOMAINT_BYMONTH) {
            XmlGetInt(ptRoot, "Day", &ptCfg->nDay);
        }
        // These results are not tested, so a missing time element does not make the answer
        // unusable.
        XmlGetInt(ptRoot, "Hour", &ptCfg->nHour);
        XmlGetInt(ptRoot, "Minute", &ptCfg->nMinute);
        XmlGetInt(ptRoot, "Second", &ptCfg->nSecond);
        return true;
    });
}

int BuildXmlSetAutoMaintain(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAutoMaintainCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetAutoMaintain, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Word(r.Root(), "Type", kAutoMaintWords, ptCfg->eType);
               // This is the same condition as in ParseXmlGetAutoMaintain. With
               // NET_AUTOMAINT_BYDATE and nDay 3 the request carries Type, Hour, Minute and
               // Second, and the 3 is not sent.
               if (ptCfg->eType == NET_AUTOMAINT_BYWEEK || ptCfg->eType == NET_AUTOMAINT_BYMONTH) {
                   r.Int(r.Root(), "Day", ptCfg->nDay);
               }
               r.Int(r.Root(), "Hour", ptCfg->nHour);
               r.Int(r.Root(), "Minute", ptCfg->nMinute);
               r.Int(r.Root(), "Second", ptCfg->nSecond);
               return true;
           });
}
