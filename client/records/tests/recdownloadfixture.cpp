/*
 * Drives the record download dialog the way a user would and hands the tests its visible state.
 * The calls build on each other: StartSuite brings up the recorder and client services once, SetUp
 * resets the recorder's media state, then a test calls Login and Open before any helper that
 * touches a widget. Open looks up the raw widget pointers which TickChn, Search and Cell use, so
 * they hold only while that dialog lives. XPath and DateText ask outside tools, so expected values
 * do not come from the client code under test.
 */
#include "recdownloadfixture.h"

#include <stdlib.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "checkboxheaderview.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "palvex.h"

// XPath's string() yields an empty text when no node matches, so a missing element shows up in the
// caller's comparison and not as a failed command. The path is put between single quotes and must
// not contain one.
std::string XPath(const nlohmann::json &tReq, const std::string &strPath)
{
    QTemporaryDir tDir;
    const QString strFile = tDir.filePath("req.xml");
    QFile tFile(strFile);
    EXPECT_TRUE(tFile.open(QIODevice::WriteOnly));
    tFile.write(QByteArray::fromStdString(tReq.value("body", "")));
    // Closing flushes the buffered body to disk before the other process reads it.
    tFile.close();
    QString strOut;
    EXPECT_EQ(0, RunCommand(QString("xmllint --xpath 'string(%1)' '%2'").arg(QString::fromStdString(strPath), strFile),
                            &strOut));
    return strOut.trimmed().toStdString();
}

// The result follows the process's TZ: 1688364000 gives "2023-07-03 08:00:00" in Europe/Berlin.
// QString::arg replaces only numbered markers, so %Y and the others reach date unchanged.
QString DateText(uint32_t dwSec)
{
    QString strOut;
    EXPECT_EQ(0, RunCommand(QString("date -d @%1 '+%Y-%m-%d %H:%M:%S'").arg(dwSec), &strOut));
    return strOut.trimmed();
}

void CRecDownloadFixture::StartSuite(bool bPalvex)
{
    EnsureQtApp();
    ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
    StartRecorder();
    StartClientSdk();
    CDataMgr::GetInstance()->start();
    if (bPalvex) {
        DEC_Init();
    }
}

void CRecDownloadFixture::StopSuite(bool bPalvex)
{
    if (bPalvex) {
        DEC_Cleanup();
    }
    CDataMgr::GetInstance()->StopThread();
    StopClientSdk();
    StopRecorder();
}

void CRecDownloadFixture::SetUp()
{
    ASSERT_TRUE(RecorderReady());
    ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
    // A box without any label text is still recorded, as an empty string, so the list keeps one
    // entry for each box handled.
    m_pAnswer.reset(new CModalAnswerer([this](QWidget *pBox) {
        QStringList list;
        for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
            if (!pLabel->text().isEmpty()) {
                list << pLabel->text();
            }
        }
        // the title first, the message last
        m_listBoxes << (list.isEmpty() ? QString() : list.last());
        pBox->close();
    }));
}

void CRecDownloadFixture::TearDown()
{
    // The dialog goes while the answerer and the session still exist; the login is given up last.
    m_pDlg.reset();
    m_pAnswer.reset();
    Logout();
}

void CRecDownloadFixture::Login(const char *szUser, const char *szPwd)
{
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle, szUser, szPwd));
    ASSERT_TRUE(s_pRec->ClearLog());
}

void CRecDownloadFixture::Logout()
{
    if (m_dwHandle != 0) {
        EXPECT_TRUE(ClientLogout(m_dwHandle));
        m_dwHandle = 0;
    }
}

void CRecDownloadFixture::Open()
{
    // Without this, the next line would construct the new dialog while the old one is still alive.
    m_pDlg.reset();
    m_pDlg.reset(new CRecDownloadDlg(nullptr));
    m_pDlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg.get()));
    m_pChn = Child<QTableWidget>(m_pDlg.get(), "m_tablewidgetChnList");
    m_pResult = Child<QTableWidget>(m_pDlg.get(), "m_tablewidgetResult");
    m_pSearch = Child<QPushButton>(m_pDlg.get(), "m_btnSearch");
    m_pTip = Child<QLabel>(m_pDlg.get(), "m_labelTip");
}

void CRecDownloadFixture::SetRange(const QString &strStart, const QString &strEnd)
{
    Child<QDateTimeEdit>(m_pDlg.get(), "m_dateTimeStartTime")
        ->setDateTime(QDateTime::fromString(strStart, "yyyy-MM-dd hh:mm:ss"));
    Child<QDateTimeEdit>(m_pDlg.get(), "m_dateTimeEndTime")
        ->setDateTime(QDateTime::fromString(strEnd, "yyyy-MM-dd hh:mm:ss"));
}

int CRecDownloadFixture::ChnRow(int nChnId)
{
    for (int i = 0; i < m_pChn->rowCount(); i++) {
        // The channel id is kept as item data in column 0, because row number and channel id need
        // not agree.
        if (m_pChn->item(i, 0)->data(Qt::UserRole + 1).toInt() == nChnId) {
            return i;
        }
    }
    return -1;
}

void CRecDownloadFixture::TickChn(int nChnId, bool bTick)
{
    const int nRow = ChnRow(nChnId);
    ASSERT_GE(nRow, 0) << nChnId;
    m_pChn->item(nRow, 0)->setCheckState(bTick ? Qt::Checked : Qt::Unchecked);
}

void CRecDownloadFixture::Search()
{
    ASSERT_TRUE(m_pSearch->isEnabled());
    QTest::mouseClick(m_pSearch, Qt::LeftButton);
    QPushButton *pDownload = Child<QPushButton>(m_pDlg.get(), "m_btnDownload");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDownload->isEnabled(); }, 120000)) << "the search did not end";
}

void CRecDownloadFixture::ClickHeader(QTableWidget *pTable)
{
    QHeaderView *pHeader = pTable->horizontalHeader();
    // A header view receives its mouse events on the viewport. The point lies 8 pixels into the
    // first section, at half height, to land on its checkbox.
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(pHeader->sectionPosition(0) + 8, pHeader->height() / 2));
}

bool CRecDownloadFixture::HeaderTicked(QTableWidget *pTable)
{
    return static_cast<CCheckBoxHeaderView *>(pTable->horizontalHeader())->IsChecked();
}

QString CRecDownloadFixture::Cell(int nRow, int nColumn)
{
    return m_pResult->item(nRow, nColumn)->text();
}

void CRecDownloadFixture::SelectCombo(const char *szName, const QString &strText)
{
    QComboBox *pCombo = Child<QComboBox>(m_pDlg.get(), szName);
    const int nIndex = pCombo->findText(strText);
    ASSERT_GE(nIndex, 0) << szName << " " << strText.toStdString();
    pCombo->setCurrentIndex(nIndex);
}

QStringList CRecDownloadFixture::ComboTexts(const char *szName)
{
    QStringList list;
    QComboBox *pCombo = Child<QComboBox>(m_pDlg.get(), szName);
    for (int i = 0; i < pCombo->count(); i++) {
        list << pCombo->itemText(i);
    }
    return list;
}

void CRecDownloadFixture::Shot(const char *szName)
{
    EXPECT_TRUE(m_pDlg->grab().save(ArtefactPath(szName)));
}
