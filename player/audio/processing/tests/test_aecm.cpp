// The echo canceller's interface: the failure codes, the buffering around
// the blocks, the near-silence reset and the delay compensation.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "audio/processing/aecm.h"

namespace {
// Tests the echo canceller through its interface, with test hooks that limit the arena, plant a
// delay estimate and read counters. An Aecm object holds one open instance: Play hands in a
// reference frame, then Process hands in a capture frame and returns the output. View reads buffer
// levels and adaptation state between the two, so a test can tell which call changed them.
// OpenWith serves the cases that need only the code from the open. Signals come from seeded noise,
// so a failing run can be repeated.
const int kRate = AECM_RATE_KHZ;

// An open instance with the given frame lengths and switches.
class Aecm {
public:
    // The open code is kept in m_nOpen, since a constructor returns nothing; a test checks it
    // before it uses the instance.
    explicit Aecm(int16_t sCaptureMs = 20, int16_t sReferenceMs = 20)
    {
        TAecmParam tParam = {sCaptureMs, sReferenceMs, kRate, &m_tStatus};
        m_nOpen = AecmOpen(&m_pt, &tParam, &m_nMem);
    }
    ~Aecm()
    {
        if (m_pt != nullptr) {
            EXPECT_EQ(0, AecmClose(m_pt));
        }
    }
    // The destructor closes m_pt, so a copy would close the same instance a second time.
    Aecm(const Aecm &) = delete;
    Aecm &operator=(const Aecm &) = delete;

    // Returns the code unchecked, since some tests want a refusal. Both lengths are 0, which
    // AecmOpen refuses; tests that expect 0 here rely on this call not checking them.
    int SetStatus(const TAecmStatus &t)
    {
        m_tStatus = t;
        TAecmParam tParam = {0, 0, kRate, &m_tStatus};
        return AecmSetStatus(m_pt, &tParam);
    }
    TAecmStatus Status()
    {
        TAecmStatus t = {};
        TAecmParam tParam = {0, 0, 0, &t};
        EXPECT_EQ(0, AecmGetStatus(m_pt, &tParam));
        return t;
    }
    // nOverflow goes in as 0, so an AECM_OVERFLOW handed back in *pnOverflow can only come from
    // this call.
    int Play(const std::vector<int16_t> &as, int32_t nPreDelay = 0, int32_t *pnOverflow = nullptr)
    {
        TAecmPlaySig t = {as.data(), 0, nPreDelay, 0, 0};
        const int n = AecmPlaySigSet(m_pt, &t);
        if (pnOverflow != nullptr) {
            *pnOverflow = t.nOverflow;
        }
        return n;
    }
    std::vector<int16_t> Process(const std::vector<int16_t> &asIn)
    {
        // 0x7777 is 30583, far outside the 3000 that Noise reaches by default, so samples left
        // unwritten fail the checks for zeros or for delayed input.
        std::vector<int16_t> asOut(asIn.size(), 0x7777);
        TAecmFrame t = {asIn.data(), 0, asOut.data()};
        EXPECT_EQ(0, AecmProcess(m_pt, &t));
        return asOut;
    }
    TAecmTestView View() const
    {
        TAecmTestView t = {};
        AecmTestInspect(m_pt, &t);
        return t;
    }

    TAecm *m_pt = nullptr;
    int m_nOpen = -1;
    int m_nMem = 0;
    TAecmStatus m_tStatus = {};
};

// The same seed gives the same samples again. Values run from -nAmp to nAmp, both included, so
// nAmp must not exceed 32767 or the cast would change them.
std::vector<int16_t> Noise(size_t n, unsigned nSeed, int nAmp = 3000)
{
    std::mt19937 gen(nSeed);
    std::uniform_int_distribution<int> dist(-nAmp, nAmp);
    std::vector<int16_t> as(n);
    for (int16_t &s : as) {
        s = static_cast<int16_t>(dist(gen));
    }
    return as;
}

// Five switches at 0, the reserved field, then mode 0 and level 1, which are also the defaults of
// a new instance.
const TAecmStatus kAllOff = {0, 0, 0, 0, 0, 0, 0, 1};

// Opens and closes again; the arena size is set for this open only (0: the
// usual one).
int OpenWith(int16_t sCaptureMs, int16_t sReferenceMs, int32_t nRate, int32_t nArena = 0)
{
    AecmTestSetArenaSize(nArena);
    TAecmStatus tStatus = {};
    TAecmParam tParam = {sCaptureMs, sReferenceMs, nRate, &tStatus};
    TAecm *pt = nullptr;
    int nMem = 0;
    const int nRet = AecmOpen(&pt, &tParam, &nMem);
    // Set back before the result is looked at, so that a failed open cannot leave its arena size
    // to later opens.
    AecmTestSetArenaSize(0);
    if (nRet == 0) {
        EXPECT_EQ(0, AecmClose(pt));
    }
    return nRet;
}

// Cases pass AecmTestArenaNeed(k) plus 63, which has to get past the first k allocations and fail
// at the next one with that allocation's own code. With k = 5 and nothing added, the open has to
// succeed.
int OpenWithArena(int32_t nArena)
{
    return OpenWith(20, 20, kRate, nArena);
}
}  // namespace

TEST(AecmApi, FailuresGiveTheirCodes)
{
    TAecmStatus tStatus = {};
    TAecmParam tParam = {20, 20, kRate, &tStatus};
    TAecmParam tNoStatus = {20, 20, kRate, nullptr};
    int nMem = 0;
    TAecm *ptOut = nullptr;
    char ach[256];
    uint32_t dwLen = 0;
    const std::vector<int16_t> asFrame(320, 0);
    std::vector<int16_t> asOut(320);
    // Gives a case a fresh instance, so nothing an earlier case set or played can reach it; the
    // destructor closes it on return.
    auto WithOpen = [&](const std::function<int(Aecm &)> &f) {
        Aecm a;
        EXPECT_EQ(0, a.m_nOpen);
        return f(a);
    };
    // The values are five switches, a reserved field, the mode and the level. A bad switch gives
    // AECM_ERR_SWITCH plus its position counted from 0, so a 2 in the third place gives
    // AECM_ERR_SWITCH + 2.
    auto BadStatus = [&](const TAecmStatus &t) { return WithOpen([&](Aecm &a) { return a.SetStatus(t); }); };
    // The calls are only stored while the table is built; the loop at the end makes them in order.
    // Where two arguments are wrong, as with 65 ms at rate 8, the expected code shows which check
    // comes first.
    struct {
        const char *szCase;
        std::function<int()> fCall;
        int nCode;
    } const atCases[] = {
        {"64 ms opens", [&] { return OpenWith(64, 64, kRate); }, 0},
        {"1 ms opens", [&] { return OpenWith(1, 1, kRate); }, 0},
        {"capture 65 ms", [&] { return OpenWith(65, 20, kRate); }, AECM_ERR_FRAME},
        {"capture 0 ms", [&] { return OpenWith(0, 20, kRate); }, AECM_ERR_FRAME},
        {"capture -1 ms", [&] { return OpenWith(-1, 20, kRate); }, AECM_ERR_FRAME},
        {"reference 65 ms", [&] { return OpenWith(20, 65, kRate); }, AECM_ERR_FRAME},
        {"reference 0 ms", [&] { return OpenWith(20, 0, kRate); }, AECM_ERR_FRAME},
        {"reference -1 ms", [&] { return OpenWith(20, -1, kRate); }, AECM_ERR_FRAME},
        {"rate 8 before lengths", [&] { return OpenWith(65, 20, 8); }, AECM_ERR_RATE},
        {"open null handle", [&] { return AecmOpen(nullptr, &tParam, &nMem); }, AECM_ERR_OPEN_ARG},
        {"open null record", [&] { return AecmOpen(&ptOut, nullptr, &nMem); }, AECM_ERR_OPEN_ARG},
        {"open null memory", [&] { return AecmOpen(&ptOut, &tParam, nullptr); }, AECM_ERR_OPEN_ARG},
        {"get status null instance", [&] { return AecmGetStatus(nullptr, &tParam); }, AECM_ERR_GET_STATUS_ARG},
        {"get status null record",
         [&] { return WithOpen([&](Aecm &a) { return AecmGetStatus(a.m_pt, nullptr); }); }, AECM_ERR_GET_STATUS_ARG},
        {"get status null status",
         [&] { return WithOpen([&](Aecm &a) { return AecmGetStatus(a.m_pt, &tNoStatus); }); },
         AECM_ERR_GET_STATUS_ARG},
        {"version rate 8", [&] { return AecmGetVersion(ach, 128, &dwLen, 8); }, AECM_ERR_VERSION_RATE},
        {"version 127 bytes", [&] { return AecmGetVersion(ach, 127, &dwLen, kRate); }, AECM_ERR_VERSION_BUFFER},
        {"version null buffer", [&] { return AecmGetVersion(nullptr, 128, &dwLen, kRate); }, AECM_ERR_VERSION_BUFFER},
        {"version null length", [&] { return AecmGetVersion(ach, 128, nullptr, kRate); }, AECM_ERR_VERSION_BUFFER},
        {"set status null instance", [&] { return AecmSetStatus(nullptr, &tParam); }, AECM_ERR_SET_STATUS_ARG},
        {"set status null record",
         [&] { return WithOpen([&](Aecm &a) { return AecmSetStatus(a.m_pt, nullptr); }); }, AECM_ERR_SET_STATUS_ARG},
        {"set status null status",
         [&] { return WithOpen([&](Aecm &a) { return AecmSetStatus(a.m_pt, &tNoStatus); }); },
         AECM_ERR_SET_STATUS_ARG},
        {"echo switch 2", [&] { return BadStatus({2, 0, 0, 0, 0, 0, 0, 0}); }, AECM_ERR_SWITCH},
        {"noise switch -1", [&] { return BadStatus({0, -1, 0, 0, 0, 0, 0, 0}); }, AECM_ERR_SWITCH + 1},
        {"gain switch 2", [&] { return BadStatus({0, 0, 2, 0, 0, 0, 0, 0}); }, AECM_ERR_SWITCH + 2},
        {"equaliser switch 2", [&] { return BadStatus({0, 0, 0, 2, 0, 0, 0, 0}); }, AECM_ERR_SWITCH + 3},
        {"delay switch 2", [&] { return BadStatus({0, 0, 0, 0, 2, 0, 0, 0}); }, AECM_ERR_SWITCH + 4},
        {"reserved field not read", [&] { return BadStatus({0, 0, 0, 0, 0, 9, 0, 0}); }, 0},
        {"mode 4", [&] { return BadStatus({0, 0, 0, 0, 0, 0, 4, 0}); }, AECM_ERR_NS_MODE},
        {"level 4", [&] { return BadStatus({0, 0, 0, 0, 0, 0, 3, 4}); }, AECM_ERR_LEVEL},
        {"play null instance",
         [&] {
             TAecmPlaySig t = {asFrame.data(), 0, 0, 0, 0};
             return AecmPlaySigSet(nullptr, &t);
         },
         AECM_ERR_PLAY_ARG},
        {"play null record", [&] { return WithOpen([&](Aecm &a) { return AecmPlaySigSet(a.m_pt, nullptr); }); },
         AECM_ERR_PLAY_ARG},
        {"play null samples",
         [&] {
             return WithOpen([&](Aecm &a) {
                 TAecmPlaySig t = {nullptr, 0, 0, 0, 0};
                 return AecmPlaySigSet(a.m_pt, &t);
             });
         },
         AECM_ERR_PLAY_ARG},
        {"pre-delay of 10000 minus one frame",
         [&] { return WithOpen([&](Aecm &a) { return a.Play(asFrame, 10000 - 320); }); }, 0},
        {"pre-delay one above",
         [&] { return WithOpen([&](Aecm &a) { return a.Play(asFrame, 10000 - 320 + 1); }); }, AECM_ERR_PRE_DELAY},
        {"pre-delay counts added",
         [&] {
             // Either part alone would be accepted; 5000 + 4681 is 9681, one above the 9680 that a
             // 320-sample frame leaves of 10000.
             return WithOpen([&](Aecm &a) {
                 TAecmPlaySig t = {asFrame.data(), 0, 5000, 5000 - 320 + 1, 0};
                 return AecmPlaySigSet(a.m_pt, &t);
             });
         },
         AECM_ERR_PRE_DELAY},
        {"pre-delay only on the first call",
         [&] {
             // 20000 is far over the limit, but the second call is accepted because only the first
             // has its pre-delay checked.
             return WithOpen([&](Aecm &a) {
                 EXPECT_EQ(0, a.Play(asFrame));
                 return a.Play(asFrame, 20000);
             });
         },
         0},
        {"process null instance",
         [&] {
             TAecmFrame t = {asFrame.data(), 0, asOut.data()};
             return AecmProcess(nullptr, &t);
         },
         AECM_ERR_PROCESS_ARG},
        {"process null record", [&] { return WithOpen([&](Aecm &a) { return AecmProcess(a.m_pt, nullptr); }); },
         AECM_ERR_PROCESS_ARG},
        {"process null input",
         [&] {
             return WithOpen([&](Aecm &a) {
                 TAecmFrame t = {nullptr, 0, asOut.data()};
                 return AecmProcess(a.m_pt, &t);
             });
         },
         AECM_ERR_PROCESS_ARG},
        {"process null output",
         [&] {
             return WithOpen([&](Aecm &a) {
                 TAecmFrame t = {asFrame.data(), 0, nullptr};
                 return AecmProcess(a.m_pt, &t);
             });
         },
         AECM_ERR_PROCESS_ARG},
        {"close null", [&] { return AecmClose(nullptr); }, AECM_ERR_CLOSE_ARG},
        {"arena not created", [&] { return OpenWithArena(-1); }, AECM_ERR_ARENA},
        {"no room for the instance", [&] { return OpenWithArena(AecmTestArenaNeed(0) + 63); }, AECM_ERR_ALLOC_INSTANCE},
        {"no room for the far buffer", [&] { return OpenWithArena(AecmTestArenaNeed(1) + 63); }, AECM_ERR_ALLOC_FAR},
        {"no room for the near buffer", [&] { return OpenWithArena(AecmTestArenaNeed(2) + 63); }, AECM_ERR_ALLOC_NEAR},
        {"no room for the output buffer", [&] { return OpenWithArena(AecmTestArenaNeed(3) + 63); }, AECM_ERR_ALLOC_OUT},
        {"no room for the core", [&] { return OpenWithArena(AecmTestArenaNeed(4) + 63); }, AECM_ERR_ALLOC_CORE},
        {"exactly enough room", [&] { return OpenWithArena(AecmTestArenaNeed(5)); }, 0},
        {"the usual arena holds it all", [&] { return AecmTestArenaNeed(5) <= AECM_ARENA_SIZE ? 0 : -1; }, 0},
    };
    for (const auto &c : atCases) {
        EXPECT_EQ(c.nCode, c.fCall()) << c.szCase;
    }
}

TEST(AecmApi, VersionTextAndItsLength)
{
    char ach[128];
    // Without this, a zero already in the array could end the text by chance; now AecmGetVersion
    // has to write the terminator.
    memset(ach, 'x', sizeof(ach));
    uint32_t dwLen = 0;
    ASSERT_EQ(0, AecmGetVersion(ach, sizeof(ach), &dwLen, kRate));
    // regex_match takes the whole text, so the final newline is required and nothing may follow
    // it. The day may start with a space, as __DATE__ writes days below 10.
    EXPECT_TRUE(std::regex_match(std::string(ach),
                                 std::regex("AEC Version: audio\\.aec16k_v200\\.001, Compile time: "
                                            "[A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\\.\n")))
        << ach;
    EXPECT_EQ(strlen(ach), dwLen);
}

TEST(AecmApi, DefaultsAndSetStatusStopsAtTheFirstBadField)
{
    Aecm a(30, 20);
    ASSERT_EQ(0, a.m_nOpen);
    TAecmStatus t = {};
    TAecmParam tParam = {0, 0, 0, &t};
    ASSERT_EQ(0, AecmGetStatus(a.m_pt, &tParam));
    EXPECT_EQ(30, tParam.sCaptureMs);
    EXPECT_EQ(20, tParam.sReferenceMs);
    EXPECT_EQ(kRate, tParam.nRateKhz);
    const TAecmStatus tDefaults = {1, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, memcmp(&tDefaults, &t, sizeof(t)));

    // Mode 4 is refused, but fields are stored one by one as they pass, so the five switches
    // before it have already changed. The mode stays 0, and the level stays 1 although the 3 asked
    // for is valid, because the call ends at the mode.
    EXPECT_EQ(AECM_ERR_NS_MODE, a.SetStatus({0, 0, 1, 1, 1, 0, 4, 3}));
    const TAecmStatus tKept = {0, 0, 1, 1, 1, 0, 0, 1};
    t = a.Status();
    EXPECT_EQ(0, memcmp(&tKept, &t, sizeof(t)));
    EXPECT_EQ(0, a.SetStatus({1, 0, 0, 1, 0, 0, 2, 3}));
    const TAecmStatus tAll = {1, 0, 0, 1, 0, 0, 2, 3};
    t = a.Status();
    EXPECT_EQ(0, memcmp(&tAll, &t, sizeof(t)));
}

TEST(AecmFrames, WithoutReferenceTheCaptureFramePassesOnceMoreThanABlockWaits)
{
    // Near samples pass once more than one block of 160 is waiting. A 20 ms frame has 320 and
    // passes at once. At 10 ms the first call has just 160, so the second is the first to pass; at
    // 5 ms the calls reach 80, 160 and 240, so the third is.
    struct {
        int16_t sMs;
        int nZeroCalls; // calls whose output is zeros before near samples pass
    } const atCases[] = {{20, 0}, {10, 1}, {5, 2}};
    for (const auto &c : atCases) {
        Aecm a(c.sMs, c.sMs);
        ASSERT_EQ(0, a.m_nOpen);
        const size_t nF = static_cast<size_t>(c.sMs * kRate);
        std::vector<int16_t> asIn, asOut;
        for (int i = 0; i < 8; ++i) {
            const std::vector<int16_t> as = Noise(nF, 1 + i);
            const std::vector<int16_t> asGot = a.Process(as);
            asIn.insert(asIn.end(), as.begin(), as.end());
            asOut.insert(asOut.end(), asGot.begin(), asGot.end());
            EXPECT_EQ(0, a.View().nOutUnread) << "no block is processed without reference";
        }
        const size_t nLead = c.nZeroCalls * nF;
        for (size_t n = 0; n < nLead; ++n) {
            ASSERT_EQ(0, asOut[n]) << c.sMs << " ms, sample " << n;
        }
        // The comparison ends with the output, so the last nLead input samples, which have not
        // come out yet, are not compared.
        EXPECT_TRUE(std::equal(asOut.begin() + static_cast<long>(nLead), asOut.end(), asIn.begin()))
            << c.sMs << " ms: the output is the unprocessed capture, " << c.nZeroCalls << " frames late";
    }
}

TEST(AecmFrames, AllStagesOffGiveTheInputDelayedByWholeBlocks)
{
    // The pair 20 and 30 ms brings 480 reference samples for every 320 captured, so the near end
    // has to stay intact while the reference runs ahead.
    struct {
        int16_t sCaptureMs, sReferenceMs;
    } const atCases[] = {{10, 10}, {20, 20}, {40, 40}, {20, 30}, {30, 30}};
    for (const auto &c : atCases) {
        Aecm a(c.sCaptureMs, c.sReferenceMs);
        ASSERT_EQ(0, a.m_nOpen);
        ASSERT_EQ(0, a.SetStatus(kAllOff));
        const size_t nF = static_cast<size_t>(c.sCaptureMs * kRate);
        const std::vector<int16_t> asFar(static_cast<size_t>(c.sReferenceMs * kRate), 1000);
        std::vector<int16_t> asIn, asOut;
        // Long enough for every buffer to be compacted several times.
        for (int i = 0; i < 120; ++i) {
            ASSERT_EQ(0, a.Play(asFar));
            const std::vector<int16_t> as = Noise(nF, 100 + i);
            const std::vector<int16_t> asGot = a.Process(as);
            asIn.insert(asIn.end(), as.begin(), as.end());
            asOut.insert(asOut.end(), asGot.begin(), asGot.end());
        }
        bool bFound = false;
        // Tries lags of 0 to 640 samples and stops at the first that fits. The exact lag is left
        // open, but one that is not a whole number of blocks fails, as does a single changed
        // sample in the compared part.
        for (size_t nLag = 0; nLag <= 4 * 160 && !bFound; nLag += 160) {
            bFound = std::equal(asOut.begin() + static_cast<long>(nLag), asOut.end(), asIn.begin());
        }
        EXPECT_TRUE(bFound) << c.sCaptureMs << "/" << c.sReferenceMs << " ms";
    }
}

TEST(AecmFrames, SilenceTurningToSignalResetsTheComfortNoiseOnce)
{
    Aecm a(40, 40);
    ASSERT_EQ(0, a.m_nOpen);
    const size_t nF = 640;
    const std::vector<int16_t> asSilence(nF, 0);
    // A failed ASSERT_EQ leaves only this lambda, so the test would go on without the Process of
    // that cycle.
    auto Cycle = [&](const std::vector<int16_t> &asNear) {
        ASSERT_EQ(0, a.Play(Noise(nF, 7)));
        a.Process(asNear);
    };
    Cycle(Noise(nF, 1));
    Cycle(asSilence);
    EXPECT_EQ(0, a.View().nNoiseResets);
    // Two silent blocks, then signal from the third on: one reset, and all
    // four blocks are processed in the call.
    std::vector<int16_t> asTurn(nF, 0);
    const std::vector<int16_t> asNoise = Noise(nF / 2, 2);
    std::copy(asNoise.begin(), asNoise.end(), asTurn.begin() + nF / 2);
    Cycle(asTurn);
    TAecmTestView t = a.View();
    EXPECT_EQ(1, t.nNoiseResets);
    EXPECT_EQ(0, t.nNearUnread);
    Cycle(Noise(nF, 3));
    EXPECT_EQ(1, a.View().nNoiseResets);
    // A block whose only nonzero sample is its first still counts as silent.
    std::vector<int16_t> asFirst(nF, 0);
    for (size_t n = 0; n < nF; n += 160) {
        asFirst[n] = 5000;
    }
    Cycle(asFirst);
    // Only if the cycle before was taken as silent is this noise a new turn to signal; otherwise
    // the count would stay at 1.
    Cycle(Noise(nF, 4));
    EXPECT_EQ(2, a.View().nNoiseResets);
}

TEST(AecmFrames, FasterReferenceDropsTheOldestFrameAndSetsTheIndicator)
{
    Aecm a(20, 20);
    ASSERT_EQ(0, a.m_nOpen);
    const std::vector<int16_t> asFar = Noise(320, 5);
    int nFirstDrop = -1;
    for (int i = 0; i < 60 && nFirstDrop < 0; ++i) {
        // Two reference frames for one capture frame. When cycle 30 starts, 30 x 320 = 9600
        // samples are unread, so its first frame is still under the 9680 limit; the second finds
        // 9920 and causes the drop. In cycle 29 the two frames find 9280 and 9600.
        for (int k = 0; k < 2; ++k) {
            int32_t nOverflow = 0;
            ASSERT_EQ(0, a.Play(asFar, 0, &nOverflow));
            if (nOverflow == AECM_OVERFLOW) {
                nFirstDrop = i;
            } else {
                ASSERT_EQ(0, nOverflow);
            }
            ASSERT_LE(a.View().nFarUnread, AECM_BUF_SAMPLES);
        }
        a.Process(Noise(320, 6 + i));
    }
    // Each cycle leaves 320 more samples; the drop comes once more than
    // 10000 minus a frame are unread when a frame arrives.
    EXPECT_EQ(30, nFirstDrop);
    EXPECT_LE(a.View().nFarUnread, AECM_BUF_SAMPLES);
}

TEST(AecmFrames, DelayCompensationInsertsZerosOnConfirmedEstimates)
{
    Aecm a(20, 20);
    ASSERT_EQ(0, a.m_nOpen);
    ASSERT_EQ(0, a.SetStatus({1, 0, 0, 0, 1, 0, 0, 1}));
    // An echo of the far end lets the core's adaptation count up first.
    auto Echo = [&](unsigned nSeed) {
        std::vector<int16_t> as = Noise(320, nSeed);
        ASSERT_EQ(0, a.Play(as));
        // Halved only after Play, so the reference has full level and the capture is its echo at
        // half level.
        for (int16_t &s : as) {
            s = static_cast<int16_t>(s / 2);
        }
        a.Process(as);
    };
    for (unsigned i = 0; i < 40; ++i) {
        Echo(50 + i);
    }
    // With a count still at 0, the check below that an insertion resets it would prove nothing.
    ASSERT_GT(a.View().sAdaptCount, 0);
    // The rows build on one another and must stay in this order. The zeros follow from the new
    // estimate alone, without taking off what went in before: 15 x 128 - 640 = 1280, although 640
    // were inserted for the 10. The 12 and the 13 are each 2 away from the applied value and
    // insert nothing, while 15 is 5 away from 10.
    struct {
        int16_t sEstimate;
        int32_t nZeros;
        int16_t sConfirm, sApplied;
        bool bAdaptReset;
    } const atSteps[] = {
        {8, 0, 0, 0, false},      // small estimates change nothing
        {10, 0, 1, 0, false},     // first sighting: only clears
        {10, 640, 1, 10, true},   // confirmed: 10 x 128 - 640
        {12, 0, 1, 10, false},    // within 4 of the applied delay
        {15, 1280, 1, 15, true},  // far enough off
        {13, 0, 1, 15, false},
    };
    for (const auto &s : atSteps) {
        TAecmTestView tBefore = a.View();
        // The estimate has to be in place before Play, the call that acts on it.
        AecmTestSetDelayEstimate(a.m_pt, s.sEstimate);
        ASSERT_EQ(0, a.Play(Noise(320, 9)));
        const TAecmTestView t = a.View();
        EXPECT_EQ(tBefore.nFarUnread + 320 + s.nZeros, t.nFarUnread) << "estimate " << s.sEstimate;
        EXPECT_EQ(s.sConfirm, t.sConfirm) << "estimate " << s.sEstimate;
        EXPECT_EQ(s.sApplied, t.sApplied) << "estimate " << s.sEstimate;
        if (s.bAdaptReset) {
            EXPECT_EQ(0, t.sAdaptCount) << "estimate " << s.sEstimate;
        }
        // Restart and the cleared history are expected for each estimate above 8, also where no
        // zeros go in: the first 10, the 12 and the 13.
        if (s.sEstimate > 8) {
            EXPECT_EQ(1, t.sRestart);
            for (int16_t sHist : t.asHistory) {
                EXPECT_EQ(0, sHist);
            }
        }
        a.Process(Noise(320, 200 + s.sEstimate, 1500));
        // With 0 planted, the Play inside Echo does not act on this row's estimate again. The
        // sighting of the first 10 has to outlast that call, or the second 10 would not insert.
        AecmTestSetDelayEstimate(a.m_pt, 0);
        Echo(300 + s.sEstimate);
    }
}
