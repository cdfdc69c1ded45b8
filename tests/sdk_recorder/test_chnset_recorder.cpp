// The channel-setting calls through NET_ against the demo recorder: the requests as the recorder
// received them (hand-written expectations, xmllint, the recorder's own checks of order, words
// and CDATA), what is written coming back in the next read, label pictures checked byte for byte
// with base64 and cmp, the asynchronous encoder reads delivering the same records on a worker, the
// argument checks that send nothing, and that no credential reaches the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netsdkchnset.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// These paths do double duty: they pick a call's request out of the recorder's log, and kGetVid
// also tells Misbehave which request to spoil. Each get path has its set counterpart, so a test
// can look at one direction of a round trip alone.
const char kGetOsd[] = "/nvrcgi/chnmange/DevOsd/GetCfg";
const char kSetOsd[] = "/nvrcgi/chnmange/DevOsd/SetCfg";
const char kUpload[] = "/nvrcgi/chnmange/DevOsd/UploadPic";
const char kGetVid[] = "/nvrcgi/chnmange/GetDevCfgVidEnc";
const char kSetVid[] = "/nvrcgi/chnmange/SetDevCfgVidEnc";
const char kGetAud[] = "/nvrcgi/chnmange/GetDevCfgAudEnc";
const char kSetAud[] = "/nvrcgi/chnmange/SetDevCfgAudEnc";
const char kGetDec[] = "/nvrcgi/chnmange/GetDevCfgAudDec";
const char kSetDec[] = "/nvrcgi/chnmange/SetDevCfgAudDec";

class ChnSetRecorder : public CSdkCallSuite {
protected:
    // The folder exists only if the test called File, so an empty m_strDir means there is nothing
    // to remove. GoogleTest runs TearDown after a failed ASSERT as well, so an aborted test still
    // clears its pictures.
    void TearDown() override
    {
        if (!m_strDir.empty()) {
            RunWithInput("rm -rf '" + m_strDir + "'", "");
        }
        CSdkCallSuite::TearDown();
    }
    // A file of nLen bytes in a private folder; its path.
    std::string File(const char *pszName, size_t nLen)
    {
        // The first call makes the folder and later calls reuse it, so the files of one test lie
        // side by side. mkdtemp overwrites the six X in place, which is why the template is a
        // writable array and not a string constant.
        if (m_strDir.empty()) {
            char achDir[] = "/tmp/chnsetrecXXXXXX";
            EXPECT_NE(nullptr, mkdtemp(achDir));
            m_strDir = achDir;
        }
        const std::string strPath = m_strDir + "/" + pszName;
        FILE *pf = fopen(strPath.c_str(), "wb");
        // ASSERT cannot be used in a function that returns a value, so a failed open is only
        // recorded here. The loop and the fclose therefore test pf themselves.
        EXPECT_NE(nullptr, pf);
        for (size_t i = 0; pf != nullptr && i < nLen; i++) {
            // The bytes run 5, 18, 31 and so on; at i = 20 the sum 265 wraps to 9. As 13 is odd,
            // the pattern passes through all 256 byte values before it repeats, so zeros, line
            // ends and high bytes are in any file of 256 bytes or more.
            fputc(static_cast<int>((i * 13 + 5) & 0xFF), pf);
        }
        if (pf != nullptr) {
            fclose(pf);
        }
        return strPath;
    }
    // The record is filled with 0x5A before the read, so a field the call leaves alone shows up as
    // an odd value and not as a believable zero. A failed read is recorded, but the record is
    // returned all the same and the test goes on.
    static TNetDevOsdCfg ReadOsd(u32 dwHandle, int nChnId)
    {
        TNetDevOsdCfg t;
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(NET_OK, NET_GetDevOsdCfg(dwHandle, nChnId, &t));
        return t;
    }
    // Empty until File first runs; TearDown and the missing-file case of the picture test rely on
    // it.
    std::string m_strDir;
};

// The whole request expected after the edits in the next test, tabs and order included. The label
// shows how a section end inside CDATA is carried: the first section holds the text up to the two
// brackets, closes, and a second one opens with the remaining "> <x>&". A parser joins them to
// "]]> <x>&" again. The text is UTF-8 here although the record holds GBK.
const char kOsdWritten[] =
    "<SetDevOsdCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Cfg>\n"
    "\t\t<MultiLine>true</MultiLine>\n\t\t<CgiSetEnable>false</CgiSetEnable>\n\t\t<PicGenByPic>true</PicGenByPic>\n"
    "\t\t<ResolutionWidth>1920</ResolutionWidth>\n\t\t<ResolutionHeight>1080</ResolutionHeight>\n"
    "\t\t<ResolutionType>r1080</ResolutionType>\n\t\t<config/>\n"
    "\t\t<Gauge>\n\t\t\t<Left>1</Left>\n\t\t\t<Top>1</Top>\n\t\t\t<Right>1</Right>\n\t\t\t<Bottom>3</Bottom>\n\t\t</Gauge>\n"
    "\t\t<OsdPic>\n\t\t\t<num>one</num>\n\t\t\t<PicType>jpg</PicType>\n\t\t\t<PicBits>24</PicBits>\n"
    "\t\t\t<OnlyArea>\n\t\t\t\t<X>8</X>\n\t\t\t\t<Y>9</Y>\n\t\t\t\t<Width>320</Width>\n\t\t\t\t<Height>48</Height>\n"
    "\t\t\t</OnlyArea>\n\t\t</OsdPic>\n"
    "\t\t<Time>\n\t\t\t<Format>DD-MM-YYYY</Format>\n\t\t\t<SingleRow>true</SingleRow>\n\t\t</Time>\n"
    "\t\t<Font>\n\t\t\t<Name>song</Name>\n\t\t\t<Color>yellow</Color>\n\t\t\t<BkColor>black</BkColor>\n"
    "\t\t\t<Transparent>true</Transparent>\n\t\t\t<Edge>true</Edge>\n"
    "\t\t\t<FontSizes>\n\t\t\t\t<Res type=\"r1080\">\n\t\t\t\t\t<Size>50</Size>\n\t\t\t\t</Res>\n"
    "\t\t\t\t<Res type=\"r720\">\n\t\t\t\t\t<Size>24</Size>\n\t\t\t\t</Res>\n\t\t\t</FontSizes>\n\t\t</Font>\n"
    "\t\t<OsdParamList num=\"3\">\n"
    "\t\t\t<OsdParam type=\"time\">\n\t\t\t\t<Visiable>true</Visiable>\n\t\t\t\t<SN>1</SN>\n\t\t\t\t<X>16</X>\n"
    "\t\t\t\t<Y>16</Y>\n\t\t\t\t<Width>400</Width>\n\t\t\t\t<Height>40</Height>\n\t\t\t\t<ContentType>dynamic</ContentType>\n"
    "\t\t\t\t<Content>\n\t\t\t\t\t<![CDATA[]]>\n\t\t\t\t</Content>\n\t\t\t\t<DevLineId/>\n\t\t\t</OsdParam>\n"
    "\t\t\t<OsdParam type=\"label\">\n\t\t\t\t<Visiable>true</Visiable>\n\t\t\t\t<SN>2</SN>\n\t\t\t\t<X>16</X>\n"
    "\t\t\t\t<Y>1000</Y>\n\t\t\t\t<Width>300</Width>\n\t\t\t\t<Height>40</Height>\n\t\t\t\t<ContentType>txt</ContentType>\n"
    "\t\t\t\t<Content>\n\t\t\t\t\t<![CDATA[北门 ]]]]><![CDATA[> <x>&]]>\n\t\t\t\t</Content>\n\t\t\t\t<DevLineId/>\n"
    "\t\t\t</OsdParam>\n"
    "\t\t\t<OsdParam type=\"speed\">\n\t\t\t\t<Visiable>true</Visiable>\n\t\t\t\t<SN>3</SN>\n\t\t\t\t<X>1500</X>\n"
    "\t\t\t\t<Y>1000</Y>\n\t\t\t\t<Width>200</Width>\n\t\t\t\t<Height>40</Height>\n\t\t\t\t<ContentType>dynamic</ContentType>\n"
    "\t\t\t\t<Content>\n\t\t\t\t\t<![CDATA[]]>\n\t\t\t\t</Content>\n\t\t\t\t<DevLineId>L1</DevLineId>\n\t\t\t</OsdParam>\n"
    "\t\t</OsdParamList>\n\t</Cfg>\n</SetDevOsdCfgReq>\n";

// One record goes through the whole test: read from channel 2, edited, written, compared with a
// fresh read, then altered again for the later cases. Each step builds on the edits before it, so
// a change to t early on also changes what kOsdWritten must contain.
TEST_F(ChnSetRecorder, OsdWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetDevOsdCfg t = ReadOsd(dwHandle, 2);
    nlohmann::json tReq = Only(kGetOsd);
    EXPECT_EQ("session", tReq["auth"]["result"]);
    EXPECT_EQ("<GetDevOsdCfgReq>\n\t<NvrChnID>2</NvrChnID>\n</GetDevOsdCfgReq>\n", Request(tReq));
    EXPECT_EQ(1u, t.bPicGenByPicChangeable);
    // 0x1F is the five lowest bits set.
    EXPECT_EQ(0x1Fu, t.dwGaugeSup);
    EXPECT_EQ(NET_OSDGAUGE_LEVEL(1), t.eGaugeBottom);
    EXPECT_EQ(0u, t.bOneOsd);
    EXPECT_EQ(static_cast<u32>(NET_OSDFONT_SONG), t.eFontName);
    EXPECT_EQ(static_cast<u32>(NET_OSDCOLOR_WHITE), t.eFontColor);
    EXPECT_EQ(2, t.nFontSizeNum);
    // The mask mixes named sizes with bare bits; the comparison is exact, so one size too many
    // fails it just as one missing does.
    EXPECT_EQ(static_cast<u32>(NET_OSDSIZE_16 | 0x8 | 0x10 | 0x40 | 0x80 | NET_OSDSIZE_116), t.atFontSize[0].dwSizeSup);
    // Fatal on a wrong count, because the checks and edits below address items 1 and 2 and would
    // otherwise work on items the read did not deliver.
    ASSERT_EQ(3, t.nOsdParamNum);
    EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_SPEED), t.atOsdParam[2].eType);  // the camera says "tf"
    EXPECT_EQ(0x37u, t.dwFontCapSup);  // all but the background colour
    EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_USER | NET_OSDTYPE_LABEL | NET_OSDTYPE_TIME | NET_OSDTYPE_SPEED), t.dwOsdCapSup);

    // A label in GBK with a section end and markup in it, one picture with its area, a custom size.
    strcpy(t.atOsdParam[1].szContent, (RunWithInput("iconv -f UTF-8 -t GBK", "北门") + " ]]> <x>&").c_str());
    t.atOsdParam[2].bVisible = 1;
    t.eGaugeBottom = NET_OSDGAUGE_LEVEL(3);
    // This flag comes out as the word "one" in the num element of OsdPic, and the four area values
    // below fill its OnlyArea.
    t.bOneOsd = 1;
    t.nOnlyAreaX = 8;
    t.nOnlyAreaY = 9;
    t.nOnlyAreaWidth = 320;
    t.nOnlyAreaHeight = 48;
    t.ePicType = NET_OSDPIC_JPG;
    t.eTimeFormat = NET_OSDDATE_DDMMYYYY;
    t.eFontColor = NET_OSDCOLOR_YELLOW;
    // Size 0 selects none of the named sizes, so nCustomSize is what goes out: 50 for r1080. The
    // second entry is left as read and still goes out as 24 for r720.
    t.atFontSize[0].eSize = 0;
    t.atFontSize[0].nCustomSize = 50;
    // The log is emptied before the write so that the request examined next can only come from
    // this call.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetDevOsdCfg(dwHandle, 2, t));
    tReq = Only(kSetOsd);
    EXPECT_EQ(kOsdWritten, Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    const TNetDevOsdCfg tBack = ReadOsd(dwHandle, 2);
    // Both sides are GBK while the request carried UTF-8, so equality needs the conversion to work
    // on the way out and on the way back, with the split CDATA joined again.
    EXPECT_STREQ(t.atOsdParam[1].szContent, tBack.atOsdParam[1].szContent);
    EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_SPEED), tBack.atOsdParam[2].eType);
    EXPECT_EQ(1u, tBack.atOsdParam[2].bVisible);
    EXPECT_EQ(NET_OSDGAUGE_LEVEL(3), tBack.eGaugeBottom);
    EXPECT_EQ(1u, tBack.bOneOsd);
    EXPECT_EQ(320, tBack.nOnlyAreaWidth);
    EXPECT_EQ(static_cast<u32>(NET_OSDPIC_JPG), tBack.ePicType);
    EXPECT_EQ(static_cast<u32>(NET_OSDDATE_DDMMYYYY), tBack.eTimeFormat);
    EXPECT_EQ(static_cast<u32>(NET_OSDCOLOR_YELLOW), tBack.eFontColor);
    // The custom size has to return as a custom size: 50 must not be mapped to a named one.
    EXPECT_EQ(0u, tBack.atFontSize[0].eSize);
    EXPECT_EQ(50, tBack.atFontSize[0].nCustomSize);

    // Without picture generation no font name goes; the camera takes that too.
    t.bPicGenByPic = 0;
    // The earlier write used the same path, so without clearing the log it would still be there
    // beside this one.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetDevOsdCfg(dwHandle, 2, t));
    EXPECT_THAT(Request(Only(kSetOsd)), Not(HasSubstr("<Name>")));
    EXPECT_EQ(0u, ReadOsd(dwHandle, 2).bPicGenByPic);

    // Another channel keeps its own; one the recorder does not have answers with its code.
    EXPECT_STREQ("", ReadOsd(dwHandle, 3).atOsdParam[1].szContent);
    // The code 201 is the recorder's answer passed through as the return value. Channel 99 gets
    // past the library's own argument check, unlike the 0 and -1 below.
    EXPECT_EQ(201, NET_GetDevOsdCfg(dwHandle, 99, &t));
    EXPECT_EQ(201, NET_SetDevOsdCfg(dwHandle, 99, t));

    // Refused before anything is sent.
    ASSERT_TRUE(s_pRec->ClearLog());
    // From here the log must stay empty until the end of the test, so a case that does reach the
    // recorder belongs above the ClearLog.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDevOsdCfg(dwHandle, 0, &t));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDevOsdCfg(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetDevOsdCfg(dwHandle, -1, t));
    // The bad records are copies of a record that was accepted before, so just the one altered
    // count can cause the refusal. The first count is one above the array's limit.
    TNetDevOsdCfg tBad = t;
    tBad.nOsdParamNum = NET_MAX_OSD_PARAM_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetDevOsdCfg(dwHandle, 1, tBad));
    // Copying t again undoes the oversized parameter count, leaving the negative font size count
    // as the only wrong value.
    tBad = t;
    tBad.nFontSizeNum = -1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetDevOsdCfg(dwHandle, 1, tBad));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetDevOsdCfg(dwHandle + 100, 1, &t));
    // An empty log shows that the six refusals came from the library and not from the recorder.
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(ChnSetRecorder, OsdTextsInUtf8Setting)
{
    const u32 dwHandle = Login();
    // The setting has to be in place before the read as well as the write, since it decides how
    // the bytes in szContent are understood. The Cyrillic label is then compared as UTF-8, with no
    // iconv step as in the GBK test.
    NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    TNetDevOsdCfg t = ReadOsd(dwHandle, 1);
    strcpy(t.atOsdParam[1].szContent, "Ворота 1");
    ASSERT_EQ(NET_OK, NET_SetDevOsdCfg(dwHandle, 1, t));
    EXPECT_STREQ("Ворота 1", ReadOsd(dwHandle, 1).atOsdParam[1].szContent);
}

// A file with known bytes is uploaded, the base64 text is taken out of the request with xmllint,
// decoded by an outside tool and compared with the file on disk. The library's encoder is thus not
// checked against itself.
TEST_F(ChnSetRecorder, LabelPicturesArriveByteForByte)
{
    const u32 dwHandle = Login();
    TNetOsdPicList tList;
    memset(&tList, 0, sizeof(tList));
    const std::string strPic = File("label.bmp", 6000);
    // The count covers both entries, though only the second has a path. The request must then hold
    // a single Pic, which the xmllint count below confirms.
    tList.dwPicNum = 2;
    tList.atPic[0].eOsdType = NET_OSDTYPE_LABEL;  // an empty path: passed over
    tList.atPic[1].eOsdType = NET_OSDTYPE_LABEL;
    strcpy(tList.atPic[1].szPicPath, strPic.c_str());
    ASSERT_EQ(NET_OK, NET_UploadDevOsdPic(dwHandle, 4, tList));
    const nlohmann::json tReq = Only(kUpload);
    const std::string strBody = Body(tReq);
    EXPECT_TRUE(WellFormed(strBody));
    EXPECT_EQ("1\n", RunWithInput("xmllint --xpath 'count(//Pic)' - 2>/dev/null", strBody));
    EXPECT_EQ("label\n", RunWithInput("xmllint --xpath 'string(//Pic/OsdType)' - 2>/dev/null", strBody));
    EXPECT_EQ("6000\n", RunWithInput("xmllint --xpath 'string(//Pic/Size)' - 2>/dev/null", strBody));
    const std::string strData = RunWithInput("xmllint --xpath 'string(//Pic/Data)' - 2>/dev/null", strBody);
    // 6000 bytes are 2000 groups of three, and each group becomes four characters: 8000 with no
    // padding. The line end that xmllint prints makes it 8001.
    EXPECT_EQ(8001u, strData.size());  // and xmllint's line end
    // The extra sh -c makes the pipeline one command, so strData is fed to base64. cmp prints
    // nothing with -s, and "same" appears only when it finds no difference; any mismatch gives an
    // empty string.
    EXPECT_EQ("same\n", RunWithInput("sh -c 'base64 -d | cmp -s - \"" + strPic + "\" && echo same'", strData));
    // the recorder checked the size against the bytes and kept the picture
    const nlohmann::json tState = s_pRec->GetState();
    // The recorder's state is keyed by the channel number as a string, hence "4" and not an index.
    EXPECT_EQ(6000, tState["chnset"]["4"]["pictures"][0]["size"]);

    // Too large, missing, too many: nothing is sent.
    ASSERT_TRUE(s_pRec->ClearLog());
    // 6000 bytes were accepted and 7000 are not, so the limit lies between the two. A file that is
    // too large and one that is missing give the same error code.
    strcpy(tList.atPic[1].szPicPath, File("big.bmp", 7000).c_str());
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_UploadDevOsdPic(dwHandle, 4, tList));
    strcpy(tList.atPic[1].szPicPath, (m_strDir + "/missing.bmp").c_str());
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_UploadDevOsdPic(dwHandle, 4, tList));
    // The path still names the missing file, yet the expected code is the one for a bad parameter:
    // the count has to be judged before the pictures are opened.
    tList.dwPicNum = NET_MAX_OSD_PIC_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadDevOsdPic(dwHandle, 4, tList));
    tList.dwPicNum = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadDevOsdPic(dwHandle, 0, tList));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(ChnSetRecorder, VideoEncodersWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetChnVideoEncCfg t;
    memset(&t, 0x5A, sizeof(t));
    // The channel is input as well as output, so it must be set after the fill; the 0x5A pattern
    // would otherwise be taken as the channel number.
    t.nChnId = 3;
    ASSERT_EQ(NET_OK, NET_GetChnVideoEnc(dwHandle, &t));
    EXPECT_EQ("<GetDevCfgVidEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"3\"/>\n\t</ChnList>\n</GetDevCfgVidEncReq>\n",
              Request(Only(kGetVid)));
    EXPECT_EQ(3, t.nChnId);
    ASSERT_EQ(2u, t.wEncNum);
    EXPECT_EQ(static_cast<u32>(NET_VIDENC_H265), t.atVidEnc[0].eEncType);
    EXPECT_EQ(static_cast<u32>(NET_VIDENC_H264 | NET_VIDENC_H265 | NET_VIDENC_MJPEG), t.atVidEnc[0].dwEncTypeSup);
    // Capability entries 0 and 2 are looked at below, so a smaller count ends the test here.
    ASSERT_EQ(3u, t.atVidEnc[0].wCapNum);
    const TNetVideoEncCap &tCap = t.atVidEnc[0].atEncCap[0];
    EXPECT_EQ(3u, tCap.wResNum);
    EXPECT_EQ(1280u, tCap.atRes[1].wWidth);
    EXPECT_EQ(60u, tCap.atResFrameRate[1].wMaxFrameRate);
    EXPECT_EQ(2u, tCap.wRcModeNum);
    EXPECT_EQ(static_cast<u32>(NET_IMGQUALITY_LOWEST | NET_IMGQUALITY_LOW | NET_IMGQUALITY_MID | NET_IMGQUALITY_BEST),
              tCap.atRcMode[0].dwImgQualitySup);
    EXPECT_EQ(16384, tCap.nMaxBitRate);
    EXPECT_EQ(9, tCap.nSmoothMax);
    EXPECT_EQ(0u, t.atVidEnc[0].atEncCap[2].bSmoothSup);
    EXPECT_EQ(static_cast<u32>(NET_PROFILE_BASELINE), t.atVidEnc[1].eProfile);

    // A reference into t and not a copy: the edits below reach the record that is passed to
    // NET_SetChnVideoEnc.
    TNetVideoEncInfo &tEnc = t.atVidEnc[1];
    tEnc.wWidth = 1920;
    tEnc.wHeight = 1080;
    tEnc.eProfile = NET_PROFILE_HIGH;
    tEnc.nBitRate = 3072;
    tEnc.bSmart = 1;
    tEnc.eImgQuality = NET_IMGQUALITY_BEST;
    // The profile is written inside an element named after the codec, as H264 is for the second
    // encoder. With no codec word there is no such element to write, so EncType is left out and
    // Profile is empty.
    t.atVidEnc[0].eEncType = 3;  // no codec word: the camera keeps its codec, the profile goes empty
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetChnVideoEnc(dwHandle, t));
    const nlohmann::json tReq = Only(kSetVid);
    // Encoder 1 still goes out with the values that were read, such as 4096 for the bit rate, and
    // encoder 2 with the edited ones. The capability lists that came with the read are not sent
    // back.
    EXPECT_EQ("<SetDevCfgVidEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"3\">\n"
              "\t\t\t<VidEnc encid=\"1\">\n\t\t\t\t<RcMode>CBR</RcMode>\n\t\t\t\t<FrameRate>25</FrameRate>\n"
              "\t\t\t\t<Res>1920*1080</Res>\n\t\t\t\t<BitRate>4096</BitRate>\n\t\t\t\t<MaxKeyRate>50</MaxKeyRate>\n"
              "\t\t\t\t<Smart>true</Smart>\n\t\t\t\t<SmoothLevel>3</SmoothLevel>\n\t\t\t\t<ImgQuality>better</ImgQuality>\n"
              "\t\t\t\t<Profile/>\n\t\t\t</VidEnc>\n"
              "\t\t\t<VidEnc encid=\"2\">\n\t\t\t\t<EncType>H264</EncType>\n\t\t\t\t<RcMode>VBR</RcMode>\n"
              "\t\t\t\t<FrameRate>25</FrameRate>\n\t\t\t\t<Res>1920*1080</Res>\n\t\t\t\t<BitRate>3072</BitRate>\n"
              "\t\t\t\t<MaxKeyRate>50</MaxKeyRate>\n\t\t\t\t<Smart>true</Smart>\n\t\t\t\t<SmoothLevel>1</SmoothLevel>\n"
              "\t\t\t\t<ImgQuality>best</ImgQuality>\n\t\t\t\t<Profile>\n\t\t\t\t\t<H264>high</H264>\n\t\t\t\t</Profile>\n"
              "\t\t\t</VidEnc>\n\t\t</Chn>\n\t</ChnList>\n</SetDevCfgVidEncReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    TNetChnVideoEncCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    tBack.nChnId = 3;
    ASSERT_EQ(NET_OK, NET_GetChnVideoEnc(dwHandle, &tBack));
    // An absent EncType and an empty Profile leave the recorder's values as they were, so encoder
    // 1 still reads as H265 with the main profile.
    EXPECT_EQ(static_cast<u32>(NET_VIDENC_H265), tBack.atVidEnc[0].eEncType);
    EXPECT_EQ(static_cast<u32>(NET_PROFILE_MAIN), tBack.atVidEnc[0].eProfile);
    EXPECT_EQ(1920u, tBack.atVidEnc[1].wWidth);
    EXPECT_EQ(1080u, tBack.atVidEnc[1].wHeight);
    EXPECT_EQ(static_cast<u32>(NET_PROFILE_HIGH), tBack.atVidEnc[1].eProfile);
    EXPECT_EQ(3072, tBack.atVidEnc[1].nBitRate);
    EXPECT_EQ(1u, tBack.atVidEnc[1].bSmart);

    // An encoder the camera does not have is refused by it; channels it does not have too.
    t.atVidEnc[1].wEncId = 7;
    EXPECT_EQ(201, NET_SetChnVideoEnc(dwHandle, t));
    tBack.nChnId = 99;
    EXPECT_EQ(201, NET_GetChnVideoEnc(dwHandle, &tBack));

    // The two calls just above did reach the recorder, so the log is emptied before the cases that
    // must send nothing.
    ASSERT_TRUE(s_pRec->ClearLog());
    tBack.nChnId = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnVideoEnc(dwHandle, &tBack));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnVideoEnc(dwHandle, nullptr));
    t.wEncNum = NET_MAX_VIDENC_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnVideoEnc(dwHandle, t));
    // The count is made valid again so that channel 0 is the only thing wrong with the next call.
    t.wEncNum = 1;
    t.nChnId = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnVideoEnc(dwHandle, t));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// Channel 5 is used for both halves: first the encoder settings, then the decoder settings, each
// read, checked, edited, written and read again. The argument checks for both come last, reusing
// the records left over from the two halves.
TEST_F(ChnSetRecorder, AudioEncodersAndDecoderWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetChnAudioEncCfg t;
    memset(&t, 0x5A, sizeof(t));
    t.nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetChnAudioEnc(dwHandle, &t));
    EXPECT_EQ("<GetDevCfgAudEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"5\"/>\n\t</ChnList>\n</GetDevCfgAudEncReq>\n",
              Request(Only(kGetAud)));
    EXPECT_EQ(5, t.nChnId);
    EXPECT_EQ(3u, t.dwAudInTypeSup);
    EXPECT_EQ(static_cast<u32>(NET_AUDIN_LINEIN), t.eAudInType);
    ASSERT_EQ(1u, t.wSrcNum);
    EXPECT_EQ(static_cast<u32>(NET_AUDENC_G711), t.atAudSrc[0].eEncType);
    EXPECT_EQ(static_cast<u32>(NET_AUDENC_G711 | NET_AUDENC_G7221C | NET_AUDENC_G722 | NET_AUDENC_AACLC),
              t.atAudSrc[0].dwEncTypeSup);
    ASSERT_EQ(3u, t.atAudSrc[0].wCapNum);
    EXPECT_EQ(static_cast<u32>(NET_SAMPLERATE_16K | NET_SAMPLERATE_32K | NET_SAMPLERATE_48K),
              t.atAudSrc[0].atAudCap[2].dwSampleRateSup);
    EXPECT_EQ(90u, t.atAudSrc[0].atAudCap[2].wEncVolMax);
    EXPECT_EQ(1u, t.atAudSrc[0].atAudCap[1].bAecSup);

    t.eAudInType = 0;  // goes as the microphone
    // The same 0 acts differently here than at channel level: no input type is written inside
    // AudSrc, so the recorder keeps line-in for the source while the channel itself changes to the
    // microphone.
    t.atAudSrc[0].eAudInType = 0;
    t.atAudSrc[0].eEncType = NET_AUDENC_AACLC;
    t.atAudSrc[0].eSampleRate = NET_SAMPLERATE_48K;
    t.atAudSrc[0].wEncVol = 60;
    t.atAudSrc[0].bAecEnable = 1;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetChnAudioEnc(dwHandle, t));
    nlohmann::json tReq = Only(kSetAud);
    EXPECT_EQ("<SetDevCfgAudEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"5\">\n\t\t\t<AudInType>micin</AudInType>\n"
              "\t\t\t<AudSrc srcid=\"1\">\n\t\t\t\t<EncType>AACLC</EncType>\n\t\t\t\t<EncVol>60</EncVol>\n"
              "\t\t\t\t<SampleRate>48k</SampleRate>\n\t\t\t\t<AecEnable>true</AecEnable>\n\t\t\t</AudSrc>\n"
              "\t\t</Chn>\n\t</ChnList>\n</SetDevCfgAudEncReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    TNetChnAudioEncCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    tBack.nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetChnAudioEnc(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(NET_AUDIN_MICIN), tBack.eAudInType);
    EXPECT_EQ(static_cast<u32>(NET_AUDIN_LINEIN), tBack.atAudSrc[0].eAudInType);  // kept
    EXPECT_EQ(static_cast<u32>(NET_AUDENC_AACLC), tBack.atAudSrc[0].eEncType);
    EXPECT_EQ(static_cast<u32>(NET_SAMPLERATE_48K), tBack.atAudSrc[0].eSampleRate);
    EXPECT_EQ(60u, tBack.atAudSrc[0].wEncVol);
    EXPECT_EQ(1u, tBack.atAudSrc[0].bAecEnable);

    TNetChnAudioDecCfg tDec;
    memset(&tDec, 0x5A, sizeof(tDec));
    tDec.nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetChnAudioDec(dwHandle, &tDec));
    EXPECT_EQ("<GetDevCfgAudDecReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"5\"/>\n\t</ChnList>\n</GetDevCfgAudDecReq>\n",
              Request(Only(kGetDec)));
    // The six values follow the order in which the struct declares its members, so moving or
    // adding a member there changes what this line means. memcmp covers the whole record, so a
    // byte of the 0x5A fill that the read left behind would fail the check.
    const TNetChnAudioDecCfg tDefault = {5, 1, 0, 50, 0, 100};
    EXPECT_EQ(0, memcmp(&tDefault, &tDec, sizeof(tDec)));
    tDec.bAudMixRec = 1;
    tDec.wAudDecVol = 75;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetChnAudioDec(dwHandle, tDec));
    tReq = Only(kSetDec);
    EXPECT_EQ("<SetDevCfgAudDecReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"5\">\n\t\t\t<AudMixRec>true</AudMixRec>\n"
              "\t\t\t<AudDecVol>75</AudDecVol>\n\t\t</Chn>\n\t</ChnList>\n</SetDevCfgAudDecReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    memset(&tDec, 0, sizeof(tDec));
    tDec.nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetChnAudioDec(dwHandle, &tDec));
    EXPECT_EQ(1u, tDec.bAudMixRec);
    EXPECT_EQ(75u, tDec.wAudDecVol);
    // mixing the camera does not offer
    ASSERT_TRUE(s_pRec->SetState({{"chnset", {{"5", {{"auddec", {{"mix_sup", false}}}}}}}}));
    ASSERT_EQ(NET_OK, NET_GetChnAudioDec(dwHandle, &tDec));
    EXPECT_EQ(0u, tDec.bAudMixRecSup);
    // a volume outside the camera's range is refused by it
    tDec.wAudDecVol = 101;
    EXPECT_EQ(201, NET_SetChnAudioDec(dwHandle, tDec));

    ASSERT_TRUE(s_pRec->ClearLog());
    // One source more than the array can hold, refused before the list is written out.
    t.wSrcNum = NET_MAX_AUDSRC_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAudioEnc(dwHandle, t));
    tBack.nChnId = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAudioEnc(dwHandle, &tBack));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAudioDec(dwHandle, nullptr));
    tDec.nChnId = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAudioDec(dwHandle, tDec));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// What the asynchronous reads delivered, collected from the workers.
struct TAsyncResult {
    u32 dwHandle;
    int nRet;
    uintptr_t dwUser;
    u32 dwLen;
    u32 dwKind;
    // A copy of the delivered bytes, so the test thread can compare them later without relying on
    // the buffer after the callback has returned.
    std::vector<u8> vRecord;
    // Taken inside the callback, to be compared with the test's own thread.
    std::thread::id tThread;
};
// Guards g_vResults, which workers fill and the test thread empties. These are globals because the
// callback is a plain function whose user value is needed to tell the calls apart.
std::mutex g_tLock;
std::condition_variable g_tCond;
std::vector<TAsyncResult> g_vResults;

// Runs on the library's worker. It copies the record while holding the lock, appends it and wakes
// WaitAsync. It makes no checks of its own, so failures are reported from the test thread with the
// user value as trace.
void OnAsync(uint32_t dwHandle, int32_t nRet, uintptr_t dwUser, void *pData, uint32_t dwLen, uint32_t dwKind)
{
    const u8 *pby = static_cast<const u8 *>(pData);
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_vResults.push_back({dwHandle, nRet, dwUser, dwLen, dwKind, std::vector<u8>(pby, pby + dwLen),
                          std::this_thread::get_id()});
    g_tCond.notify_all();
}

// Returns once nCount results are in, or after 30 seconds with whatever has arrived, so a lost
// callback shows as a wrong size and not as a hang. Results that came before the call count too,
// because the condition is tested before waiting. The swap leaves the shared list empty.
std::vector<TAsyncResult> WaitAsync(size_t nCount)
{
    std::unique_lock<std::mutex> tGuard(g_tLock);
    g_tCond.wait_for(tGuard, std::chrono::seconds(30), [&] { return g_vResults.size() >= nCount; });
    std::vector<TAsyncResult> v;
    v.swap(g_vResults);
    return v;
}

TEST_F(ChnSetRecorder, AsynchronousReadsDeliverTheSameRecordsOnAWorker)
{
    const u32 dwHandle = Login();
    // the records the synchronous reads give
    TNetChnVideoEncCfg tVid[2];
    // Zeroed because the records are later compared byte by byte with what the workers deliver, so
    // bytes that a read does not set need a known value on this side.
    memset(tVid, 0, sizeof(tVid));
    tVid[0].nChnId = 1;
    tVid[1].nChnId = 2;
    ASSERT_EQ(NET_OK, NET_GetChnVideoEnc(dwHandle, &tVid[0]));
    ASSERT_EQ(NET_OK, NET_GetChnVideoEnc(dwHandle, &tVid[1]));
    TNetChnAudioEncCfg tAud;
    memset(&tAud, 0, sizeof(tAud));
    tAud.nChnId = 3;
    ASSERT_EQ(NET_OK, NET_GetChnAudioEnc(dwHandle, &tAud));

    // The user values 11 to 16 identify the calls, since the results may arrive in a different
    // order from the calls.
    ASSERT_EQ(NET_OK, NET_GetChnVideoEncAsync(dwHandle, 1, OnAsync, 11));
    ASSERT_EQ(NET_OK, NET_GetChnVideoEncAsync(dwHandle, 2, OnAsync, 12));
    ASSERT_EQ(NET_OK, NET_GetChnAudioEncAsync(dwHandle, 3, OnAsync, 13));
    ASSERT_EQ(NET_OK, NET_GetChnVideoEncAsync(dwHandle + 100, 4, OnAsync, 14));  // no such session: told later
    // Channel 0 is accepted here too, although the synchronous read refuses it at once; the error
    // arrives through the callback.
    ASSERT_EQ(NET_OK, NET_GetChnVideoEncAsync(dwHandle, 0, OnAsync, 15));
    ASSERT_EQ(NET_OK, NET_GetChnAudioEncAsync(dwHandle, 3, nullptr, 16));  // runs with nobody to tell
    // Six calls were made but only five have a callback, so waiting for a sixth result would run
    // into the timeout.
    std::vector<TAsyncResult> v = WaitAsync(5);
    ASSERT_EQ(5u, v.size());
    for (const TAsyncResult &r : v) {
        SCOPED_TRACE(r.dwUser);
        EXPECT_NE(std::this_thread::get_id(), r.tThread);
        switch (r.dwUser) {
        case 11:
        case 12: {
            EXPECT_EQ(NET_OK, r.nRet);
            EXPECT_EQ(static_cast<u32>(NET_ASYNC_GETCHNVIDEOENC), r.dwKind);
            ASSERT_EQ(sizeof(TNetChnVideoEncCfg), r.dwLen);
            // User value 11 maps to tVid[0] and 12 to tVid[1], the synchronous reads of channels 1
            // and 2.
            EXPECT_EQ(0, memcmp(&tVid[r.dwUser - 11], r.vRecord.data(), r.dwLen));
            break;
        }
        case 13:
            EXPECT_EQ(NET_OK, r.nRet);
            EXPECT_EQ(static_cast<u32>(NET_ASYNC_GETCHNAUDIOENC), r.dwKind);
            ASSERT_EQ(sizeof(TNetChnAudioEncCfg), r.dwLen);
            EXPECT_EQ(0, memcmp(&tAud, r.vRecord.data(), r.dwLen));
            break;
        case 14:
        case 15: {
            EXPECT_EQ(r.dwUser == 14 ? ERR_NET_INVALID_HANDLE : ERR_NET_INVALID_PARAM, r.nRet);
            // The callback hands back the handle as it was passed in, even when no session belongs
            // to it.
            EXPECT_EQ(r.dwUser == 14 ? dwHandle + 100 : dwHandle, r.dwHandle);
            // a record holding only its channel
            TNetChnVideoEncCfg tOnly;
            memset(&tOnly, 0, sizeof(tOnly));
            // The channel asked for is filled in even on failure: 4 for the unknown session, and 0
            // for the refused channel, which makes that record entirely zero.
            tOnly.nChnId = r.dwUser == 14 ? 4 : 0;
            ASSERT_EQ(sizeof(tOnly), r.dwLen);
            EXPECT_EQ(0, memcmp(&tOnly, r.vRecord.data(), r.dwLen));
            break;
        }
        default:
            ADD_FAILURE() << "unexpected user value";
        }
    }
    // the job without a callback ran too
    EXPECT_EQ(3u, s_pRec->WaitForRequests(3, kGetAud).size());
}

TEST_F(ChnSetRecorder, NoCredentialReachesTheLog)
{
    const u32 dwHandle = Login();
    CaptureStdout();
    TNetDevOsdCfg t = ReadOsd(dwHandle, 1);
    EXPECT_EQ(NET_OK, NET_SetDevOsdCfg(dwHandle, 1, t));
    // The recorder closes the connection after the response head, once, for the next video read.
    // That drives the library through a failure, so the output of an error path is searched along
    // with that of the successful calls.
    ASSERT_GT(s_pRec->Misbehave(kGetVid, "close_early", {{"close_after", "head"}, {"times", 1}}), 0);
    TNetChnVideoEncCfg tVid;
    memset(&tVid, 0, sizeof(tVid));
    tVid.nChnId = 1;
    // Only failure matters here, so no particular code is expected.
    EXPECT_NE(NET_OK, NET_GetChnVideoEnc(dwHandle, &tVid));
    // This ends the capture as well as returning the text, so it has to follow the last call whose
    // output is to be searched.
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
    EXPECT_THAT(strLog, Not(HasSubstr("<password>")));
    // Without the leading bracket the text matches both an opening and a closing tag.
    EXPECT_THAT(strLog, Not(HasSubstr("authenticationid>")));
}

}  // namespace
