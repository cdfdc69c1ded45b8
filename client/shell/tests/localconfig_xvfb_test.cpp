// The settings page as a real window under Xvfb: what it shows for a recorder
// and a camera session, what Save writes (read back by crudini), the live
// view's reset, and opening folders through the desktop's URL handler.
#include <string.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "iconfont.h"
#include "localcfg.h"
#include "localconfig.h"
#include "preview.h"
#include "uicatchers.h"

namespace {

// Runs the client's settings page against a private ini file and judges it from both ends: the
// widgets after LoadConfig and the file after Save. Set and Get reach the file through a separate
// crudini process, so the page's own reading and writing code is not used to check itself. The
// suite shares one documents folder and one CPreview, which is registered with CDataMgr. SetUp
// resets the file and the device class before each case. A case changes the file or the class
// first, calls LoadConfig, and then looks at the widgets.
class LocalConfigPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made before the settings manager is first asked for, because the default folders that
        // manager reports are later expected to lie under this path.
        s_pDocs = new CScopedDocuments;
        // The calls below dereference QApplication::instance(), so the application has to exist by
        // this point.
        EnsureQtApp();
        InitClientResources();
        ApplyAppFont(*qobject_cast<QApplication *>(QApplication::instance()));
        LoadQtTranslations(*qobject_cast<QApplication *>(QApplication::instance()));
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        LoadIconFont();
        CLocalCfgDataMgr::GetInstance();
        s_pPreview = new CPreview;
        // The reset case counts calls on this same object, so it has to be registered before a
        // page saves.
        CDataMgr::GetInstance()->m_pPreview = s_pPreview;
    }
    static void TearDownTestSuite()
    {
        // Cleared before the delete, so that the data manager, which outlives the suite, is not
        // left holding a dangling pointer.
        CDataMgr::GetInstance()->m_pPreview = nullptr;
        delete s_pPreview;
        delete s_pDocs;
    }

    void SetUp() override
    {
        // Each case starts from a fresh file of defaults and a recorder session.
        QFile::remove(s_pDocs->IniPath());
        // The object is not used again. It is constructed after the removal so that the defaults
        // are back in place before a case loads them.
        CLocalCfgDataMgr tFresh;
        SetDevClass(NET_DEVCLASS_NVR);
    }

    static void SetDevClass(uint32_t dwClass)
    {
        // The record is zero except for the class, so differences between sessions come from the
        // class alone.
        TNetNvrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        tCap.eDevClass = dwClass;
        CDataMgr::GetInstance()->SetDevCap(&tCap);
    }

    // A failing crudini gives "<absent>", which keeps a missing key apart from a key with an empty
    // value; the recsize check after Save depends on that difference. Trimming drops the newline
    // that ends the output.
    static QString Get(const char *szGroup, const char *szKey)
    {
        QString strOut;
        int nRet = RunCommand(
            QString("crudini --get '%1' '%2' '%3' 2>/dev/null").arg(s_pDocs->IniPath(), szGroup, szKey), &strOut);
        return nRet == 0 ? strOut.trimmed() : QString("<absent>");
    }

    // Returns void because ASSERT_EQ needs that. A failure here is recorded but ends this helper
    // and not the calling case. Values stand in single quotes for the shell, so they must not
    // contain one themselves.
    static void Set(const char *szGroup, const char *szKey, const QString &strValue)
    {
        ASSERT_EQ(0, RunCommand(QString("crudini --set '%1' '%2' '%3' '%4'")
                                    .arg(s_pDocs->IniPath(), szGroup, szKey, strValue)));
    }

    // The text is compared first, so nNth goes down only on a match. With "启用" and 1, the first
    // match sees 1 and lowers it to 0, and the second is returned. On this page index 0 is the
    // restore-last-preview row and index 1 the intellrule row. With too few matches the result is
    // null, which most callers here would dereference.
    static QRadioButton *Radio(QWidget *pPage, const QString &strText, int nNth = 0)
    {
        for (QRadioButton *p : pPage->findChildren<QRadioButton *>()) {
            if (p->text() == strText && nNth-- == 0) {
                return p;
            }
        }
        return nullptr;
    }

    // The page's Save, answering its message box; the box's text.
    static QString SaveAndAnswer(QWidget *pPage)
    {
        QString strShown;
        // Has to be in place before the click: the box is modal, so the click below does not
        // return until something has closed it.
        CModalAnswerer tAnswer([&](QWidget *pBox) {
            for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
                // The message is recognised by its word wrap, which leaves other labels in the box
                // out. If several labels wrap, the last one found wins.
                if (pLabel->wordWrap()) {
                    strShown = pLabel->text();
                }
            }
            for (QPushButton *pButton : pBox->findChildren<QPushButton *>()) {
                if (pButton->isVisible() && pButton->text() == "确定") {
                    QTest::mouseClick(pButton, Qt::LeftButton);
                }
            }
        });
        QTest::mouseClick(pPage->findChild<QPushButton *>("localconfigsave"), Qt::LeftButton);
        // Still empty if no box came up, so comparing with the expected text also proves that
        // there was one.
        return strShown;
    }

    // Pointers rather than objects, so that construction waits for SetUpTestSuite; static objects
    // would be built before main.
    static CScopedDocuments *s_pDocs;
    static CPreview *s_pPreview;
};
CScopedDocuments *LocalConfigPageTest::s_pDocs = nullptr;
CPreview *LocalConfigPageTest::s_pPreview = nullptr;

// One page goes through all four classes without being rebuilt, so LoadConfig has to bring rows
// back as well as hide them: the last class follows two that hide them.
TEST_F(LocalConfigPageTest, CameraSessionHidesStreamTypeAndRestoreRows)
{
    struct TCase {
        uint32_t dwClass;
        bool bRowsShown;
        const char *szShot;
    };
    const TCase atCases[] = {
        {NET_DEVCLASS_NVR, true, "localconfig-recorder.png"},
        {NET_DEVCLASS_IPC, false, "localconfig-camera.png"},
        {NET_DEVCLASS_PTZ, false, nullptr},
        {NET_DEVCLASS_MULTISRC, true, nullptr},
    };
    CLocalConfig tPage;
    tPage.resize(1100, 860);
    tPage.move(10, 10);
    tPage.show();
    // Children of a window that is not shown report isVisible() as false, so the page must be up
    // before the rows are compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    EXPECT_EQ("localconfig", tPage.property("form").toString());
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.dwClass);
        SetDevClass(tCase.dwClass);
        tPage.LoadConfig();
        EXPECT_EQ(tCase.bRowsShown, Radio(&tPage, "主流优先")->isVisible());
        EXPECT_EQ(tCase.bRowsShown, Radio(&tPage, "启用", 0)->isVisible());
        // The other rows stay.
        EXPECT_TRUE(Radio(&tPage, "TCP")->isVisible());
        // Index 1 holds in a camera session too, because findChildren also returns hidden buttons
        // and the hidden "启用" of the restore row still counts as 0.
        EXPECT_TRUE(Radio(&tPage, "启用", 1)->isVisible());
        if (tCase.szShot != nullptr) {
            QTest::qWait(200);
            const QString strShot = ArtefactPath(tCase.szShot);
            // The window id is written in hexadecimal after the 0x, so 4194311 becomes 0x400007.
            // The wait above gives the page time to repaint before the grab.
            ASSERT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(tPage.winId(), 0, 16).arg(strShot)));
            EXPECT_FALSE(QImage(strShot).isNull());
        }
    }
    // The update row is built but never shown.
    bool bUpdateLabelShown = false;
    for (QLabel *pLabel : tPage.findChildren<QLabel *>()) {
        if (pLabel->text() == "自动检查更新") {
            bUpdateLabelShown = pLabel->isVisible();
        }
    }
    EXPECT_FALSE(bUpdateLabelShown);
}

// Besides the known values, the table fixes where unknown ones end up: "rtsp" shows UDP, 7 shows
// "辅流优先", 9 shows "实时", and "yes" counts as not true and shows "禁用".
TEST_F(LocalConfigPageTest, LoadShowsTheStoredChoices)
{
    struct TCase {
        const char *szGroup;
        const char *szKey;
        const char *szValue;
        const char *szChecked;
        int nNth;
    };
    const TCase atCases[] = {
        {"PlayParm", "protype", "udp", "UDP", 0},
        {"PlayParm", "protype", "tcp", "TCP", 0},
        {"PlayParm", "protype", "rtsp", "UDP", 0},
        {"PlayParm", "bitstramtype", "1", "主流优先", 0},
        {"PlayParm", "bitstramtype", "7", "辅流优先", 0},
        {"PlayParm", "performance", "2", "均衡", 0},
        {"PlayParm", "performance", "3", "流畅", 0},
        {"PlayParm", "performance", "9", "实时", 0},
        {"PlayParm", "restorelastpreview", "true", "启用", 0},
        {"PlayParm", "restorelastpreview", "yes", "禁用", 0},
        {"PlayParm", "intellrule", "true", "启用", 1},
        {"PlayParm", "intellrule", "false", "禁用", 1},
        {"Record", "recsize", "256", "256M", 0},
        {"Record", "recsize", "1024", "1G", 0},
    };
    CLocalConfig tPage;
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(testing::Message() << tCase.szKey << "=" << tCase.szValue);
        // The file changes outside the client while the page exists, so the check passes only if
        // LoadConfig takes the new value from the file instead of an earlier copy.
        Set(tCase.szGroup, tCase.szKey, tCase.szValue);
        tPage.LoadConfig();
        QRadioButton *pButton = Radio(&tPage, tCase.szChecked, tCase.nNth);
        ASSERT_NE(nullptr, pButton);
        EXPECT_TRUE(pButton->isChecked());
    }
    // Stored with backslashes, the path is expected in the field with forward slashes. The first
    // line edit in child order belongs to this key.
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_RECORD_LOCALRECPATH, "D:\\Video\\Preview");
    tPage.LoadConfig();
    EXPECT_EQ("D:/Video/Preview", tPage.findChildren<QLineEdit *>().value(0)->text());
}

TEST_F(LocalConfigPageTest, SaveWritesEveryValueAndLeavesSystemAlone)
{
    // 768 matches none of the three size buttons. All of them must stay unchecked, and Save then
    // writes the key with an empty value.
    Set("Record", "recsize", "768");
    Set("System", "background", "true");
    Set("System", "ignorever", "8.1.9.100");
    Set("System", "hidesearchdev", "true");
    // Unlike the System values above, this one is expected to change: Save writes "cn" over it.
    Set("Basics", "language", "en");
    CLocalConfig tPage;
    tPage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    tPage.LoadConfig();
    for (const char *szSize : {"256M", "512M", "1G"}) {
        EXPECT_FALSE(Radio(&tPage, szSize)->isChecked()) << szSize;
    }
    Radio(&tPage, "UDP")->click();
    Radio(&tPage, "辅流优先")->click();
    Radio(&tPage, "流畅")->click();
    Radio(&tPage, "启用", 0)->click();
    Radio(&tPage, "启用", 1)->click();
    const QList<QLineEdit *> listEdits = tPage.findChildren<QLineEdit *>();
    // Checked before the loop indexes the list. The child order is relied on: three recording
    // folders, then three picture folders, each as preview, cut and download.
    ASSERT_EQ(6, listEdits.size());
    // The relative path and the one with blanks must come back exactly as typed, so Save may
    // neither complete nor trim them.
    const char *aszPaths[] = {"/srv/rec/preview", "/srv/rec/cut", "/srv/rec/down",
                              "/srv/pic/preview", "relative/pic", "/srv/pic/down with blank"};
    for (int i = 0; i < 6; i++) {
        listEdits[i]->setText(aszPaths[i]);
    }

    EXPECT_EQ("保存成功!", SaveAndAnswer(&tPage));
    EXPECT_EQ("cn", Get("Basics", "language"));
    EXPECT_EQ("true", Get("Basics", "checkupgrade"));
    EXPECT_EQ("udp", Get("PlayParm", "protype"));
    EXPECT_EQ("2", Get("PlayParm", "bitstramtype"));
    EXPECT_EQ("3", Get("PlayParm", "performance"));
    EXPECT_EQ("true", Get("PlayParm", "restorelastpreview"));
    EXPECT_EQ("true", Get("PlayParm", "intellrule"));
    // Empty and not "<absent>": the key is still written when no size is chosen.
    EXPECT_EQ("", Get("Record", "recsize"));
    EXPECT_EQ("/srv/rec/preview", Get("Record", "localrecpath"));
    EXPECT_EQ("/srv/rec/cut", Get("Record", "playbackcutpath"));
    EXPECT_EQ("/srv/rec/down", Get("Record", "downloadrecpath"));
    EXPECT_EQ("/srv/pic/preview", Get("Snap", "localpicpath"));
    EXPECT_EQ("relative/pic", Get("Snap", "playbackpicpath"));
    EXPECT_EQ("/srv/pic/down with blank", Get("Snap", "downloadpicpath"));
    EXPECT_EQ("true", Get("System", "background"));
    EXPECT_EQ("8.1.9.100", Get("System", "ignorever"));
    EXPECT_EQ("true", Get("System", "hidesearchdev"));

    // A chosen size is written as its number.
    Radio(&tPage, "1G")->click();
    SaveAndAnswer(&tPage);
    EXPECT_EQ("1024", Get("Record", "recsize"));
}

// With "禁用" a save must reset the live view once; with "启用" it must leave the view running.
TEST_F(LocalConfigPageTest, SaveResetsTheLiveViewOnlyWithoutRestoreLastPreview)
{
    CLocalConfig tPage;
    tPage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    tPage.LoadConfig();
    struct TCase {
        const char *szChoice;
        int nResets;
    };
    for (const TCase &tCase : {TCase{"禁用", 1}, TCase{"启用", 0}}) {
        SCOPED_TRACE(tCase.szChoice);
        Radio(&tPage, tCase.szChoice, 0)->click();
        // The preview is shared by the whole suite and its counter keeps growing, so the
        // difference across one save is what counts, not the total.
        const int nBefore = s_pPreview->Calls().nReset.load();
        SaveAndAnswer(&tPage);
        EXPECT_EQ(tCase.nResets, s_pPreview->Calls().nReset.load() - nBefore);
    }
}

TEST_F(LocalConfigPageTest, OpenGoesToTheDesktopOnlyForAnExistingFolder)
{
    QTemporaryDir tThere;
    // Collects the file URLs meant for the desktop, so each click can be judged by what arrived
    // here.
    CUrlCatcher tDesktop("file");
    CLocalConfig tPage;
    tPage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    tPage.LoadConfig();
    QLineEdit *pEdit = tPage.findChildren<QLineEdit *>().value(0);
    // The button's object name ends in the setting's key in hexadecimal, which ties it to one row
    // without relying on child order.
    QPushButton *pOpen = tPage.findChild<QPushButton *>(QString("open_%1").arg(LOCALCFG_RECORD_LOCALRECPATH, 0, 16));
    ASSERT_NE(nullptr, pOpen);
    EXPECT_EQ("opendirbtn", pOpen->property("form").toString());

    struct TCase {
        QString strPath;
        QString strBox;
        int nOpened;
    };
    // The client's default folder is made when first opened; one the user
    // chose is not.
    QString strDefault = CLocalCfgDataMgr::GetInstance()->GetDefaultValue(LOCALCFG_RECORD_LOCALRECPATH);
    // On Linux a backslash is an ordinary character in a file name, so QDir would otherwise look
    // for a single oddly named entry.
    strDefault.replace('\\', '/');
    ASSERT_TRUE(strDefault.startsWith(s_pDocs->Path())) << strDefault.toStdString();
    // If the folder were there already, finding it at the end would not show that the click had
    // made it.
    ASSERT_FALSE(QDir(strDefault).exists());
    // A missing folder gives the box and no URL, an existing one the URL and no box, an empty
    // field neither. The default folder is missing as well, but is made and opened.
    const TCase atCases[] = {
        {tThere.path() + "/missing", "路径不存在!", 0},
        {tThere.path(), "", 1},
        {"", "", 0},
        {strDefault, "", 1},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.strPath.toStdString());
        tDesktop.m_listUrls.clear();
        pEdit->setText(tCase.strPath);
        QString strShown;
        CModalAnswerer tAnswer([&](QWidget *pBox) {
            for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
                if (pLabel->wordWrap()) {
                    strShown = pLabel->text();
                }
            }
            // Ends the box by result code, without searching for a button. In the rows without a
            // box this callback does not run and strShown stays empty.
            static_cast<QDialog *>(pBox)->done(0x400);
        });
        QTest::mouseClick(pOpen, Qt::LeftButton);
        EXPECT_EQ(tCase.strBox, strShown);
        // Fatal on a mismatch, because the first URL is read from the list just below.
        ASSERT_EQ(tCase.nOpened, tDesktop.m_listUrls.size());
        if (tCase.nOpened == 1) {
            EXPECT_EQ(QUrl::fromLocalFile(tCase.strPath), tDesktop.m_listUrls[0]);
        }
    }
    EXPECT_TRUE(QDir(strDefault).exists());
    EXPECT_FALSE(QDir(tThere.path() + "/missing").exists());
}

TEST_F(LocalConfigPageTest, FolderPickerSpeaksChineseFromTheDefaultFolder)
{
    CLocalConfig tPage;
    tPage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    tPage.LoadConfig();
    QPushButton *pView = tPage.findChild<QPushButton *>(QString("view_%1").arg(LOCALCFG_SNAP_LOCALPICPATH, 0, 16));
    ASSERT_NE(nullptr, pView);
    QString strDefault = CLocalCfgDataMgr::GetInstance()->GetDefaultValue(LOCALCFG_SNAP_LOCALPICPATH);
    strDefault.replace('\\', '/');
    // Removed first, so that finding the picker in this folder shows that the click created it.
    QDir(strDefault).removeRecursively();
    QString strTitle;
    QString strShownFolder;
    QStringList listButtons;
    // Runs while the picker is open inside the click below. Everything of interest is copied out
    // here, since the dialog may be gone once the click returns.
    CModalAnswerer tAnswer([&](QWidget *pDialog) {
        strTitle = pDialog->windowTitle();
        // The cast is unchecked and holds only while the picker is Qt's own QFileDialog.
        strShownFolder = static_cast<QFileDialog *>(pDialog)->directory().absolutePath();
        for (QPushButton *pButton : pDialog->findChildren<QPushButton *>()) {
            if (pButton->isVisible()) {
                listButtons.append(pButton->text());
            }
        }
        QTest::qWait(300);
        RunCommand(QString("import -window 0x%1 '%2'").arg(pDialog->winId(), 0, 16).arg(ArtefactPath("folder-picker.png")));
        static_cast<QDialog *>(pDialog)->reject();
    });
    QTest::mouseClick(pView, Qt::LeftButton);
    // Had no dialog been answered, the strings compared below would merely be empty; this count
    // names the real cause.
    EXPECT_EQ(1, tAnswer.Answered());
    EXPECT_EQ("选择目录", strTitle);
    // The default folder, made for the occasion, is where the picker starts.
    EXPECT_EQ(QDir(strDefault).absolutePath(), strShownFolder);
    // Qt's own words come from its Chinese translation.
    EXPECT_TRUE(listButtons.contains("选择(&C)")) << listButtons.join(",").toStdString();
    // Both texts depend on LoadQtTranslations having run in the suite's setup, before the dialog
    // was built.
    EXPECT_TRUE(listButtons.contains("取消")) << listButtons.join(",").toStdString();
}

}  // namespace
