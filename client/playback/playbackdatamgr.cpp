#include "playbackdatamgr.h"

#include "datamgr.h"

CPlaybackDataMgr::CPlaybackDataMgr(QObject *pParent) : QObject(pParent) {}

void CPlaybackDataMgr::SetSyncMode(bool bSyncMode)
{
    m_bSyncMode = bSyncMode;
    emit SignalSyncModeChange();
}

bool PlaybackHasMp4Replay()
{
    return CDataMgr::GetInstance()->GetDevCap().bMp4Replay != 0;
}

bool PlaybackIsSegMode()
{
    return PBDATAMGR->m_nSearchMode == PBSEARCH_SEGMENT;
}
