// The import piece's request, composed around its Base64 text, against the
// same request printed whole from one document as the builders print every
// other: byte for byte, over piece lengths on both sides of the Base64 groups
// and the largest piece, and names that need escaping.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/analysis/ctrlimportxml.h"
#include "api/frame/apireq.h"
#include "apixmltest.h"
#include "netsdkctrlport.h"

namespace {

// The request as the whole document prints it: Base64 into its own block, the
// text a value of the element.
std::string PrintedWhole(const char *pszAuth, const TNetCtrlLibImportData &t)
{
    std::vector<char> vBuf(NET_IMPORT_SEND_BLOCK_SIZE, 'z');
    std::vector<char> vWork(NET_IMPORT_SEND_BLOCK_SIZE);
    const int nOk = ApiBuild(kOpImportSend, pszAuth, vBuf.data(), static_cast<int>(vBuf.size()), [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        r.Raw(ptRoot, "FileName", t.szFileName, sizeof(t.szFileName));
        r.Int(ptRoot, "DataBeginPos", t.nDataBeginPos);
        r.Base64In(ptRoot, "DataBuf", t.pData, static_cast<size_t>(t.nDataLen), vWork.data(), vWork.size());
        r.Int(ptRoot, "DateLen", t.nDataLen);
        return true;
    });
    return nOk ? std::string(vBuf.data()) : std::string("(not built)");
}

TEST(CtrlLibImportSend, RequestEqualsTheWholeDocumentsPrint)
{
    std::vector<u8> vData(NET_MAX_IMPORT_PIECE_LEN);
    for (size_t i = 0; i < vData.size(); i++) {
        vData[i] = static_cast<u8>((i * 2654435761u) >> 13);
    }
    struct {
        const char *pszName;
        s32 nBegin;
        s32 nLen;
        bool bData;
    } atCase[] = {
        {"lib.db", 0, 0, true},      {"lib.db", 0, 0, false},        {"lib.db", 3, 1, true},
        {"lib.db", 4, 2, true},      {"lib.db", 5, 3, true},         {"lib.db", 6, 4, true},
        {"lib.db", 7, 5, true},      {"a<b>&\"c'd.db", -1, 57, true}, {"lib.db", 1 << 30, 1048575, true},
        {"lib.db", 0, NET_MAX_IMPORT_PIECE_LEN, true},
    };
    std::vector<char> vBuf(NET_IMPORT_SEND_BLOCK_SIZE);
    for (const auto &c : atCase) {
        SCOPED_TRACE(std::string(c.pszName) + " " + std::to_string(c.nLen) + (c.bData ? "" : " no data"));
        TNetCtrlLibImportData t;
        memset(&t, 0, sizeof(t));
        strcpy(t.szFileName, c.pszName);
        t.nDataBeginPos = c.nBegin;
        t.nDataLen = c.nLen;
        t.pData = c.bData ? vData.data() : nullptr;
        memset(vBuf.data(), 'z', vBuf.size());
        ASSERT_EQ(BuildXmlCtrlLibImportSend(kBlock, vBuf.data(), static_cast<int>(vBuf.size()), &t), 1);
        const std::string strWant = PrintedWhole(kBlock, t);
        const std::string strGot(vBuf.data());
        ASSERT_EQ(strGot.size(), strWant.size());
        EXPECT_TRUE(strGot == strWant) << strGot.substr(0, 600);
    }
    // Refused as before: a piece too long, a negative length, no record.
    TNetCtrlLibImportData t;
    memset(&t, 0, sizeof(t));
    t.pData = vData.data();
    t.nDataLen = NET_MAX_IMPORT_PIECE_LEN + 1;
    EXPECT_EQ(BuildXmlCtrlLibImportSend(kBlock, vBuf.data(), static_cast<int>(vBuf.size()), &t), 0);
    t.nDataLen = -1;
    EXPECT_EQ(BuildXmlCtrlLibImportSend(kBlock, vBuf.data(), static_cast<int>(vBuf.size()), &t), 0);
    EXPECT_EQ(BuildXmlCtrlLibImportSend(kBlock, vBuf.data(), static_cast<int>(vBuf.size()), nullptr), 0);
    // A block too small for the text refuses the piece.
    t.nDataLen = 1000;
    EXPECT_EQ(BuildXmlCtrlLibImportSend(kBlock, vBuf.data(), 1200, &t), 0);
}

}  // namespace
