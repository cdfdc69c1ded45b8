/* The node manager application (internal). */
#ifndef ULX_NODE_ULXNODEMAN_H
#define ULX_NODE_ULXNODEMAN_H

#include <atomic>

#include "app/ulxapp.h"

#define ULX_NODEMAN_REPORT_SECS 3600u
#define ULX_VERSION_TEXT "ULX.MSG_COMPRESS.64Bit.20160308"

class CNodeManInstance : public CInstance {
public:
    void InstanceEntry(CMessage *pMsg) override;
    void InstanceExit() override;
    /* Counted on the manager's task, read from other threads. */
    std::atomic<u32> m_dwReportCount{0}; /* seconds since the last report */
    std::atomic<u32> m_dwReports{0};
};

typedef zTemplate<CNodeManInstance, 1, CAppNoData, 0> CNodeManApp;

CNodeManApp &NodeManApp(void);
/* Writes the hourly report. */
void NodeManReport(void);
/* Switches of the report, both off: the shows, and the self-test. */
extern BOOL g_bNodeManReportShows;
extern BOOL g_bNodeManSelfTest;

#endif
