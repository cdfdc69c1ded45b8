// The fisheye builders against hand-written requests and the parsers on
// tables of answers, malformed ones included.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/live/fisheyexml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Adds nothing to the base; it only gives these tests their own suite name.
class FishEyeXml : public ApiXmlTest
{
};

// The good answer that the table below edits piece by piece. Every pszFrom of that table must
// occur in it word for word, since the result of find goes unchecked into replace, which throws
// when the position is past the end.
const std::string kModeAnswer = "<GetDevFishEyeModeCfgResp><InstallType opt=\"ceil,dt\">dt</InstallType>"
                                "<DevHardInfo support=\"false\"><ceil opt=\"ov180,fe_8ptz\">ov360_6ptz</ceil>"
                                "<mt>ptz4</mt><dt>side</dt></DevHardInfo></GetDevFishEyeModeCfgResp>";

// Builds an answer of nRects windows with predictable values: window i gets index i + 1, X 10 * i
// and Y 20 * i, so the second one is index 2 at (10, 20). Without bCap the canvas size is missing.
std::string RectAnswer(int nRects, bool bCap)
{
    std::string str = "<GetDevFishEyePtzRectCfgResp><PtzRectList>";
    for (int i = 0; i < nRects; i++) {
        str += "<Rect index=\"" + std::to_string(i + 1) + "\"><X>" + std::to_string(10 * i) + "</X><Y>" +
               std::to_string(20 * i) + "</Y></Rect>";
    }
    str += "</PtzRectList>";
    if (bCap) {
        str += "<Cap><CanavsWidth>1920</CanavsWidth><CanavsHeight>1080</CanavsHeight></Cap>";
    }
    return str + "</GetDevFishEyePtzRectCfgResp>";
}

TEST_F(FishEyeXml, ModeAnswerAddsOptionBitsAndTakesExactWordsOnly)
{
    TNetFishEyeModeCfg t;
    memset(&t, 0, sizeof(t));
    // The fields start with values the answer does not contain, so that a field overwritten, added
    // to or left alone can be told apart afterwards.
    t.eInstallType = 9;
    t.dwInstallTypeOpt = 0x10;
    t.bDevHardSup = 1;
    t.eDtMode = 0x77;
    ASSERT_EQ(1, ParseXmlGetFishEyeModeCfg(Text(kModeAnswer), &t));
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_INSTALL_DESK), t.eInstallType);
    // The words "ceil" and "dt" add 0x05 to the 0x10 that was there before.
    EXPECT_EQ(0x15u, t.dwInstallTypeOpt); // bits are only added
    EXPECT_EQ(0u, t.bDevHardSup);
    // The mask started at zero, so two offered words account for all four bits of 0x2007.
    EXPECT_EQ(0x2007u, t.dwCeilModeOpt); // "ov180" and "fe_8ptz" hold "ov" and "fe" too
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_OV360_6PTZ), t.eCeilMode);
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_PTZ4), t.eMtMode);
    // "side" is not a known mode: the parse still succeeds and the field keeps the value set
    // above.
    EXPECT_EQ(0x77u, t.eDtMode);

    // Each row replaces one piece of the good answer and gives the return value expected. An
    // unknown word is tolerated, while a missing attribute, a missing mode element or another root
    // fails the parse.
    struct {
        const char *pszFrom;
        const char *pszTo;
        int nWant;
    } atCases[] = {
        {">dt</InstallType>", ">wall</InstallType>", 1},
        {" opt=\"ceil,dt\"", "", 0},
        {" support=\"false\"", "", 0},
        {" support=\"false\"", " support=\"TRUE\"", 1},
        {" opt=\"ov180,fe_8ptz\"", "", 0},
        {"<mt>ptz4</mt>", "", 0},
        {"<dt>side</dt>", "", 0},
        {"GetDevFishEyeModeCfgResp>", "Other>", 0},
    };
    for (const auto &c : atCases) {
        std::string str = kModeAnswer;
        str.replace(str.find(c.pszFrom), strlen(c.pszFrom), c.pszTo);
        // The root name stands in the opening and the closing tag. The first replace changed the
        // opening one; this changes the closing one too, so the answer stays well-formed and is
        // refused for its root name alone.
        if (std::string(c.pszFrom) == "GetDevFishEyeModeCfgResp>") {
            str.replace(str.rfind(c.pszFrom), strlen(c.pszFrom), c.pszTo);
        }
        std::unique_ptr<TNetFishEyeModeCfg> p(new TNetFishEyeModeCfg());
        // Non-zero starting values make an untouched field visible: after "wall" the install type
        // must still be 2, while the other accepted row must have turned it into 4.
        p->eInstallType = 2;
        p->bDevHardSup = 1;
        EXPECT_EQ(c.nWant, ParseXmlGetFishEyeModeCfg(Text(str), p.get())) << c.pszFrom;
        // After a refused answer the content of the record is not checked; only the return value
        // counts.
        if (c.nWant == 1) {
            EXPECT_EQ(std::string(c.pszTo) == ">wall</InstallType>" ? 2u : 4u, p->eInstallType) << c.pszTo;
            EXPECT_EQ(std::string(c.pszTo) == " support=\"TRUE\"" ? 1u : 0u, p->bDevHardSup) << c.pszTo;
        }
    }
}

// Checks how many windows survive in good, oversized and broken answers, and that a failure keeps
// what was read before it.
TEST_F(FishEyeXml, RectangleAnswers)
{
    // nRects and nWidth are what the record must hold afterwards. The values 5 and 7 are the ones
    // preset in the loop, so a row expecting them says that the parser did not write that field.
    // The "cut" row ends inside the first X tag, and the text is then no longer XML.
    struct {
        const char *pszWhat;
        std::string strAnswer;
        int nWant;
        int nRects;
        int nWidth;
    } atCases[] = {
        {"three", RectAnswer(3, true), 1, 3, 1920},
        {"ten: eight kept", RectAnswer(10, true), 1, 8, 1920},
        {"none", RectAnswer(0, true), 1, 0, 1920},
        {"no Cap: the windows stay read", RectAnswer(2, false), 0, 2, 7},
        {"a window without index", "<GetDevFishEyePtzRectCfgResp><PtzRectList><Rect index=\"1\"/><Rect><X>1</X></Rect>"
                                   "</PtzRectList><Cap/></GetDevFishEyePtzRectCfgResp>",
         0, 1, 7},
        {"no list", "<GetDevFishEyePtzRectCfgResp><Cap/></GetDevFishEyePtzRectCfgResp>", 0, 5, 7},
        {"cut", RectAnswer(3, true).substr(0, 60), 0, 5, 7},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetFishEyePtzRectCfg> p(new TNetFishEyePtzRectCfg());
        p->nRectNum = 5;
        p->nCanvasWidth = 7;
        EXPECT_EQ(c.nWant, ParseXmlGetFishEyePtzRectCfg(Text(c.strAnswer), p.get())) << c.pszWhat;
        EXPECT_EQ(c.nRects, p->nRectNum) << c.pszWhat;
        EXPECT_EQ(c.nWidth, p->nCanvasWidth) << c.pszWhat;
    }
    // Parses the answer of ten once more to look at the last window kept: i = 7 gives index 8 and
    // Y 20 * 7 = 140. This shows that the first eight are kept, in order.
    TNetFishEyePtzRectCfg t;
    memset(&t, 0, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetFishEyePtzRectCfg(Text(RectAnswer(10, true)), &t));
    EXPECT_EQ(8, t.atRect[7].nIndex);
    EXPECT_EQ(140, t.atRect[7].nY);
    EXPECT_EQ(1080, t.nCanvasHeight);
}

// Compares complete request texts, so the order of the elements, the indentation and the fields
// left out are all covered.
TEST_F(FishEyeXml, SetRequests)
{
    TNetFishEyeModeCfg tMode;
    memset(&tMode, 0, sizeof(tMode));
    tMode.nChnId = 4;
    // The option masks and the hardware flag are filled only to show that they are not sent. With
    // the install type and the modes at zero, just the channel and an empty DevHardInfo remain.
    tMode.dwInstallTypeOpt = 7;
    tMode.bDevHardSup = 1;
    tMode.dwCeilModeOpt = 0x3FFF;
    TMsg tMsg = Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlSetFishEyeModeCfg(kBlock, p, n, &tMode); });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<SetDevFishEyeModeCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<DevHardInfo/>\n</SetDevFishEyeModeCfgReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevFishEye/SetModeCfg HTTP/1.1", tMsg.Head());
    tMode.eInstallType = NET_FISHEYE_INSTALL_MOUNT;
    tMode.eCeilMode = NET_FISHEYE_MODE_FE_3PTZ;
    // This value has no word for the request, so "mt" is missing from the expected text while
    // "ceil" and "dt" on either side of it are still sent.
    tMode.eMtMode = 3;
    tMode.eDtMode = NET_FISHEYE_MODE_OV;
    tMsg = Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlSetFishEyeModeCfg(kBlock, p, n, &tMode); });
    EXPECT_EQ("<SetDevFishEyeModeCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<InstallType>mt</InstallType>\n"
              "\t<DevHardInfo>\n\t\t<ceil>fe_3ptz</ceil>\n\t\t<dt>ov</dt>\n\t</DevHardInfo>\n"
              "</SetDevFishEyeModeCfgReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));

    TNetFishEyePtzRectCfg tRects;
    memset(&tRects, 0, sizeof(tRects));
    tRects.nChnId = 4;
    tRects.nRectNum = 2;
    // The indexes 3 and 5 differ from the array positions 0 and 1: the request must carry the
    // index stored in the record. The canvas width set below must not appear in it.
    tRects.atRect[0] = {3, 10, 20};
    tRects.atRect[1] = {5, 30, 40};
    tRects.nCanvasWidth = 1920;
    tMsg = Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlSetFishEyePtzRectCfg(kBlock, p, n, &tRects); });
    EXPECT_EQ("<SetDevFishEyePtzRectCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<PtzRectList>\n\t\t<Rect index=\"3\">\n"
              "\t\t\t<X>10</X>\n\t\t\t<Y>20</Y>\n\t\t</Rect>\n\t\t<Rect index=\"5\">\n\t\t\t<X>30</X>\n"
              "\t\t\t<Y>40</Y>\n\t\t</Rect>\n\t</PtzRectList>\n</SetDevFishEyePtzRectCfgReq>\n",
              tMsg.Request());
    // A count of zero and a negative one both give an empty list element, not a refusal.
    for (int nNum : {0, -3}) {
        tRects.nRectNum = nNum;
        tMsg = Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlSetFishEyePtzRectCfg(kBlock, p, n, &tRects); });
        EXPECT_EQ("<SetDevFishEyePtzRectCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<PtzRectList/>\n"
                  "</SetDevFishEyePtzRectCfgReq>\n",
                  tMsg.Request());
    }
    // One more than the eight windows the parser keeps: the builder refuses the record instead of
    // sending a shortened list.
    tRects.nRectNum = 9;
    EXPECT_EQ(0, Build(MEMTYPE_4K, [&](char *p, int n) {
                     return BuildXmlSetFishEyePtzRectCfg(kBlock, p, n, &tRects);
                 }).nRet);
    EXPECT_EQ(0, Build(MEMTYPE_4K, [&](char *p, int n) {
                     return BuildXmlGetFishEyeModeCfg(kBlock, p, n, nullptr);
                 }).nRet);
}

} // namespace
