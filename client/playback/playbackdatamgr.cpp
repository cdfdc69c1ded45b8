#include "playbackdatamgr.h"

CPlaybackDataMgr::CPlaybackDataMgr(QObject *pParent) : QObject(pParent) {}
