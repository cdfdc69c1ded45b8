// The playback page's state: how it searches recordings and what it shows.
#ifndef SCENARA_PLAYBACKDATAMGR_H
#define SCENARA_PLAYBACKDATAMGR_H

#include <QObject>

class CPlaybackDataMgr : public QObject {
    Q_OBJECT
public:
    explicit CPlaybackDataMgr(QObject *pParent = nullptr);

    int m_nSearchMode = 0;
    int m_nFilterType = 0;
};

#endif
