// The record download dialog's tests: one demo recorder per suite, a login,
// the dialog shown under Xvfb and its widgets found by their names, message
// boxes read and closed.
#ifndef SCENARA_RECDOWNLOADFIXTURE_H
#define SCENARA_RECDOWNLOADFIXTURE_H

#include <memory>
#include <string>

#include <QString>
#include <QStringList>

#include "recdownloaddlg.h"
#include "recsim_suite.h"
#include "uicatchers.h"

class QLabel;
class QPushButton;
class QTableWidget;

template <class T>
T *Child(QWidget *pDlg, const char *szName)
{
    T *p = pDlg->findChild<T *>(szName);
    EXPECT_NE(nullptr, p) << szName;
    return p;
}

// One XPath value of a logged request body, read by xmllint.
std::string XPath(const nlohmann::json &tReq, const std::string &strPath);
// A local time of a UTC second as GNU date shows it.
QString DateText(uint32_t dwSec);

class CRecDownloadFixture : public CRecSimSuite<> {
protected:
    // bPalvex: the decoding library started (its trace in the artefacts).
    static void StartSuite(bool bPalvex);
    static void StopSuite(bool bPalvex);
    static void SetUpTestSuite() { StartSuite(false); }
    static void TearDownTestSuite() { StopSuite(false); }

    void SetUp() override;
    void TearDown() override;

    void Login(const char *szUser = "admin", const char *szPwd = "Demo@1234");
    void Logout();
    // Shows a new dialog (the old one goes first).
    void Open();
    void SetRange(const QString &strStart, const QString &strEnd);
    void SetDay(const QString &strDay) { SetRange(strDay + " 00:00:00", strDay + " 23:59:59"); }
    // The row of a listed channel, -1 when it is not listed.
    int ChnRow(int nChnId);
    void TickChn(int nChnId, bool bTick);
    // Clicks "查询" and waits (bounded) until the search has ended.
    void Search();
    void ClickHeader(QTableWidget *pTable);
    bool HeaderTicked(QTableWidget *pTable);
    QString Cell(int nRow, int nColumn);
    void SelectCombo(const char *szName, const QString &strText);
    QStringList ComboTexts(const char *szName);
    void Shot(const char *szName);

    std::unique_ptr<CModalAnswerer> m_pAnswer;
    QStringList m_listBoxes;
    std::unique_ptr<CRecDownloadDlg> m_pDlg;
    QTableWidget *m_pChn = nullptr;
    QTableWidget *m_pResult = nullptr;
    QPushButton *m_pSearch = nullptr;
    QLabel *m_pTip = nullptr;
    uint32_t m_dwHandle = 0;
};

#endif
