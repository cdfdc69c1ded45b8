#include "playbackdatamgr.h"

CPlaybackDataMgr::CPlaybackDataMgr(QObject *pParent) : QObject(pParent) {}

void CPlaybackDataMgr::SetSyncMode(bool bSyncMode)
{
    m_bSyncMode = bSyncMode;
    emit SignalSyncModeChange();
}
