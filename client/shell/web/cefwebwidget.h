/*
 * The embedded browser as a Qt widget: a web view made at the first
 * navigation, filling this widget.
 */
#ifndef SCENARA_CEFWEBWIDGET_H
#define SCENARA_CEFWEBWIDGET_H

#include <QWidget>

class QWebEngineView;
class SimpleHandler;

class CCefWebWidget : public QWidget {
    Q_OBJECT
public:
    explicit CCefWebWidget(QWidget *pParent = nullptr);
    ~CCefWebWidget() override;

    // Loads the address; the first call makes the view. A relative address
    // is taken relative to the page shown.
    void OpenUrl(QString strUrl);
    void ResizeBrowser();

    // Null until the first OpenUrl.
    QWebEngineView *View() const { return m_pView; }
    SimpleHandler *Handler() const { return m_pHandler; }

signals:
    void SignalUrlChange(QString strUrl);
    void SignalLoadEnd();

public slots:
    void OnUrlChange(QString strUrl);

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    void closeEvent(QCloseEvent *pEvent) override;

private:
    bool IsInView(QObject *pObject) const;

    QWebEngineView *m_pView = nullptr;
    SimpleHandler *m_pHandler = nullptr;
};

#endif
