/*
 * One channel row of the live view's channel list and group lists: its state
 * picture, "D<id> <alias>", and the button that picks the stream it plays.
 * A row is dragged onto a play window to play the channel there.
 */
#ifndef SCENARA_CHNLISTITEM_H
#define SCENARA_CHNLISTITEM_H

#include <QString>
#include <QWidget>

class QLabel;
class CPushButtonEx;

// The pictures that show a channel's state: a base and the overlays at the
// bottom right and bottom left (empty: none).
struct TChnStatePicture {
    QString strBase;
    QString strRight;
    QString strLeft;
};

class CChnListItem : public QWidget {
    Q_OBJECT
public:
    explicit CChnListItem(QWidget *pParent = nullptr);

    static TChnStatePicture ChooseStatePicture(bool bOnline, bool bAlarm, bool bRecorded, bool bShown);

    void SetChnId(int nChnId);
    void UpdateUi();
    // The stream to start; a stream the channel lacks falls back to 1.
    int GetBitstreamId();
    // Frees the row: channel 0, nothing shown.
    void Clear();

    int GetChnId() const { return m_nChnId; }
    QLabel *StateLabel() const { return m_labelState; }
    QLabel *NameLabel() const { return m_labelName; }
    // The row's whole text ("D1 Entrance"), also where the label elides it.
    QString FullText() const { return m_strFullText; }
    CPushButtonEx *BitstreamButton() const { return m_btnBitstream; }
    // Draws the state picture as UpdateUi does.
    void ShowState(bool bOnline, bool bAlarm, bool bRecorded, bool bShown);

signals:
    void SignalChnBitstreamChange(int nChnId, int nBitstreamId);

public slots:
    void OnBitstreamClick();
    void OnMainBitstreamClick();
    void OnSecondBitstreamClick();
    void OnThirdBitstreamClick();
    void OnSelPlayStateChange(int nChnId, bool bPlaying);
    void OnBindStateChange();

protected:
    void resizeEvent(QResizeEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;

private:
    void ShowBitstreamMenu();
    void ChooseBitstream(int nBitstreamId);
    // The glyph of stream 1, 2 or 3; false for other ids.
    bool ShowBitstreamGlyph(int nBitstreamId);
    bool IsOnline();

    QLabel *m_labelState;
    QLabel *m_labelName;
    CPushButtonEx *m_btnBitstream;
    int m_nChnId = 0;
    QString m_strFullText;
    int m_nBitstreamId = 0;
    bool m_bPressed = false;
    bool m_bDragging = false;
};

#endif
