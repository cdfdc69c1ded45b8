/*
 * The PTZ pad of the live view's right column: direction, focus, iris, zoom,
 * light and wiper buttons whose press starts an action on the selected
 * window's channel at the slider's speed and whose release stops it.
 */
#ifndef SCENARA_PTZPANE_H
#define SCENARA_PTZPANE_H

#include <functional>

#include <QWidget>

#include "netsdkptz.h"

class QSignalMapper;
class QSlider;

// The channel of the selected play window (below 1: none).
using TSelChnFn = std::function<int()>;

class CPtzPane : public QWidget {
    Q_OBJECT
public:
    explicit CPtzPane(TSelChnFn fnSelChn, QWidget *pParent = nullptr);

    // Turns the horizontal scan toggle off.
    void Reset();

public slots:
    void OnSignalPushedMapped(int nCmd);
    void OnSignalUnPushedMapped(int nCmd);

private:
    // The command's result (206 without the PTZ right); a failure is shown as a tip.
    int SendCmd(TNetPtzCmd tCmd, const char *szFunc);

    QSlider *m_sliderStep;
    QSignalMapper *m_pPushedMapper;
    QSignalMapper *m_pUnPushedMapper;
    TSelChnFn m_fnSelChn;
    bool m_bHorizonScan = false;
};

#endif
