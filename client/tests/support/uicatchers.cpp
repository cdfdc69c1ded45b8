/*
 * Intercepts URLs and modal windows so that a test can go on without a desktop or a user.
 */
#include "uicatchers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QStringList>

CUrlCatcher::CUrlCatcher(const QString &strScheme) : m_strScheme(strScheme)
{
    // Qt calls the slot by this name, so renaming Open means changing the text too.
    QDesktopServices::setUrlHandler(m_strScheme, this, "Open");
}

CUrlCatcher::~CUrlCatcher()
{
    QDesktopServices::unsetUrlHandler(m_strScheme);
}

void CUrlCatcher::Open(const QUrl &tUrl)
{
    m_listUrls.append(tUrl);
}

CModalAnswerer::CModalAnswerer(std::function<void(QWidget *)> fnAnswer) : m_fnAnswer(std::move(fnAnswer))
{
    connect(&m_tPoll, &QTimer::timeout, this, &CModalAnswerer::OnPoll);
    // The timer also fires inside a nested exec(), which is how a blocking window gets answered.
    m_tPoll.start(20);
}

void CModalAnswerer::OnPoll()
{
    QWidget *pModal = QApplication::activeModalWidget();
    // A window is answered once, when it is up and painted.
    if (pModal == nullptr || pModal == m_pLast || !pModal->isVisible()) {
        return;
    }
    // Set before the call, since the answer may run events and bring the next poll.
    m_pLast = pModal;
    m_nAnswered++;
    m_fnAnswer(pModal);
}

CMsgBoxReader::CMsgBoxReader()
    : m_pAnswer(new CModalAnswerer([this](QWidget *pBox) {
          QStringList list;
          for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
              list << pLabel->text();
          }
          m_vTexts.push_back(list.join("|").toStdString());
          // Closing ends the box's exec(), so the code under test continues.
          pBox->close();
      }))
{
}
