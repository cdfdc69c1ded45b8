/*
 * The live view's right column: the PTZ pad, the preset and cruise lists and
 * the image section, stacked as collapsible sections that follow the selected
 * play window. The last three are offered only while a recorder channel plays
 * there.
 */
#ifndef SCENARA_PREVIEWRIGHTPANE_H
#define SCENARA_PREVIEWRIGHTPANE_H

#include <QWidget>

class CCollapsePane;
class CIspPane;
class CPresetPane;
class CPtzPane;
class QPushButton;

class CPreviewRightPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewRightPane(QWidget *pParent = nullptr);

    void Reset();
    // The selected window's channel as the play pane last reported it.
    int SelChnId() const { return m_nSelChnId; }
    bool IsCruiseSup() const { return m_bCruiseSup; }

    CCollapsePane *Collapse() const { return m_pCollapse; }
    CPtzPane *PtzPane() const { return m_pPtzPane; }
    CPresetPane *PresetPane() const { return m_pPresetPane; }
    CPresetPane *CruisePane() const { return m_pCruisePane; }
    CIspPane *IspPane() const { return m_pIspPane; }

public slots:
    void OnLoginFinish();
    void OnBtnCollapseClicked();
    void OnSelPlayStateChange(int nChnId, bool bPlaying);
    void OnSelGridChange(int nChnId, int nGridId);

private:
    void ShowChnItems(bool bShow);
    void OnDelayedUpdate();

    CCollapsePane *m_pCollapse;
    CPtzPane *m_pPtzPane;
    CPresetPane *m_pPresetPane;
    CPresetPane *m_pCruisePane;
    CIspPane *m_pIspPane;
    QPushButton *m_btnCollapse;
    bool m_bCollapsed = false;
    bool m_bCruiseSup = true;
    int m_nSelChnId = 0;
};

#endif
