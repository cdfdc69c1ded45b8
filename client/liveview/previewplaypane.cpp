#include "previewplaypane.h"

#include "ulx/ulxlog.h"

CPreviewPlayPane::CPreviewPlayPane(QWidget *pParent) : QWidget(pParent) {}

void CPreviewPlayPane::PrintInfo()
{
    m_nPrintCalls++;
    UlxPrintf(TRUE, FALSE, "previewinfo: %d channels listed, no play windows\n", m_nListed.load());
}
