// Fast play: which frames the decode step hands to the codec and with which
// decode mode, the decode frame type setting, and the frames the hand-over
// drops while the loop buffer holds too much.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vdfixture.h"

namespace {
// Pushes small made-up frames by hand through two points of a decode stream. In the selection test
// they enter by the public input call, are peeked from the loop buffer and handed to the decode
// step, while a recording codec logs what arrives. The hand-over test uses no compressed data: it
// sets the buffer's time marks to a chosen length and gives pictures straight to the decode
// callback. In both, the stream is paused or just opened, so the test thread sets the order of the
// calls.
struct TFastFrame {
    std::vector<uint8_t> aby;
    tagRawData t{};
};

// The time stamps step by 40 ms, matching 25 frames a second. pData points into the vector's heap
// block, which survives a move of the struct, so the frames may sit in a growing vector; a copy
// would still point at the source's bytes.
TFastFrame FastFrame(uint32_t dwID, uint8_t byType)
{
    TFastFrame f;
    f.aby.assign(200, static_cast<uint8_t>(dwID));
    f.t.pData = f.aby.data();
    f.t.dwDataSize = 200;
    f.t.dwFrameID = dwID;
    f.t.dwTimeStamp = dwID * 40;
    f.t.qwRawTimeStamp = dwID * 40;
    f.t.byFrameType = byType;
    f.t.byFrameRate = 25;
    f.t.byMediaType = RDX_MEDIA_H264;
    f.t.wWidth = 352;
    f.t.wHeight = 288;
    return f;
}

// Remembers what each decode call was given.
class CRecordCodec : public CVxBaseCodec {
public:
    CRecordCodec() { m_nKind = VX_CODEC_SOFT; }
    struct TCall {
        uint32_t dwID;
        uint8_t byType;
        int nMode;
    };
    // Answering 0 counts as decoded, so the step takes the frame out of the loop buffer.
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override
    {
        m_atCalls.push_back({pFrame->dwFrameID, pFrame->byFrameType, nMode});
        return 0;
    }
    // Reports no picture, which keeps the hand-over out of the selection test.
    int GetOutputFrame(int, __tVXFrameInfo *pFrame) override
    {
        memset(pFrame, 0, sizeof(*pFrame));
        return VX_CODEC_NO_PICTURE;
    }
    std::vector<TCall> m_atCalls;
};

struct TShownIds {
    std::vector<int> an;
};

// The context has to be a TShownIds that is still alive when a picture is handed over.
void OnShownId(int, __tVXFrameInfo *pFrame, void *pContext)
{
    static_cast<TShownIds *>(pContext)->an.push_back(pFrame->nFrameID);
}
}  // namespace

// Twelve frames with a key frame every three (ids 1, 4, 7, 10), fed through
// the decode step of a paused stream under each selection.
TEST_F(VDModule, FastPlaySelectsFramesAndDecodeModes)
{
    struct TCase {
        const char *szName;
        int nType;
        int nSpeed;
        std::vector<uint32_t> adwDecoded;
        std::vector<int> anModes;
        uint8_t byTypeBits; /* bits every decoded frame carries */
    };
    // Types 1 to 3 narrow the choice from all four key frames to ids 1 and 7 to nothing. Speed 4
    // with type 0 still decodes all twelve, but ids 5 and 10 get mode 0 and the others 0x10.
    const std::vector<TCase> atCases = {
        {"all at speed 1", 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, std::vector<int>(12, 0), 0},
        {"all at speed 4", 0, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0x10, 0x10, 0x10, 0x10, 0, 0x10, 0x10, 0x10, 0x10, 0, 0x10, 0x10}, 0},
        {"key frames", 1, 1, {1, 4, 7, 10}, {0, 0, 0, 0}, 0x20},
        {"every other key frame", 2, 1, {1, 7}, {0, 0}, 0x20},
        {"none", 3, 1, {}, {}, 0},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        // The last argument is the render mode. It is 0 here because a stream in render mode 1
        // refuses the frame type setting.
        const int nPort = PortIn(VD_STATUS_PAUSED, 0, 64 * 1024, 0);
        CVDStream *p = VXVD_StreamAt(nPort);
        CRecordCodec *pCodec = new CRecordCodec();
        p->SetCodecForTests(pCodec);
        ASSERT_EQ(0, VXVD_SetDecodeFrameType(nPort, c.nType));
        // Starts outside the valid range, so a getter that writes nothing would be noticed.
        int nType = -1;
        ASSERT_EQ(0, VXVD_GetDecodeFrameType(nPort, &nType));
        EXPECT_EQ(c.nType, nType);
        p->SetTimingForTests(0, 0, c.nSpeed, 0, 0);
        std::vector<TFastFrame> atIn;
        for (uint32_t dwID = 1; dwID <= 12; ++dwID) {
            atIn.push_back(FastFrame(dwID, (dwID - 1) % 3 == 0 ? 0 : 1));
            ASSERT_EQ(0, VXVD_InputVideoData(nPort, &atIn.back().t));
        }
        for (int i = 0; i < 12; ++i) {
            tagRawData tPeek;
            // A peek leaves the frame in place and the decode step has to remove it. If a skipped
            // frame stayed, the next peek would return it again and the count after the loop would
            // not be 0.
            ASSERT_EQ(0, p->LoopBufForTests()->ReadAFrame(&tPeek, VD_READ_PEEK, 0));
            EXPECT_EQ(0, p->InputAFrame2Codec(&tPeek));
        }
        EXPECT_EQ(0, p->LoopBufForTests()->GetFrameCount());  // skipped frames are taken too
        std::vector<uint32_t> adwIds;
        std::vector<int> anModes;
        for (const CRecordCodec::TCall &t : pCodec->m_atCalls) {
            adwIds.push_back(t.dwID);
            anModes.push_back(t.nMode);
            // A 0 in the table means that bit 0x20 must be clear, not that the type is 0.
            EXPECT_EQ(c.byTypeBits, t.byType & 0x20) << t.dwID;
        }
        EXPECT_EQ(c.adwDecoded, adwIds);
        EXPECT_EQ(c.anModes, anModes);
        TVDDecStatis tStatis{};
        ASSERT_EQ(0, VXVD_QueryVideoDecStatis(nPort, &tStatis));
        EXPECT_EQ(0u, tStatis.dwIndexLose);  // frames skipped on purpose are no id jumps
    }
}

TEST_F(VDModule, DecodeFrameTypeChecksStatusRenderModeAndRange)
{
    const int nRendering = PortIn(VD_STATUS_PAUSED, 0);  // render mode 1
    EXPECT_EQ(2, VXVD_SetDecodeFrameType(nRendering, 1));
    const int nPort = PortIn(VD_STATUS_STARTED, 0, 64 * 1024, 0);
    // Valid types are 0 to 3, so 4 and -1 are the nearest values outside on either side.
    EXPECT_EQ(34, VXVD_SetDecodeFrameType(nPort, 4));
    EXPECT_EQ(34, VXVD_SetDecodeFrameType(nPort, -1));
    EXPECT_EQ(0, VXVD_SetDecodeFrameType(nPort, 2));
    EXPECT_EQ(0, VXVD_SetDecodeFrameType(nPort, 2));  // unchanged: still fine
    int nType = -1;
    EXPECT_EQ(0, VXVD_GetDecodeFrameType(nPort, &nType));
    EXPECT_EQ(2, nType);
    EXPECT_EQ(1025, VXVD_SetDecodeFrameType(VD_MAX_PORTS + 1, 0));
}

// With hold1 1000 and hold2 1500, what the loop buffer holds decides which ids are shown.
TEST_F(VDModule, HandOverThinsFramesWhileTheBufferHoldsTooMuch)
{
    struct TCase {
        const char *szName;
        int nRenderMode;
        int nSpeed;
        uint32_t dwHeldMs;
        std::vector<int> anShown;
        uint32_t dwHold1Drops, dwHold2Drops;
    };
    // Between the holds ids 8 and 12 are dropped, the multiples of four; beyond hold2 the even ids
    // 8, 10 and 12 are. Each drop is counted under one hold, not both. Speed 4 and render mode 0
    // switch the thinning off even at 1600 ms.
    const std::vector<TCase> atCases = {
        {"below hold1", 1, 1, 900, {8, 9, 10, 11, 12}, 0, 0},
        {"between the holds", 1, 1, 1200, {9, 10, 11}, 2, 0},
        {"beyond hold2", 1, 1, 1600, {9, 11}, 0, 3},
        {"at speed 2", 1, 2, 1600, {9, 11}, 0, 3},
        {"at speed 4", 1, 4, 1600, {8, 9, 10, 11, 12}, 0, 0},
        {"render mode 0", 0, 1, 1600, {8, 9, 10, 11, 12}, 0, 0},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        const int nPort = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, c.nRenderMode);
        CVDStream *p = VXVD_StreamAt(nPort);
        int nHold1 = 0, nHold2 = 0;
        // The held times in the table lie around these two limits, so other defaults would make
        // the cases meaningless.
        p->GetHolds(&nHold1, &nHold2);
        ASSERT_EQ(1000, nHold1);
        ASSERT_EQ(1500, nHold2);
        TShownIds tShown;
        ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnShownId, &tShown));
        p->SetTimingForTests(0, 0, c.nSpeed, 0, 0);
        // The held time is the last mark minus the first, for example 11200 - 10000 = 1200 ms.
        p->LoopBufForTests()->SetTimeMarks(10000, 10000 + c.dwHeldMs, 40, 25);
        for (int nID = 8; nID <= 12; ++nID) {
            __tVXFrameInfo t;
            memset(&t, 0, sizeof(t));
            t.nFrameID = nID;
            t.dwDataLen = 100;
            const bool bShown = std::find(c.anShown.begin(), c.anShown.end(), nID) != c.anShown.end();
            EXPECT_EQ(bShown ? 0 : VD_ERR_FRAME_DROPPED, p->DecCallBack(&t)) << nID;
        }
        EXPECT_EQ(c.anShown, tShown.an);
        uint32_t dwHold1 = 0, dwHold2 = 0;
        p->GetHoldDrops(&dwHold1, &dwHold2);
        EXPECT_EQ(c.dwHold1Drops, dwHold1);
        EXPECT_EQ(c.dwHold2Drops, dwHold2);
        // Takes the faked fill away again, leaving the buffer's marks as those of an empty one.
        p->LoopBufForTests()->SetTimeMarks(0, 0, 0, 25);
    }
}
