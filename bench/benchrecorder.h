// The demo recorder that a network benchmark measures against: one per
// process, started on first use with the SDK up and its screen log quiet, and a
// login to it as the demo's administrator.
#ifndef BENCH_BENCHRECORDER_H
#define BENCH_BENCHRECORDER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

namespace benchrec {

inline CRecSim *Recorder()
{
    static std::unique_ptr<CRecSim> s_pRec = [] {
        std::unique_ptr<CRecSim> p(new CRecSim());
        if (!p->Start()) {
            fprintf(stderr, "recorder: %s\n", p->LastError().c_str());
            return std::unique_ptr<CRecSim>();
        }
        NET_Init();
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->dwStdout = 0;
        return p;
    }();
    return s_pRec.get();
}

// A session handle, or 0.
inline u32 Login(CRecSim *pRec)
{
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(pRec->Port());
    strcpy(tInfo.szUserName, "admin");
    strcpy(tInfo.szPassword, "Demo@1234");
    tInfo.eLanguage = 4;
    u32 dwHandle = 0;
    return NET_LoginEx(tInfo, &dwHandle, nullptr) == NET_OK ? dwHandle : 0;
}

}  // namespace benchrec

#endif
