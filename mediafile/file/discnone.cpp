// The player engine's copy of the library reads no encrypted discs: its file
// layer never takes a path for a disc path, and these answer that nothing is open.
#include "file/discreader.h"

BOOL DiscOpen(TDiscState *ptState, const char *szPath)
{
    (void)ptState;
    (void)szPath;
    return FALSE;
}

BOOL DiscSeek(TDiscState *ptState, u64 qwOffset)
{
    (void)ptState;
    (void)qwOffset;
    return FALSE;
}

s64 DiscRead(TDiscState *ptState, u32 dwSize, void *pOut)
{
    (void)ptState;
    (void)dwSize;
    (void)pOut;
    return -1;
}

void DiscClose(TDiscState *ptState)
{
    *ptState = TDiscState();
}
