// Requests and answers of manual recording and the analysis unit's uploads.
#include "api/record/recmanualxml.h"

#include <string.h>

#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Builds the request XML and reads the answers for starting and stopping manual recording, for
// uploading files and for getting and setting one upload number. Each builder hands ApiBuild an
// operation and a lambda that adds the fields under the root. The parsers share ParseCode, which
// zeroes the caller's code, has ApiParse find the named root and reads ErrCode from it. Nothing is
// kept between calls; data lives in the caller's buffers and records.
const TApiOp kOpManualRecStart = {"/nvrcgi/record/ManualRecStart", "ManualRecStartReq", MEMTYPE_1K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/record/ManualRecStart\n"};
const TApiOp kOpManualRecStop = {"/nvrcgi/record/ManualRecStop", "ManualRecStopReq", MEMTYPE_1K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/record/ManualRecStop\n"};
const TApiOp kOpManualUpload = {"/nvrcgi/ais/ManualUploadFile", "ManualUploadFileReq", MEMTYPE_40K,
                                "[BuildXml::rapidxml::print] /nvrcgi/ais/ManualUploadFile\n"};
const TApiOp kOpGetUploadPubsec = {"/nvrcgi/ais/GetUpdPubsecInfo", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetUploadPubsec = {"/nvrcgi/ais/SetUpdPubsecInfo", "SetUpdPubsecInfoReq", MEMTYPE_1K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/ais/SetUpdPubsecInfo\n"};

namespace {

// The first root found of the names given; its ErrCode into *pnCode.
int ParseCode(char *pszAnswer, const char *pszRoot, s32 *pnCode, TApiFn<bool(const TXmlNode *)> fnMore)
{
    // Refused before ApiParse is called, so the answer text is still untouched.
    if (pnCode == nullptr) {
        return 0;
    }
    *pnCode = 0;
    // ErrCode is read before fnMore runs, so the caller already has the code even when fnMore
    // refuses the answer.
    return ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "ErrCode", pnCode);
        return fnMore(ptRoot);
    });
}

}  // namespace

int BuildXmlManualRec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualRecCfg &tCfg)
{
    // Any nonzero bEnable picks the start operation. Both requests carry the same single field, so
    // only the operation differs.
    return ApiBuild(tCfg.bEnable != 0 ? kOpManualRecStart : kOpManualRecStop, pszAuthInfo, pszBuf, nBufLen,
                    [&](CApiReq &r) {
                        r.Int(r.Root(), "ChnId", tCfg.nChnId);
                        return true;
                    });
}

int ParseXmlManualRec(char *pszAnswer, s32 *pnCode)
{
    const auto fnNothing = [](const TXmlNode *) { return true; };
    // the two answers differ in name only; the text is parsed once, so look for the start answer first
    if (pszAnswer != nullptr && strstr(pszAnswer, "<ManualRecStartResp") != nullptr) {
        // The tag was matched without its closing bracket, so a start answer with attributes on
        // its root lands here too.
        return ParseCode(pszAnswer, "ManualRecStartResp", pnCode, fnNothing);
    }
    // A null answer and a text without the start tag also come this way.
    return ParseCode(pszAnswer, "ManualRecStopResp", pnCode, fnNothing);
}

int BuildXmlManualUpload(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualUploadFile &tFile)
{
    return ApiBuild(kOpManualUpload, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Without channels the request is still built, with no ChnList under its root.
        if (tFile.nChnNum <= 0) {
            return true;
        }
        TXmlNode *ptList = r.List(r.Root(), "ChnList", tFile.nChnNum);
        for (s32 i = 0; i < tFile.nChnNum && i < NET_MAX_UPLOAD_CHN_NUM; i++) {
            const TNetManualUploadChn &tChn = tFile.atUploadChn[i];
            TXmlNode *ptChn = r.Group(ptList, "Chn");
            r.Attr(ptChn, "chnid", tChn.nChnId);
            for (s32 j = 0; j < tChn.nFileNum && j < NET_MAX_UPLOAD_FILE_NUM; j++) {
                const TNetManualUploadItem &tItem = tChn.atUploadItem[j];
                // One Type per file, each repeating the channel's file count: two files give two
                // Type elements, both with num 2.
                TXmlNode *ptType = r.Group(ptChn, "Type");
                r.Attr(ptType, "num", tChn.nFileNum);
                // Only type 1 has a word here; for other types FileType is left out and the Url
                // goes alone.
                if (tItem.eFileType == 1) {
                    r.Raw(ptType, "FileType", "smallvideo");
                }
                r.Raw(ptType, "Url", tItem.szUrl, sizeof(tItem.szUrl));
            }
        }
        return true;
    });
}

int ParseXmlManualUpload(char *pszAnswer, s32 *pnCode)
{
    return ParseCode(pszAnswer, "ManualUploadFileResp", pnCode, [](const TXmlNode *) { return true; });
}

int ParseXmlGetUploadPubsec(char *pszAnswer, TNetUploadPubsecInfo *ptInfo, s32 *pnCode)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Cleared ahead of ParseCode, so old contents are gone even when a null pnCode or an unusable
    // answer gives 0.
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ParseCode(pszAnswer, "GetUpdPubsecInfoResp", pnCode, [&](const TXmlNode *ptRoot) {
        // at most 510 characters are kept
        ApiGetRawText(ptRoot, "UintNo", ptInfo->szUintNo, sizeof(ptInfo->szUintNo) - 1);
        // The read of UintNo is not checked, so an answer without it still succeeds.
        return true;
    });
}

int BuildXmlSetUploadPubsec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUploadPubsecInfo &tInfo)
{
    return ApiBuild(kOpSetUploadPubsec, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "UintNo", tInfo.szUintNo, sizeof(tInfo.szUintNo));
        return true;
    });
}

int ParseXmlSetUploadPubsec(char *pszAnswer, s32 *pnCode)
{
    return ParseCode(pszAnswer, "SetUpdPubsecInfoResp", pnCode, [](const TXmlNode *) { return true; });
}
