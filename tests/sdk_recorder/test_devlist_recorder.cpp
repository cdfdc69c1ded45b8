// The device-list export and import through NET_ against the demo recorder: the list travels byte
// for byte in CDATA both ways ("]]>" included), a refused line comes back with its number, and
// arguments the calls refuse send nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory/memmgr.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

const char kExport[] = "/nvrcgi/chnmange/ExportDevList";
const char kImport[] = "/nvrcgi/chnmange/ImportDevList";

class DevListRecorder : public CSdkCallSuite {};

std::string Export(u32 dwHandle, int *pnRet)
{
    std::vector<char> v(NET_DEVLIST_TEXT_LEN, 'q');
    *pnRet = NET_ExportDevList(dwHandle, v.data());
    return std::string(v.data(), strnlen(v.data(), v.size()));
}

TEST_F(DevListRecorder, ListsGoInAndComeOutByteForByte)
{
    const u32 dwHandle = Login();
    int nRet = -1;
    EXPECT_EQ("# proto,ip,port,user\nonvif,192.0.2.11,80,admin\nrtsp,192.0.2.12,554,admin\n", Export(dwHandle, &nRet));
    EXPECT_EQ(NET_OK, nRet);
    // the export is the envelope with the session's block alone
    nlohmann::json tReq = Only(kExport);
    EXPECT_EQ("session", tReq["auth"]["result"]);
    EXPECT_EQ("", Request(tReq));

    const char *apszLists[] = {
        "onvif,192.0.2.40,80,Gate <north> & \"south\"\n# a note with ]]> inside\n",
        "# ]]>\n# ]]]]>]]>\nrtsp,192.0.2.41,554,x]]><Evil/>\n",
        "onvif,192.0.2.42,80,大门\r\n",
    };
    for (const char *pszList : apszLists) {
        SCOPED_TRACE(pszList);
        ASSERT_TRUE(s_pRec->ClearLog());
        int nLine = -1;
        ASSERT_EQ(NET_OK, NET_ImportDevList(dwHandle, pszList, &nLine));
        EXPECT_EQ(0, nLine);
        tReq = Only(kImport);
        EXPECT_TRUE(WellFormed(Body(tReq)));
        // an XML reader sees the same text, its line ends made plain
        std::string strSeen = "\n\t\t" + std::string(pszList) + "\n\t\n";
        strSeen.erase(std::remove(strSeen.begin(), strSeen.end(), '\r'), strSeen.end());
        EXPECT_EQ(strSeen, RunWithInput("xmllint --xpath 'string(//DevList)' - 2>/dev/null", Body(tReq)));
        EXPECT_EQ("0\n", RunWithInput("xmllint --xpath 'count(//Evil)' - 2>/dev/null", Body(tReq)));
        EXPECT_EQ(pszList, Export(dwHandle, &nRet));
        EXPECT_EQ(NET_OK, nRet);
    }
}

TEST_F(DevListRecorder, RefusedLineAndRefusedArguments)
{
    const u32 dwHandle = Login();
    int nLine = -1;
    EXPECT_EQ(201, NET_ImportDevList(dwHandle, "onvif,192.0.2.1,80\n\nrtsp,192.0.2.300,554\n", &nLine));
    EXPECT_EQ(3, nLine);
    int nRet = -1;
    EXPECT_THAT(Export(dwHandle, &nRet), HasSubstr("192.0.2.11"));

    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ImportDevList(dwHandle, nullptr, &nLine));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ImportDevList(dwHandle, "x", nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ExportDevList(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_ImportDevList(dwHandle + 100, "x", &nLine));
    // a list too large for the request's buffer is not sent
    const std::string strHuge(MEMTYPE_40K, 'h');
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_ImportDevList(dwHandle, strHuge.c_str(), &nLine));
    EXPECT_TRUE(s_pRec->Requests().empty());

    // an answer that names no list, and one whose list does not fit the caller's buffer
    ASSERT_GT(s_pRec->Misbehave(kExport, "status", {{"status", 200}, {"body", "<ExportDevListResp/>"}, {"times", 1}}), 0);
    EXPECT_EQ("", Export(dwHandle, &nRet));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, nRet);
    const std::string strLong = "<ExportDevListResp><DevList><![CDATA[" + std::string(NET_DEVLIST_TEXT_LEN, 'l') +
                                "]]></DevList></ExportDevListResp>";
    ASSERT_GT(s_pRec->Misbehave(kExport, "status", {{"status", 200}, {"body", strLong}, {"times", 1}}), 0);
    EXPECT_EQ("", Export(dwHandle, &nRet));
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, nRet);
    // a recorder that does not know the import
    ASSERT_GT(s_pRec->Misbehave(kImport, "statuscode", {{"code", 210}, {"times", 1}}), 0);
    EXPECT_EQ(210, NET_ImportDevList(dwHandle, "onvif,192.0.2.1,80\n", &nLine));
}

}  // namespace
