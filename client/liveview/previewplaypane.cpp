#include "previewplaypane.h"

#include "ulx/ulxlog.h"

CPreviewPlayPane::CPreviewPlayPane(QWidget *pParent) : QWidget(pParent) {}

void CPreviewPlayPane::PrintInfo()
{
    m_nPrintCalls++;
    UlxPrintf(TRUE, FALSE, "previewinfo: %d channels listed, no play windows\n", m_nListed.load());
}

// No window binds a channel until the grid comes.
int CPreviewPlayPane::GetChnBitstreamId(int nChnId)
{
    (void)nChnId;
    return 0;
}

bool CPreviewPlayPane::IsChnBindValid(int nChnId)
{
    (void)nChnId;
    return false;
}

bool CPreviewPlayPane::IsChnRecording(int nChnId)
{
    (void)nChnId;
    return false;
}

int CPreviewPlayPane::GetSelBitstreamId()
{
    return 0;
}
