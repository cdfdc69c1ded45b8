/*
 * The exported rule calls' shared shape on the call frame: a read logs its
 * begin line (the call's own text), checks the record, takes the camera path
 * when it has one, and ends with "end, nRet=%d, nErrNo=%d" after the
 * exchange; a write ends with "end, nRet=%d".
 */
#ifndef NETSDK_API_DETECT_RULECALL_H
#define NETSDK_API_DETECT_RULECALL_H

#include <stdio.h>

#include <functional>

#include "api/frame/apicall.h"
#include "ulx/debuglog.h"

typedef std::function<s32(const TNetHandleInfo &)> TRuleCamera;

/* "[NAME] begin, dwHandle=%u, nChnId=%d" and, when given, the extra text. */
class CRuleBegin {
public:
    CRuleBegin(const char *pszName, u32 dwHandle, s32 nChnId, const char *pszExtra = "")
    {
        snprintf(m_achLine, sizeof(m_achLine), "[%s] begin, dwHandle=%u, nChnId=%d%s\n", pszName, dwHandle, nChnId,
                 pszExtra);
    }
    const char *Text() const { return m_achLine; }

private:
    char m_achLine[256];
};

/* ", nSchemeId=%d" */
class CSchemeText {
public:
    explicit CSchemeText(s32 nSchemeId) { snprintf(m_achText, sizeof(m_achText), ", nSchemeId=%d", nSchemeId); }
    operator const char *() const { return m_achText; } // NOLINT: a text wherever one is taken

private:
    char m_achText[32];
};

template <class TRec>
s32 RuleRead(const char *pszName, u32 dwHandle, const CRuleBegin &tBegin, TRec *ptRec, bool bArgsOk,
             const TApiOp &tOp, TRuleCamera fnCamera, TApiBuildFn fnBuild, TApiFn<int(char *)> fnParse)
{
    CApiCall cCall(pszName, dwHandle);
    cCall.LoggedAs(nullptr, "%s", tBegin.Text()).Check(ptRec != nullptr && bArgsOk);
    if (fnCamera) {
        cCall.Camera(fnCamera);
    }
    cCall.AroundPost(nullptr, [&](const TNetHandleInfo &, s32 nRet) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] end, nRet=%d, nErrNo=%d\n", pszName, nRet, ptRec->nErrNo);
    });
    return cCall.Get(tOp, fnBuild, [&](char *pszAnswer) {
        return fnParse(pszAnswer);
    });
}

/* "[NAME] end, nRet=%d\n" as a format. */
class CRuleEnd {
public:
    explicit CRuleEnd(const char *pszName) { snprintf(m_achFmt, sizeof(m_achFmt), "[%s] end, nRet=%%d\n", pszName); }
    const char *Fmt() const { return m_achFmt; }

private:
    char m_achFmt[128];
};

inline s32 RuleWrite(const char *pszName, u32 dwHandle, const CRuleBegin &tBegin, bool bArgsOk, const TApiOp &tOp,
                     TRuleCamera fnCamera, TApiBuildFn fnBuild)
{
    const CRuleEnd tEnd(pszName);
    CApiCall cCall(pszName, dwHandle);
    cCall.LoggedAs(tEnd.Fmt(), "%s", tBegin.Text()).Check(bArgsOk);
    if (fnCamera) {
        cCall.Camera(fnCamera);
    }
    return cCall.Set(tOp, fnBuild);
}

#endif
