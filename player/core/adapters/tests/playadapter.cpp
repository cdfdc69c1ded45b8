// A vendor play adapter for the tests: it notes the creation and deletion of
// its objects and the operations the engine hands it. Built without
// createDecoder for the variant that lacks it.
#include "../../api/tests/testproxy.h"
#include "fixturetally.h"

#define FIXTURE_API extern "C" __attribute__((visibility("default")))

namespace {
CFixtureTally g_tTally;

class CAdapterProxy : public CTestProxy {
public:
    int GetVersion() override
    {
        g_tTally.Note("GetVersion");
        return 0x2a;
    }
    int ConfigRenderState(int nItem, int) override
    {
        g_tTally.Note("ConfigRenderState", nItem);
        return 1;
    }
    int SetTSSampleRate(int, int) override
    {
        g_tTally.Note("SetTSSampleRate");
        return 1;
    }
    int SetPort(int nPort) override
    {
        g_tTally.Note("SetPort", nPort);
        return 0;
    }
    int SetDecodeDelay(int, int, int, int) override
    {
        g_tTally.Note("SetDecodeDelay");
        return 1;
    }
};
}  // namespace

#ifndef ADAPTER_WITHOUT_CREATE
FIXTURE_API void *createDecoder(void)
{
    g_tTally.Note("createDecoder");
    return static_cast<IDevProxy *>(new CAdapterProxy);
}
#endif

FIXTURE_API void deleteDecode(void *p)
{
    g_tTally.Note("deleteDecode");
    delete static_cast<IDevProxy *>(p);
}

FIXTURE_API int AdapterTestCount(const char *szName)
{
    return g_tTally.Count(szName);
}
