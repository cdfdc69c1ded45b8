// The OSD hook library for the tests: notes each call with its window.
#include "fixturetally.h"
#include "rdxwindow.h"

// Tallies the OSD calls and their last arguments for HookTestCount and HookTestLast to read back;
// the calls themselves draw nothing and answer 0.
#define FIXTURE_API extern "C" __attribute__((visibility("default")))

namespace {
CFixtureTally g_tTally;
}  // namespace

FIXTURE_API int HAPI_SetOsdParam(int, RDX_HWND hWnd, void *, int nOn)
{
    g_tTally.Note("HAPI_SetOsdParam", static_cast<long>(hWnd));
    // The switch gets its own name, since the tally keeps one last value per name and the window
    // takes the other.
    g_tTally.Note("HAPI_SetOsdParam.on", nOn);
    return 0;
}

FIXTURE_API int HAPI_GetOsdParam(void *, void *, void *, void *, void *)
{
    g_tTally.Note("HAPI_GetOsdParam");
    return 0;
}

FIXTURE_API int HAPI_SetOsdParamEx(int, RDX_HWND hWnd, void *)
{
    g_tTally.Note("HAPI_SetOsdParamEx", static_cast<long>(hWnd));
    return 0;
}

FIXTURE_API int HookTestCount(const char *szName)
{
    return g_tTally.Count(szName);
}

FIXTURE_API long HookTestLast(const char *szName)
{
    return g_tTally.Last(szName);
}
