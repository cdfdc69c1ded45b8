// The recorder's SNMP agent: version, communities, ports, trap destination and the two v3 users.
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/network/netappxml.h"
#include "core/memory/memmgr.h"

// Reads the SNMP settings of the recorder into a record and writes them back. The parser works
// through small helpers that take an element's text together with what the recorder states about
// it: length or value limits, or the offered words. Required elements are checked in sequence and
// the first one missing ends the parse, leaving the later fields at zero. The builder sends the
// values without limits or offers, and adds the two v3 users only when version 3 is selected.
const TApiOp kOpGetSnmpParam = {"/nvrcgi/network/GetSnmpParam", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetSnmpParam = {"/nvrcgi/network/SetSnmpParam", "SetSnmpParamReq", MEMTYPE_4K, nullptr};

namespace {
// These words serve the current value, the "opt" offer and the set request alike, so a new entry
// takes effect in all three.
const TApiWord kSnmpVerTable[] = {{SNMPVER_V1V2, "snmp_v1v2"}, {SNMPVER_V3, "snmp_v3"}};
const TApiWord kSnmpAuthTable[] = {{SNMPAUTH_MD5, "md5"}, {SNMPAUTH_SHA, "sha"}};
const TApiWord kSnmpPrivTable[] = {{SNMPPRIV_DES, "des"}, {SNMPPRIV_AES, "aes"}};
const CApiWords kSnmpVerWords(kSnmpVerTable);
const CApiWords kSnmpAuthWords(kSnmpAuthTable);
const CApiWords kSnmpPrivWords(kSnmpPrivTable);

// An element's text unconverted, at most nMax bytes, never cut inside a character.
void SnmpCopy(const TXmlNode *ptNode, char *pszField, size_t nMax)
{
    const char *pszText = ptNode->value();
    // The cut may fall below nMax to keep a character whole: with nMax 64 and a three-byte
    // character starting at offset 63, 63 bytes are kept.
    const size_t nLen = ApiUtf8Cut(pszText, strlen(pszText), nMax);
    memcpy(pszField, pszText, nLen);
    // nMax does not count the terminator, which can land at index nMax. The field therefore has to
    // hold at least nMax + 1 bytes.
    pszField[nLen] = '\0';
}

// A required element: its text (at most nMax bytes) and its "min" and "max" when it states them.
const TXmlNode *SnmpLimited(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nMax, s32 *pnMin,
                            s32 *pnMax)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    if (ptNode != nullptr) {
        // A null field means that only the limits are wanted. The two ports use this, as their
        // values are read as numbers later.
        if (pszField != nullptr) {
            SnmpCopy(ptNode, pszField, nMax);
        }
        ApiAttrInt(ptNode, "min", pnMin);
        ApiAttrInt(ptNode, "max", pnMax);
    }
    // The node doubles as the result: null tells the caller that the required element is missing.
    // Absent limits are not a failure.
    return ptNode;
}

// A required word element that must state its offer.
bool SnmpWord(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *peField, u32 *pdwOffer)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    const char *pszOpt = ApiAttr(ptNode, "opt");
    // Without "opt" neither the offer nor the current value is stored, so both fields keep what
    // the caller put there.
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwOffer = tWords.OfferMask(pszOpt);
    tWords.Code(ptNode->value(), peField);
    return true;
}

// Accepts a null node, so callers can pass the result of a lookup directly. The chain stops at the
// first missing element, and the fields after it are not touched.
bool ReadV3User(const TXmlNode *ptUser, TNetSnmpV3User *ptOut)
{
    return ptUser != nullptr &&
           SnmpLimited(ptUser, "UserName", ptOut->szUserName, 64, &ptOut->nUserNameMin, &ptOut->nUserNameMax) &&
           SnmpWord(ptUser, "AuthenType", kSnmpAuthWords, &ptOut->eAuthenType, &ptOut->dwAuthenTypeSupport) &&
           SnmpLimited(ptUser, "AuthentPass", ptOut->szAuthentPass, 64, &ptOut->nAuthentPassMin,
                       &ptOut->nAuthentPassMax) &&
           SnmpWord(ptUser, "KeyAlgType", kSnmpPrivWords, &ptOut->eKeyAlgType, &ptOut->dwKeyAlgTypeSupport) &&
           SnmpLimited(ptUser, "PrivateKeyPass", ptOut->szPrivateKeyPass, 64, &ptOut->nPrivateKeyPassMin,
                       &ptOut->nPrivateKeyPassMax);
}

// Writes the five values that ReadV3User reads, under the group name given by the caller. Limits
// and offers describe what the recorder accepts and are not sent.
void WriteV3User(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetSnmpV3User &t)
{
    TXmlNode *ptUser = r.Group(ptParent, pszName);
    r.Raw(ptUser, "UserName", t.szUserName, sizeof(t.szUserName));
    r.Word(ptUser, "AuthenType", kSnmpAuthWords, t.eAuthenType);
    r.Raw(ptUser, "AuthentPass", t.szAuthentPass, sizeof(t.szAuthentPass));
    r.Word(ptUser, "KeyAlgType", kSnmpPrivWords, t.eKeyAlgType);
    r.Raw(ptUser, "PrivateKeyPass", t.szPrivateKeyPass, sizeof(t.szPrivateKeyPass));
}

}  // namespace

// On failure the record may be partly filled, so use it only when the result is 1.
int ParseXmlGetSnmpParam(char *pszAnswer, TNetSnmpCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    // Limits and optional texts that the answer omits read as zero or empty because of this.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetSnmpParamResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "SnmpEnable", &ptCfg->bSnmpEnable);
        if (!SnmpWord(ptRoot, "SnmpVer", kSnmpVerWords, &ptCfg->eSnmpVer, &ptCfg->dwSnmpVerSupport)) {
            return false;
        }
        const TXmlNode *ptSnmpPort = nullptr;
        const TXmlNode *ptTrapPort = nullptr;
        // The conditions run from left to right and also do the storing, so their order decides
        // what the record holds after a failure. If WriteUnionName is missing, for instance, the
        // read community is already stored but no port limits are.
        if (!SnmpLimited(ptRoot, "ReadUnionName", ptCfg->szReadUnionName, 64, &ptCfg->nReadUnionNameMin,
                         &ptCfg->nReadUnionNameMax) ||
            !SnmpLimited(ptRoot, "WriteUnionName", ptCfg->szWriteUnionName, 64, &ptCfg->nWriteUnionNameMin,
                         &ptCfg->nWriteUnionNameMax) ||
            (ptSnmpPort = SnmpLimited(ptRoot, "SnmpPort", nullptr, 0, &ptCfg->nSnmpPortMin, &ptCfg->nSnmpPortMax)) ==
                nullptr ||
            (ptTrapPort = SnmpLimited(ptRoot, "TrapPort", nullptr, 0, &ptCfg->nTrapPortMin, &ptCfg->nTrapPortMax)) ==
                nullptr ||
            !SnmpLimited(ptRoot, "TrapName", ptCfg->szTrapName, 64, &ptCfg->nTrapNameMin, &ptCfg->nTrapNameMax)) {
            return false;
        }
        // Both elements are known to exist at this point; the check above took only their limits,
        // and the numbers follow here.
        XmlGetInt(ptRoot, "SnmpPort", &ptCfg->nSnmpPort);
        XmlGetInt(ptRoot, "TrapPort", &ptCfg->nTrapPort);
        // TrapAddr and PuId are optional: when absent they stay empty and the parse goes on.
        if (const TXmlNode *ptAddr = ApiChild(ptRoot, "TrapAddr")) {
            SnmpCopy(ptAddr, ptCfg->szTrapAddr, 63);
        }
        if (const TXmlNode *ptPuId = ApiChild(ptRoot, "PuId")) {
            SnmpCopy(ptPuId, ptCfg->szPuId, 64);
        }
        // Both v3 users are required whatever version is currently selected, unlike in the set
        // request, which has them only for version 3.
        const TXmlNode *ptV3 = ApiChild(ptRoot, "Snmp3");
        return ptV3 != nullptr && ReadV3User(ApiChild(ptV3, "ReadParam"), &ptCfg->tReadParam) &&
               ReadV3User(ApiChild(ptV3, "WriteParam"), &ptCfg->tWriteParam);
    });
}

// Values go out as the record has them; they are not compared with the limits or offers obtained
// by the parser.
int BuildXmlSetSnmpParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSnmpCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetSnmpParam, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        r.Flag(ptRoot, "SnmpEnable", ptCfg->bSnmpEnable);
        r.Word(ptRoot, "SnmpVer", kSnmpVerWords, ptCfg->eSnmpVer);
        r.Raw(ptRoot, "ReadUnionName", ptCfg->szReadUnionName, sizeof(ptCfg->szReadUnionName));
        r.Raw(ptRoot, "WriteUnionName", ptCfg->szWriteUnionName, sizeof(ptCfg->szWriteUnionName));
        r.Int(ptRoot, "SnmpPort", ptCfg->nSnmpPort);
        r.Raw(ptRoot, "TrapAddr", ptCfg->szTrapAddr, sizeof(ptCfg->szTrapAddr));
        r.Int(ptRoot, "TrapPort", ptCfg->nTrapPort);
        r.Raw(ptRoot, "TrapName", ptCfg->szTrapName, sizeof(ptCfg->szTrapName));
        r.Raw(ptRoot, "PuId", ptCfg->szPuId, sizeof(ptCfg->szPuId));
        // For any other version the whole Snmp3 group is left out, so changes to the v3 users in
        // the record are not transmitted then.
        if (ptCfg->eSnmpVer == SNMPVER_V3) {
            TXmlNode *ptV3 = r.Group(ptRoot, "Snmp3");
            WriteV3User(r, ptV3, "ReadParam", ptCfg->tReadParam);
            WriteV3User(r, ptV3, "WriteParam", ptCfg->tWriteParam);
        }
        return true;
    });
}
