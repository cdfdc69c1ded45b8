/*
 * The preset list and the path-cruise list of the live view's right column:
 * one row per number, filled from the recorder for the selected window's
 * channel; a row's buttons, shown while the mouse rests on it, call, save or
 * delete a preset, or start or stop a cruise.
 */
#ifndef SCENARA_PRESETPANE_H
#define SCENARA_PRESETPANE_H

#include <QWidget>

#include "ptzpane.h"

class QLabel;
class QListWidget;
class QPushButton;

enum { PRESETPANE_CRUISE = 0, PRESETPANE_PRESET = 1, PRESET_ROW_NUM = 512, CRUISE_ROW_NUM = 32 };

class CPresetItem : public QWidget {
    Q_OBJECT
public:
    CPresetItem(int nType, int nNumber, TSelChnFn fnSelChn, QWidget *pParent = nullptr);

    void PtzControl(int nCmd);
    void SetName(const QString &strName);
    void ResetName();
    QString Name() const;
    void SetMark(bool bSet);
    bool IsMarked() const { return m_bSet; }

public slots:
    void OnSignalBtnsClickedMapped(int nCmd);

protected:
    void enterEvent(QEvent *pEvent) override;
    void leaveEvent(QEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;

private:
    int m_nType;
    int m_nNumber;
    bool m_bSet = false;
    QLabel *m_pLabel;
    QPushButton *m_apBtn[5];
    TSelChnFn m_fnSelChn;
};

class CPresetPane : public QWidget {
    Q_OBJECT
public:
    CPresetPane(int nType, TSelChnFn fnSelChn, QWidget *pParent = nullptr);

    void ClearList();
    CPresetItem *Item(int nRow) const;
    QListWidget *List() const { return m_listwidget; }

public slots:
    void OnUpdateUi();

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    // The read's result; rows are changed only on success.
    int FillPresets(int nChnId);
    int FillCruises(int nChnId);

    int m_nType;
    QListWidget *m_listwidget;
    bool m_bUpdatePending = false;
    TSelChnFn m_fnSelChn;
};

#endif
