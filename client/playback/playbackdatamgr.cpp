/*
 * Keeps the playback page's sync flag and answers small questions on the device's replay type, the
 * search mode and the log names of progress states.
 */
#include "playbackdatamgr.h"

#include "datamgr.h"

CPlaybackDataMgr::CPlaybackDataMgr(QObject *pParent) : QObject(pParent) {}

void CPlaybackDataMgr::SetSyncMode(bool bSyncMode)
{
    // The signal goes out even when the value is unchanged, as when the page resets with sync
    // already off.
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

const char *PlaybackQuietStateName(uint32_t eState)
{
    switch (eState) {
    case PLAYBACKSTATE_DISCON:
        return "PLAYBACKSTATE_DISCON";
    case PLAYBACKSTATE_NOTSTART:
        return "PLAYBACKSTATE_NOTSTART";
    case PLAYBACKSTATE_SINGLE:
        return "PLAYBACKSTATE_SINGLE";
    case PLAYBACKSTATE_START_PARTIAL_FAILED:
        return "PLAYBACKSTATE_START_PARTIAL_FAILED";
    case PLAYBACKSTATE_CHN_NO_STREAM:
        return "PLAYBACKSTATE_CHN_NO_STREAM";
    default:
        return nullptr;
    }
}
