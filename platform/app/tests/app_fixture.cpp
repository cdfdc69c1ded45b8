/*
 * Plays the scripted instances and brings up and takes down the platform parts the tests run on.
 * An instance acts on the event first and records the message afterwards, so a test that sees the
 * record knows the state change or gate wait is over. Set-up clears the recorder because it is one
 * static object that outlives each test.
 */
#include "app_fixture.h"

#include <string.h>

namespace apptest {

CRecorder &Rec()
{
    static CRecorder s_tRec;
    return s_tRec;
}

std::string Str(const CMessage *pMsg)
{
    if (pMsg->content == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char *>(pMsg->content), pMsg->length);
}

void CTestIns::InstanceEntry(CMessage *pMsg)
{
    switch (pMsg->event) {
    case kEvBusy: NextState(1); break;
    case kEvIdle: NextState(0); break;
    case kEvBlock: Rec().WaitGate(); break;
    case kEvAck: {
        std::string s = "ack:" + Str(pMsg);
        SetSyncAck(s.data(), static_cast<u16>(s.size()));
        break;
    }
    default: break;
    }
    Rec().Add(TRecv{GetAppId(), GetInsId(), pMsg->event, pMsg->type, pMsg->srcid, pMsg->srcnode, Str(pMsg)});
    // Only content of exactly four bytes is taken as a target id. The send's result becomes a
    // second record, after the one for kEvSend itself.
    if (pMsg->event == kEvSend && pMsg->length == sizeof(u32)) {
        u32 dwDst = 0;
        memcpy(&dwDst, pMsg->content, sizeof(dwDst));
        int nRet = send(dwDst, kEvAck, "q", 1);
        Rec().Add(TRecv{GetAppId(), GetInsId(), static_cast<u16>(9000 + nRet), 0, 0, 0, std::string()});
    }
}

void CTestIns::DaemonInstanceEntry(CMessage *pMsg, CApp *)
{
    Rec().Add(TRecv{GetAppId(), GetInsId(), pMsg->event, pMsg->type, pMsg->srcid, pMsg->srcnode, Str(pMsg)});
}

void CUlxFixture::SetUp()
{
    Rec().Reset();
    ASSERT_TRUE(MemPoolInit(&g_tUlx.tMemPool, nullptr));
    ASSERT_TRUE(NodeTableAlloc(16, 64));
    ASSERT_TRUE(DispatchPoolInit(64));
}

void CUlxFixture::TearDown()
{
    for (std::unique_ptr<CApp> &p : m_vApps) {
        if (!StopApp(*p)) {
            (void)p.release();  // its task still runs: leave the object alone
        }
    }
    m_vApps.clear();
    Rec().Open();
    DispatchPoolQuit();
    DispatchPoolStopped(2000);
}

bool CUlxFixture::StopApp(CApp &tApp)
{
    if (tApp.Ended()) {
        return true;
    }
    // Posted with the limit off (FALSE), so messages already waiting cannot get the quit dropped.
    // The loop then polls for about 3 s (300 x 10 ms).
    UlxPostMsg(ULX_MAKEID(tApp.AppId(), 1), ULX_QUIT, nullptr, 0, 0, 0, 0, FALSE, ULX_MSGTYPE_POST);
    for (int i = 0; i < 300 && !tApp.Ended(); i++) {
        UlxOsSleep(10);
    }
    return tApp.Ended();
}

}  // namespace apptest
