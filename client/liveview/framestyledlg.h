/*
 * The toolbar's layout chooser: a pop-up row of layout buttons showing only
 * the layouts the recorder offers.
 */
#ifndef SCENARA_FRAMESTYLEDLG_H
#define SCENARA_FRAMESTYLEDLG_H

#include <QList>
#include <QWidget>

#include "framestyle.h"

class CPushButtonEx;

class CFrameStyleDlg : public QWidget {
    Q_OBJECT
public:
    explicit CFrameStyleDlg(QWidget *pParent = nullptr);

    // The buttons in their fixed order.
    const QList<CPushButtonEx *> &Buttons() const { return m_listBtn; }

signals:
    void SignalFrameStyleChange(EFrameStyle eFrameStyle);

public slots:
    void OnFrameStyleChange();
    void OnInitUi();

private:
    QList<CPushButtonEx *> m_listBtn;
};

// Whether a layout word of the recorder names the layout.
bool FrameStyleWordMatches(const QString &strWord, int eFrameStyle);

#endif
