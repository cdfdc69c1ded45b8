// An ffmpeg-made H.264 stream, split into frames by ffprobe, through the loop
// buffer in take mode: the play buffer then holds exactly the last two GOPs
// as ffprobe's key flags delimit them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "video/decode/vdloopbuf.h"
#include "toolrun.h"

namespace {
// Makes a short clip with ffmpeg, reads its packet list from ffprobe and cuts the file at those
// positions. Each packet is put into the loop buffer and taken at once, with its index as frame
// id, so a record read back leads to its bytes in the file. The expected order is built from the
// key flags alone. Both tools must be installed.
struct TProbePacket {
    long long nPos;
    uint32_t dwSize;
    bool bKey;
};
}  // namespace

TEST(VDLoopBufFfprobe, PlayBufferHoldsTheLastTwoGopsOfARealStream)
{
    char achDir[] = "/tmp/rdxloop.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.h264";
    // Error output is joined to the result, so an empty string means that ffmpeg had nothing to
    // complain about.
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 4.4 -pix_fmt yuv420p "
                            "-c:v libx264 -g 25 -f h264 '" + sClip + "' 2>&1"));
    std::vector<TProbePacket> atPkt;
    std::istringstream tProbe(RunTool("ffprobe -v error -show_packets -show_entries packet=pos,size,flags "
                                        "-of csv=p=0 '" + sClip + "'"));
    for (std::string sLine; std::getline(tProbe, sLine);) {
        // size,pos,flags in ffprobe's field order
        long long nSize = 0, nPos = 0;
        char achFlags[16] = {};
        // The width of 15 leaves room for the closing zero, and lines without three fields are
        // passed over.
        if (sscanf(sLine.c_str(), "%lld,%lld,%15s", &nSize, &nPos, achFlags) == 3) {
            atPkt.push_back({nPos, static_cast<uint32_t>(nSize), achFlags[0] == 'K'});
        }
    }
    std::ifstream f(sClip, std::ios::binary);
    const std::vector<uint8_t> aby((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Removed before the checks on the content, so a later failure leaves no files behind.
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
    // 4.4 seconds at 25 frames a second.
    ASSERT_EQ(110u, atPkt.size());

    std::vector<size_t> anKey;
    for (size_t i = 0; i < atPkt.size(); ++i) {
        if (atPkt[i].bKey) {
            anKey.push_back(i);
        }
    }
    // A key frame every 25 packets puts them at 0, 25, 50, 75 and 100; an extra one would shift
    // the expected GOPs.
    ASSERT_EQ(5u, anKey.size());
    // The last two GOPs, the newer first.
    std::vector<uint32_t> adwWant;
    // Ten packets of the unfinished last GOP come first, then the 25 of the one before.
    for (size_t i = anKey[4]; i < atPkt.size(); ++i) {
        adwWant.push_back(atPkt[i].dwSize);
    }
    for (size_t i = anKey[3]; i < anKey[4]; ++i) {
        adwWant.push_back(atPkt[i].dwSize);
    }

    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 1 << 20, 0));
    for (size_t i = 0; i < atPkt.size(); ++i) {
        // Checked before a pointer into the file's bytes is formed.
        ASSERT_LE(static_cast<size_t>(atPkt[i].nPos) + atPkt[i].dwSize, aby.size());
        tagRawData tIn{};
        tIn.pData = const_cast<uint8_t *>(aby.data() + atPkt[i].nPos);
        tIn.dwDataSize = atPkt[i].dwSize;
        tIn.dwFrameID = static_cast<uint32_t>(i);
        tIn.dwTimeStamp = static_cast<uint32_t>(i * 40);
        tIn.byFrameType = atPkt[i].bKey ? 0 : 1;
        tIn.byFrameRate = 25;
        ASSERT_EQ(0, t.InputAFrame(&tIn));
        tagRawData tOut{};
        ASSERT_EQ(0, t.ReadAFrame(&tOut, VD_READ_TAKE, 0));
        ASSERT_EQ(tIn.dwFrameID, tOut.dwFrameID);
    }
    // Packet 75 starts the older GOP, so 75 * 40 = 3000 ms.
    EXPECT_EQ(anKey[3] * 40, t.GetReversePlayTs());
    std::vector<uint32_t> adwGot;
    tagRawData tOut{};
    while (t.ReadPlayBuf(&tOut) == 0) {
        EXPECT_EQ(0, memcmp(aby.data() + atPkt[tOut.dwFrameID].nPos, tOut.pData, tOut.dwDataSize)) << tOut.dwFrameID;
        adwGot.push_back(tOut.dwDataSize);
    }
    // Comparing sizes in order also shows that no packet is missing or surplus.
    EXPECT_EQ(adwWant, adwGot);
}
