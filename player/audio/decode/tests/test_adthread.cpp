// Thread mode: each port's decode thread takes the queued frames. A frame
// with new codec parameters waits for a decode that runs, then reopens the
// codec and drops what was queued; a full queue and a closed port keep
// what they hold. The scripted codec holds decodes until the test lets them go.
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "adfixture.h"

namespace {
// The state letter of a thread of this process ('S' while it sleeps on a lock).
char ThreadState(pid_t nTid)
{
    // The command name in a stat line stands in parentheses and may itself hold spaces or a ')',
    // so the search runs from the end. The state letter follows two characters after the last ')'.
    // A thread that has gone leaves the string empty and gives '?'.
    std::ifstream t("/proc/self/task/" + std::to_string(nTid) + "/stat");
    std::string s;
    std::getline(t, s);
    const size_t n = s.rfind(')');
    return n != std::string::npos && n + 2 < s.size() ? s[n + 2] : '?';
}

// True once the thread has slept in two looks 20 ms apart, within 10 s.
bool WaitAsleep(pid_t nTid)
{
    // A single 'S' could be a short sleep on the way to the lock, so only two in a row, 20 ms
    // apart, count as waiting.
    for (int i = 0; i < 500; i++) {
        if (ThreadState(nTid) == 'S') {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (ThreadState(nTid) == 'S') {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool WaitCount(TAdGot &t, size_t n)
{
    // Polls for up to 1000 x 10 ms, then looks once more, so a frame that arrives during the last
    // sleep still counts.
    for (int i = 0; i < 1000 && t.Count() < n; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return t.Count() >= n;
}
}  // namespace

class ADThread : public ADModule {
protected:
    void Hold(int b) { Call<void (*)(int)>("ScriptHold")(b); }
    void Release(int n) { Call<void (*)(int)>("ScriptRelease")(n); }
    // Waits up to 10 s for the n-th decode to begin. The tests rely on it to know that a frame has
    // left the queue and is held inside the codec.
    bool Entered(int n) { return Call<int (*)(int, int)>("ScriptWaitEntered")(n, 10000) == 1; }
};

TEST_F(ADThread, ANewParameterReopensAndDropsTheQueuedFrames)
{
    // Each row after the first differs from it in one value, so a failure points at the comparison
    // of that parameter.
    const TAdParamCase atCase[] = {
        {"same parameters", 114, 1, 8000, 16, false}, {"G.726 rate", 113, 1, 8000, 16, true},
        {"media type", 8, 1, 8000, 16, true},         {"channels", 114, 2, 8000, 16, true},
        {"sample rate", 114, 1, 16000, 16, true},     {"bit width", 114, 1, 8000, 32, true},
    };
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_THREAD));
    for (const TAdParamCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        Call<void (*)()>("ScriptReset")();
        Hold(1);
        TAdGot tGot;
        int nPort = -1;
        ASSERT_EQ(0, VXAD_Create(&nPort));
        ASSERT_EQ(0, VXAD_OpenAudio(nPort));
        ASSERT_EQ(0, VXAD_SetAudioCallBack(nPort, TAdGot::OnPcm, &tGot));
        TAdFrame a(100, 114, 1);
        ASSERT_EQ(0, VXAD_InputAudioData(nPort, &a.t));
        // Frame 1 must be inside the decode before 2 and 3 are fed; only then is it certain that
        // exactly those two are queued when frame 4 comes.
        ASSERT_TRUE(Entered(1));
        TAdFrame b(100, 114, 2);
        TAdFrame c(100, 114, 3);
        ASSERT_EQ(0, VXAD_InputAudioData(nPort, &b.t));
        ASSERT_EQ(0, VXAD_InputAudioData(nPort, &c.t));
        TAdFrame d(100, t.nMedia, 4);
        d.SetFormat(t.nChannels, t.nRate, t.nBits);
        if (!t.bReopen) {
            ASSERT_EQ(0, VXAD_InputAudioData(nPort, &d.t));
            Release(4);
            ASSERT_TRUE(WaitCount(tGot, 4));
            EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), tGot.FrameIds());
            // The 39 characters are the whole first line with its newline; the decode lines that
            // follow are not compared.
            EXPECT_EQ("open 1 type=16 bitrate=32000 extra=0,0\n", TakeCalls().substr(0, 39));
        } else {
            // The feeder publishes its thread id here for WaitAsleep. nResult needs no atomic, as
            // it is read only after the join.
            std::atomic<pid_t> nTid{0};
            int nResult = -1;
            std::thread tFeeder([&] {
                nTid = static_cast<pid_t>(gettid());
                nResult = VXAD_InputAudioData(nPort, &d.t);
            });
            while (nTid.load() == 0) {
                std::this_thread::yield();
            }
            // The feeder waits for the decode of frame 1 before it closes its codec.
            EXPECT_TRUE(WaitAsleep(nTid.load()));
            // One release ends the decode of frame 1, which lets the feeder close the codec,
            // reopen it and queue frame 4.
            Release(1);
            tFeeder.join();
            EXPECT_EQ(0, nResult);
            // More releases than frame 4 needs: had 2 and 3 survived the reopen, they would be
            // decoded too and show up within the 50 ms below.
            Release(10);
            ASSERT_TRUE(WaitCount(tGot, 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ((std::vector<int>{1, 4}), tGot.FrameIds());
            const std::string s = TakeCalls();
            // The three calls must be adjacent: the old codec is closed after its decode has
            // returned, and nothing is decoded between that and the new open.
            EXPECT_NE(std::string::npos, s.find("decode 1 len=100 first=7 index=0 channels=1\nclose 1\nopen 2 ")) << s;
            EXPECT_NE(std::string::npos, s.find("decode 2 len=100")) << s;
        }
        // Ends the hold first, so that the delete does not meet a thread stuck in a decode.
        Hold(0);
        ASSERT_EQ(0, VXAD_Delete(nPort));
    }
}

TEST_F(ADThread, TheTwentiethFrameWithNineteenQueuedIsLost)
{
    Hold(1);
    const int nPort = OpenPort(VXAD_MODE_THREAD);
    TAdFrame a(100, 8, 1);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &a.t));
    ASSERT_TRUE(Entered(1));
    // Frame 1 is already out of the queue, so 2 to 20 are 19 queued frames, which fill a ring of
    // 20 entries.
    for (uint32_t i = 2; i <= 20; i++) {
        TAdFrame f(100, 8, i);
        ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t)) << i;
    }
    TAdFrame g(100, 8, 21);
    EXPECT_EQ(VXAD_ERR_FULL, VXAD_InputAudioData(nPort, &g.t));
    EXPECT_EQ(1, LogLines("[0]Aud Dec Buf is full.FrameId:21,FrameLen:100,EncType:8,BufSize:20"));
    // The logged length counts down, from 19 at frame 2 to 1 at frame 20.
    EXPECT_EQ(1, LogLines("[0]Aud Dec Input a frame.buf len:19,FrameId:2,"));
    EXPECT_EQ(1, LogLines("[0]Aud Dec Input a frame.buf len:1,FrameId:20,"));
    const TVDDecStatis s = Statis(nPort);
    // The refused frame counts as received too: 20 accepted and 1 lost make 21.
    EXPECT_EQ(21u, s.dwAudioRecvFrame);
    EXPECT_EQ(1u, s.dwAudioFullLose);
    EXPECT_EQ(1u, s.dwAudioLoseFrame);
    EXPECT_EQ(0u, s.dwAudioSizeLose);
    Release(100);
    ASSERT_TRUE(WaitCount(m_tGot, 20));
    std::vector<int> anIds;
    for (int i = 1; i <= 20; i++) {
        anIds.push_back(i);
    }
    EXPECT_EQ(anIds, m_tGot.FrameIds());
}

TEST_F(ADThread, AClosedPortKeepsItsQueueForTheNextOpen)
{
    Hold(1);
    const int nPort = OpenPort(VXAD_MODE_THREAD);
    TAdFrame a(100, 8, 1);
    TAdFrame b(100, 8, 2);
    TAdFrame c(100, 8, 3);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &a.t));
    ASSERT_TRUE(Entered(1));
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &b.t));
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &c.t));
    // The close returns while frame 1 is still held in its decode; it does not wait for it.
    ASSERT_EQ(0, VXAD_CloseAudio(nPort));
    EXPECT_EQ(VXAD_ERR_NOT_OPEN, VXAD_InputAudioData(nPort, &c.t));
    Hold(0);
    ASSERT_TRUE(WaitCount(m_tGot, 1));
    // Time for a wrong decode to show: frames 2 and 3 must stay queued while the port is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ((std::vector<int>{1}), m_tGot.FrameIds());
    ASSERT_EQ(0, VXAD_OpenAudio(nPort));
    // No new input is needed: the reopened port goes on with the two frames it kept.
    ASSERT_TRUE(WaitCount(m_tGot, 3));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), m_tGot.FrameIds());
}

TEST_F(ADThread, APortWhoseThreadCannotStartIsGivenBack)
{
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_THREAD));
    // Stands in for the platform's thread creation and fails each time; the null set further down
    // ends the replacement.
    ADSetThreadCreate([](ULX_TASK_ENTRY, void *, u32, u32 *) -> ULX_TASK_HANDLE { return nullptr; });
    int nPort = -1;
    EXPECT_EQ(VXAD_ERR_THREAD, VXAD_Create(&nPort));
    EXPECT_EQ(-1, nPort);
    ADSetThreadCreate(nullptr);
    ASSERT_EQ(0, VXAD_Create(&nPort));
    // Getting port 0 shows that the failed create did not keep its slot.
    EXPECT_EQ(0, nPort);
}
