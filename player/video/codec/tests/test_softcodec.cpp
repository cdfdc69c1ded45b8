// The software decoder over a scripted codec library: buffers, the picture
// hand-over, reordering through the counter ring, drains and errors.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rdxdllmanage.h"
#include "testpaths.h"
#include "video/codec/vxsoftcodec.h"
#include "vxcodec.h"

namespace {
// Entry points that the scripted library exports for the tests. pfOpen sets the result that
// opening gives, pfPush queues one decode result with the counter and size of its picture, pfCalls
// counts the decode calls, and pfLastIn shows the input of the latest one.
struct TScript {
    void (*pfOpen)(int);
    void (*pfPush)(int, uint32_t, int, int, int);
    int (*pfCalls)(void);
    const tDecInput *(*pfLastIn)(void);
};

// Given to pfPush as the counter, it ties the picture to the frame being fed. Counter 0 is
// different: there the library names no frame at all.
const uint32_t kOwn = 0xFFFFFFFFu;

class SoftCodec : public testing::Test {
protected:
    void SetUp() override
    {
        m_h = dlopen(BinaryPath("player/video/codec/tests/scripted/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_h) << dlerror();
        // The handle goes in before the codec is constructed, so that the decoder binds to the
        // scripted library and its calls reach the script.
        Dll_StartUp(m_h);
        m_t.pfOpen = reinterpret_cast<void (*)(int)>(dlsym(m_h, "ScriptOpen"));
        m_t.pfPush = reinterpret_cast<void (*)(int, uint32_t, int, int, int)>(dlsym(m_h, "ScriptPush"));
        m_t.pfCalls = reinterpret_cast<int (*)()>(dlsym(m_h, "ScriptCalls"));
        m_t.pfLastIn = reinterpret_cast<const tDecInput *(*)()>(dlsym(m_h, "ScriptLastIn"));
        ASSERT_TRUE(m_t.pfOpen && m_t.pfPush && m_t.pfCalls && m_t.pfLastIn);
        m_tCodec.reset(new CVxSoftCodec());
        m_tCodec->m_nPort = 3;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the codec goes while the library's code is still mapped, and the
        // library is closed last.
        m_tCodec.reset();
        Dll_CleanUp();
        dlclose(m_h);
    }
    // The stamps are derived from the id, 40 per frame and 3600 for the raw one, so a picture's
    // stamps tell which input they came from: id 5 gives 200 and 18000.
    int Feed(uint32_t dwID, int nWidth = 352, int nHeight = 288, uint8_t byFlags = 1)
    {
        tagRawData t{};
        t.pData = m_aby;
        t.dwDataSize = sizeof(m_aby);
        t.byMediaType = RDX_MEDIA_H264;
        t.dwFrameID = dwID;
        t.dwTimeStamp = dwID * 40;
        t.qwRawTimeStamp = dwID * 3600ull;
        t.byFrameType = byFlags;
        t.byFrameRate = 25;
        t.wWidth = static_cast<uint16_t>(nWidth);
        t.wHeight = static_cast<uint16_t>(nHeight);
        return m_tCodec->VideoDecodeProcess(&t, 0);
    }
    int Drain()
    {
        tagRawData t{};
        t.byFrameType = RDX_FRAME_DRAIN;
        return m_tCodec->VideoDecodeProcess(&t, 0);
    }
    // The frame id taken with kind 1, or the result when nothing came.
    int Take(int nKind = VX_OUT_TAKE)
    {
        __tVXFrameInfo t{};
        const int n = m_tCodec->GetOutputFrame(nKind, &t);
        // A failure comes back negated, so that it cannot be mistaken for an id: 1103 is seen as
        // -1103.
        return n == 0 ? t.nFrameID : -n;
    }
    void *m_h = nullptr;
    TScript m_t{};
    std::unique_ptr<CVxSoftCodec> m_tCodec;
    uint8_t m_aby[16] = {0, 0, 0, 1, 0x65};
};
}  // namespace

TEST_F(SoftCodec, OutputBufferFollowsTheFormat)
{
    m_t.pfPush(0, kOwn, 352, 288, 0);
    ASSERT_EQ(0, Feed(1));
    EXPECT_EQ(622080u, m_tCodec->OutputSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(m_tCodec->OutputBuffer()) % 16);
    __tVXFrameInfo t{};
    ASSERT_EQ(0, m_tCodec->GetOutputFrame(VX_OUT_TAKE, &t));
    EXPECT_EQ(352u * 288 * 3 / 2, t.dwDataLen);
    EXPECT_EQ(112u, t.dwPicFormat);
    EXPECT_EQ(m_tCodec->OutputBuffer(), t.pData);

    m_t.pfPush(0, kOwn, 1920, 1080, 0);
    ASSERT_EQ(0, Feed(2, 1920, 1080));
    // The buffer is sized for a height rounded up to a multiple of 16, 1080 becoming 1088, so it
    // has 3133440 bytes; dwDataLen still counts the 3110400 of the picture itself.
    EXPECT_EQ(1920u * 1088 * 3 / 2, m_tCodec->OutputSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(m_tCodec->OutputBuffer()) % 16);
    ASSERT_EQ(0, m_tCodec->GetOutputFrame(VX_OUT_TAKE, &t));
    EXPECT_EQ(1920u * 1080 * 3 / 2, t.dwDataLen);
    EXPECT_EQ(2, t.nFrameID);
    EXPECT_EQ(80u, t.qwTimeStamp);
    EXPECT_EQ(7200u, t.qwRawTimeStamp);
    EXPECT_EQ(25, t.wFrameRate);
}

// 1102 refuses the frame without consuming it: the caller takes the waiting picture and offers the
// same frame again. A peek leaves the picture waiting, so it does not lift the refusal.
TEST_F(SoftCodec, AWaitingPictureHoldsTheNextFrameBack)
{
    m_t.pfPush(0, kOwn, 352, 288, 0);
    ASSERT_EQ(0, Feed(1));
    const int nCalls = m_t.pfCalls();
    EXPECT_EQ(1102, Feed(2));
    EXPECT_EQ(nCalls, m_t.pfCalls());  // not decoded
    EXPECT_EQ(1, Take(VX_OUT_PEEK));
    EXPECT_EQ(1102, Feed(2));  // looking does not take it
    EXPECT_EQ(1, Take());
    EXPECT_EQ(-1103, Take());
    EXPECT_EQ(0, Feed(2));  // nothing came out of the library: no picture
    EXPECT_EQ(-1103, Take());
}

TEST_F(SoftCodec, ReorderedPicturesTakeTheirFramesStampsAndOldCountersAreDropped)
{
    // No result is queued for these frames, so no picture waits and no feed is refused. The ring
    // has 16 places, so counter 17 pushes out counter 1.
    for (uint32_t i = 1; i <= 17; ++i) {
        ASSERT_EQ(0, Feed(i));  // the ring now holds counters 2..17
    }
    m_t.pfPush(0, 1, 352, 288, 0);
    EXPECT_EQ(0, Feed(18));
    EXPECT_EQ(-1103, Take());
    // By now the ring holds counters 4 to 19, so 5 is still found and the picture gets the id and
    // stamps of frame 5, not those of frame 19, whose feed released it.
    m_t.pfPush(0, 5, 352, 288, 0);
    EXPECT_EQ(0, Feed(19));
    __tVXFrameInfo t{};
    ASSERT_EQ(0, m_tCodec->GetOutputFrame(VX_OUT_TAKE, &t));
    EXPECT_EQ(5, t.nFrameID);
    EXPECT_EQ(200u, t.qwTimeStamp);
    EXPECT_EQ(18000u, t.qwRawTimeStamp);
    m_t.pfPush(0, 0, 352, 288, 0);  // the library does not say: the frame just fed
    EXPECT_EQ(0, Feed(20));
    EXPECT_EQ(20, Take());
}

TEST_F(SoftCodec, EndOfStreamDrains)
{
    EXPECT_EQ(1103, Drain());  // nothing opened yet
    // Status 1 makes the library keep the frame: the feed succeeds, yet the picture comes out with
    // the drain.
    m_t.pfPush(1, 0, 0, 0, 0);
    ASSERT_EQ(0, Feed(1));
    m_t.pfPush(0, 1, 352, 288, 0);
    EXPECT_EQ(0, Drain());
    EXPECT_EQ(1, m_t.pfLastIn()->u8Drain);
    EXPECT_EQ(nullptr, m_t.pfLastIn()->pu8Stream);
    EXPECT_EQ(1, Take());
    EXPECT_EQ(1103, Drain());  // nothing more
    EXPECT_EQ(-1103, Take());
}

TEST_F(SoftCodec, FlushOnAnEmptyCodecDrainsAndHandsOutTheNewest)
{
    m_t.pfPush(1, 0, 0, 0, 0);
    ASSERT_EQ(0, Feed(1));
    m_t.pfPush(0, 1, 352, 288, 0);
    EXPECT_EQ(1, Take(VX_OUT_FLUSH));
    EXPECT_EQ(1, m_t.pfLastIn()->u8Drain);
    EXPECT_EQ(1103, -Take(VX_OUT_FLUSH));  // drained dry
}

TEST_F(SoftCodec, ShowAtOnceDrainsForTheFramesPicture)
{
    // One feed uses up both results: the first answers the frame itself, the second the drain that
    // the flag adds within the same call.
    m_t.pfPush(1, 0, 0, 0, 0);
    m_t.pfPush(0, kOwn, 352, 288, 0);
    EXPECT_EQ(0, Feed(1, 352, 288, RDX_FRAME_SHOW_AT_ONCE));
    EXPECT_EQ(1, m_t.pfLastIn()->u8Drain);
    EXPECT_EQ(1, Take());
}

TEST_F(SoftCodec, SnapshotCopiesThePictureLastLookedAt)
{
    EXPECT_EQ(-1103, Take(VX_OUT_SNAPSHOT));
    m_t.pfPush(0, kOwn, 352, 288, 0);
    ASSERT_EQ(0, Feed(9));
    EXPECT_EQ(9, Take(VX_OUT_PEEK));
    std::vector<uint8_t> aby(352 * 288 * 3 / 2, 0);
    __tVXFrameInfo t{};
    t.pData = aby.data();
    // An area one byte short gets the length and no pixels.
    t.dwDataLen = static_cast<uint32_t>(aby.size() - 1);
    // A short area is no error, the result is still 0; the caller has to compare dwDataLen, now
    // 152064, with the room it has.
    ASSERT_EQ(0, m_tCodec->GetOutputFrame(VX_OUT_SNAPSHOT, &t));
    EXPECT_EQ(aby.size(), t.dwDataLen);
    EXPECT_EQ(352, t.wWidth);
    EXPECT_EQ(0, aby[0]);
    t.dwDataLen = 0;  // no capacity given: the picture is copied
    ASSERT_EQ(0, m_tCodec->GetOutputFrame(VX_OUT_SNAPSHOT, &t));
    EXPECT_EQ(9, t.nFrameID);
    EXPECT_EQ(aby.size(), t.dwDataLen);
    EXPECT_EQ(1, aby[0]);  // the scripted picture's bytes: its counter
    EXPECT_EQ(1, aby.back());
    EXPECT_EQ(9, Take());  // a snapshot releases nothing
}

TEST_F(SoftCodec, FramesWithoutDataAndUnknownFormats)
{
    tagRawData t{};
    t.byMediaType = RDX_MEDIA_H264;
    t.wWidth = 352;
    t.wHeight = 288;
    EXPECT_EQ(36, m_tCodec->VideoDecodeProcess(&t, 0));
    // With data supplied, the answer for an absent stream, 36, cannot hide the one for the media
    // type.
    t.pData = m_aby;
    t.dwDataSize = 4;
    t.byMediaType = 200;
    EXPECT_EQ(1001, m_tCodec->VideoDecodeProcess(&t, 0));
}

TEST_F(SoftCodec, LibraryErrorsAreClassified)
{
    m_t.pfOpen(static_cast<int>(0xA0400016u));
    // 6 marks a severe error and 4 an ordinary one. A failed open does not stick: the next feed
    // tries again, which is why it meets the newly scripted code.
    EXPECT_EQ(6, Feed(1));
    m_t.pfOpen(static_cast<int>(0xA0000001u));
    EXPECT_EQ(4, Feed(1));
    m_t.pfOpen(0);
    ASSERT_EQ(0, Feed(1));  // the next frame opens again
    m_t.pfPush(static_cast<int>(0xA1C0000Cu), 0, 0, 0, 0);
    EXPECT_EQ(6, Feed(2));
    m_t.pfPush(static_cast<int>(0xA2C00007u), 0, 0, 0, 0);  // severe only for MPEG-4
    EXPECT_EQ(4, Feed(3));
}

TEST(SoftCodecAlone, MissingLibraryFailsTheOpenAsAnOrdinaryError)
{
    Dll_StartUp(nullptr);
    CVxSoftCodec t;
    uint8_t aby[4] = {0, 0, 0, 1};
    tagRawData tFrame{};
    tFrame.pData = aby;
    tFrame.dwDataSize = 4;
    tFrame.byMediaType = RDX_MEDIA_H264;
    tFrame.wWidth = 352;
    tFrame.wHeight = 288;
    EXPECT_EQ(4, t.VideoDecodeProcess(&tFrame, 0));  // 1024 from the binding, classified
    Dll_CleanUp();
}

TEST(SoftCodecAlone, SevereCodeTable)
{
    // Severity depends on the code and the media type together: 0xA4800004 is severe for type 111
    // and ordinary for 106, while 0xA0400018 is severe even with 200, a type the decoder refuses.
    struct TCase {
        uint32_t dwCode;
        int nMediaType;
        int nWant;
    } const atCase[] = {
        {0xA0400016u, 26, 6},  {0xA0400018u, 200, 6}, {0xA0400019u, 106, 4}, {0xA2C00007u, 97, 6},
        {0xA2C0000Eu, 97, 6},  {0xA2C0000Fu, 97, 4},  {0xA2C00027u, 97, 6},  {0xA2C00007u, 106, 4},
        {0xA1C0000Bu, 106, 4}, {0xA1C00014u, 106, 6}, {0xA1C00050u, 106, 6}, {0xA1C0005Eu, 106, 6},
        {0xA1C00057u, 106, 4}, {0xA542007Bu, 107, 6}, {0xA542004Du, 107, 4}, {0xA5420056u, 107, 6},
        {0xA4800004u, 111, 6}, {0xA480002Eu, 111, 4}, {0xA480005Bu, 111, 6}, {0xA4800004u, 106, 4},
        {0x44u, 106, 4},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.nWant, ClassifyDecoderError(t.dwCode, t.nMediaType)) << std::hex << t.dwCode << std::dec << " "
                                                                          << t.nMediaType;
    }
}

TEST_F(SoftCodec, WithoutTheConverterPicturesPassUnconverted)
{
    int32_t anSettings[VX_MODU_COUNT] = {0, 0, 1, 0, 0, 0, 0, 0};
    TVxCodecOpenParam tOpen{1, nullptr, 3, anSettings, VX_MODU_FRC};
    ASSERT_EQ(0, m_tCodec->SetParam(0, &tOpen));
    // The ids skip 12, yet across the gap too an input gives its one picture and nothing in
    // between, although u8WantMV shows that the setting reached the library's input.
    for (uint32_t dwID : {10u, 11u, 13u}) {
        m_t.pfPush(0, kOwn, 352, 288, 0);
        ASSERT_EQ(0, Feed(dwID));
        EXPECT_EQ(1, m_t.pfLastIn()->u8WantMV);
        EXPECT_EQ(static_cast<int>(dwID), Take());
        EXPECT_EQ(-1103, Take());  // no interpolated picture beside it
    }
}
