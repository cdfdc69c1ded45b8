// Catchers for what a widget under test hands to the desktop or shows modally.
#ifndef SCENARA_UICATCHERS_H
#define SCENARA_UICATCHERS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

// Stands as the desktop's handler of a URL scheme while it lives
// (QDesktopServices::setUrlHandler), keeping every URL it is asked to open.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit CUrlCatcher(const QString &strScheme);
    ~CUrlCatcher() override;
    QList<QUrl> m_listUrls;

public slots:
    void Open(const QUrl &tUrl);

private:
    QString m_strScheme;
};

// Hands each modal window that opens while it lives to a function, which
// looks at it and closes it (a nested exec() returns only then).
class CModalAnswerer : public QObject {
    Q_OBJECT
public:
    explicit CModalAnswerer(std::function<void(QWidget *)> fnAnswer);
    int Answered() const { return m_nAnswered; }

private slots:
    void OnPoll();

private:
    std::function<void(QWidget *)> m_fnAnswer;
    QTimer m_tPoll;
    QPointer<QWidget> m_pLast;
    int m_nAnswered = 0;
};

// Reads and closes every modal message box while it lives, keeping the texts
// of its labels ("|" between them).
class CMsgBoxReader {
public:
    CMsgBoxReader();
    std::vector<std::string> m_vTexts;

private:
    std::unique_ptr<CModalAnswerer> m_pAnswer;
};

#endif
