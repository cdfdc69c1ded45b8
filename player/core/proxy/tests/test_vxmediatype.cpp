/*
 * Pins down which media codes count as audio or video, and which sample format an audio type and
 * mode stand for. The class test pairs explicit lists with a count over the whole range, and the
 * format tests compare table rows. The last test captures the log to see that a type without a
 * format is reported.
 */
#include <gtest/gtest.h>

#include "core/proxy/vxmediatype.h"
#include "logcapture.h"
#include "rdxlog.h"

namespace {
TEST(VxMediaClass, EveryCodeInItsClassAndNoOther)
{
    const int anAudio[] = {0, 1, 4, 5, 8, 9, 15, 18, 98, 99, 102, 105, 112, 113, 114, 115, 117};
    const int anVideo[] = {26, 31, 33, 34, 95, 97, 101, 106, 107, 111};
    int nAudio = 0;
    int nVideo = 0;
    // Runs one past each end of the byte range. With every listed code in its class, totals of 17
    // and 10 leave no room for an unlisted one.
    for (int n = -1; n <= 256; ++n) {
        nAudio += VxvIsAudio(n) ? 1 : 0;
        nVideo += VxvIsVideo(n) ? 1 : 0;
    }
    for (int n : anAudio) {
        EXPECT_EQ(VxvMediaClass(n), VX_MEDIA_AUDIO) << n;
    }
    for (int n : anVideo) {
        EXPECT_EQ(VxvMediaClass(n), VX_MEDIA_VIDEO) << n;
    }
    EXPECT_EQ(nAudio, 17);
    EXPECT_EQ(nVideo, 10);
    // program stream blocks and the stream reader's own types are neither
    for (int n : {96, 13, 20, 255}) {
        EXPECT_EQ(VxvMediaClass(n), VX_MEDIA_NONE) << n;
    }
}

struct TAudioMode {
    int nType;
    int nMode;
    uint32_t dwRate;
    uint32_t dwChannels;
    uint32_t dwBits;
};

TEST(VxAudiomodeToContext, FormatByTypeAndMode)
{
    // For type 102 the high half of the mode gives the channels and the low half picks the rate:
    // 0x21 is 2 channels at 48000. An unknown low half gives rate 0, yet the call still succeeds.
    const TAudioMode atRows[] = {
        {0, 7, 8000, 1, 16},      {5, 0, 8000, 1, 16},      {105, 0, 8000, 1, 16},   {4, 0, 8000, 1, 0},
        {9, 0, 16000, 1, 16},     {13, 0, 32000, 1, 16},    {98, 0, 32000, 1, 16},
        {99, 0, 11025, 1, 16},    {99, 1, 11025, 2, 16},    {99, 2, 22050, 2, 16},   {99, 3, 32000, 1, 16},
        {99, 4, 32000, 2, 16},    {99, 5, 0, 0, 16},        {99, -1, 0, 0, 16},
        {102, 0, 16000, 1, 16},   {102, 0x21, 48000, 2, 16}, {102, 0x12, 44100, 1, 16}, {102, 0x13, 32000, 1, 16},
        {102, 0x24, 16000, 2, 16}, {102, 0x15, 8000, 1, 16}, {102, 0x16, 0, 1, 16},   {102, 0x3F, 0, 3, 16},
        {117, 0, 16000, 1, 16},   {117, 0x10, 64000, 1, 16}, {117, 0x25, 8000, 2, 16},
    };
    for (const TAudioMode &r : atRows) {
        // 99 is not an expected value, so an output left unset is noticed.
        uint32_t dwRate = 99, dwChannels = 99, dwBits = 99;
        EXPECT_TRUE(VxvAudiomodeToContext(r.nType, r.nMode, &dwRate, &dwChannels, &dwBits));
        EXPECT_EQ(dwRate, r.dwRate) << r.nType << " mode " << r.nMode;
        EXPECT_EQ(dwChannels, r.dwChannels) << r.nType << " mode " << r.nMode;
        EXPECT_EQ(dwBits, r.dwBits) << r.nType << " mode " << r.nMode;
    }
}

TEST(VxAudiomodeToContext, UnknownTypeIsLoggedAndLeavesZeros)
{
    COutputOrder tLog;
    RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    uint32_t dwRate = 99, dwChannels = 99, dwBits = 99;
    EXPECT_FALSE(VxvAudiomodeToContext(106, 0, &dwRate, &dwChannels, &dwBits));
    RdxUnConfigLog();
    EXPECT_EQ(dwRate + dwChannels + dwBits, 0u);
    bool bFound = false;
    for (const std::string &s : tLog.m_tLines) {
        // Matched letter for letter, spelling included: changing the log message breaks this test.
        bFound = bFound || s.find("[VxvAudiomodeToContext] unkonw audio type 106") != std::string::npos;
    }
    EXPECT_TRUE(bFound);
}
}  // namespace
