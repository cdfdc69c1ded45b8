// The live view's right column under Xvfb against the demo recorder: the PTZ
// pad's commands as the recorder received them, the sections that follow the
// selected window, the preset and cruise lists and the image sliders. The
// column with all four sections open is kept as a screenshot.
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "uicatchers.h"
#include "appstyle.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "collapsepane.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "isppane.h"
#include "netsdkerrno.h"
#include "netsdkimage.h"
#include "presetpane.h"
#include "preview.h"
#include "previewplaypane.h"
#include "previewrightpane.h"
#include "ptzpane.h"
#include "recsim_suite.h"

namespace {
// Waits end as soon as they are met; the bound is for a loaded two-core machine.
constexpr int kWaitMs = 30000;

// The recorder's log is filtered by these paths, so a case counts the requests it is about and
// ignores the rest of the traffic.
const char kPtzPath[] = "/nvrcgi/chnmange/Ptz";
// Preset and cruise reads share this path; the cases tell them apart by a word in the request
// body.
const char kPtzCfgPath[] = "/nvrcgi/chnmange/GetPtzCfg";
const char kGetIspPath[] = "/nvrcgi/chnmange/GetIspCfg";
const char kSetIspPath[] = "/nvrcgi/chnmange/SetIspCfg";

// The text of an element of a request body ("" when absent).
std::string Tag(const std::string &strBody, const std::string &strTag)
{
    // The optional group lets the element carry attributes, and the space it begins with keeps a
    // longer name from matching: asking for Mode does not find ModeOpt. The text may hold no "<",
    // so an element with children does not match. The first match wins, and an empty element gives
    // the same "" as an absent one.
    std::smatch tMatch;
    if (std::regex_search(strBody, tMatch, std::regex("<" + strTag + "(?: [^>]*)?>([^<]*)</" + strTag + ">"))) {
        return tMatch[1];
    }
    return "";
}

// A request logged without a body reads as "", in which Tag finds nothing, so callers need no
// check of their own.
std::string Body(const nlohmann::json &tReq)
{
    return tReq.value("body", "");
}

// One PTZ command as the recorder got it: "word" and its speeds, "word Til=70".
std::string PtzDoc(const nlohmann::json &tReq)
{
    const std::string strBody = Body(tReq);
    std::string str = Tag(strBody, "CmdType");
    // The list's order fixes the order in the result, and the first three letters become the
    // label: a move_leftup body with both speeds at 70 gives "move_leftup Pan=70 Til=70", a Number
    // of 4 gives "Num=4". Elements that are absent or empty are left out, so an exact comparison
    // also proves that no unexpected speed was sent.
    for (const char *szSpeed : {"PanSpeed", "TilSpeed", "IspSpeed", "Number"}) {
        const std::string strValue = Tag(strBody, szSpeed);
        if (!strValue.empty()) {
            str += std::string(" ") + std::string(szSpeed, 3) + "=" + strValue;
        }
    }
    return str;
}

// The recorder, the page and the column are built once and shared by the cases, while the login
// belongs to a single case. What a case does to the column would leak into the next one, which is
// why SetUp puts the selection, the sections and the step back to known values.
class RightPaneTest : public CRecSimSuite<> {
protected:
    // The order matters: a QApplication has to exist before the first widget and the style sheet,
    // and the page is registered with the data manager before the column is built.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        LoadIconFont();
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        s_pPreview = new CPreview;
        CDataMgr::GetInstance()->m_pPreview = s_pPreview;
        // The page is never shown, so its toolbar has no room for a tip and
        // puts it in a message box: closed here, as a user would.
        s_pModals = new CModalAnswerer([](QWidget *pBox) { pBox->close(); });
        s_pPane = new CPreviewRightPane;
        // The cases choose the selection themselves; the page's empty play
        // pane would otherwise announce its own after every login.
        s_pPreview->m_pPlayPane->disconnect(s_pPane);
        // The height alone is fixed. The width stays the column's own to change, and cases check
        // it as 218 unfolded and 8 folded.
        s_pPane->setFixedHeight(980);
        s_pPane->move(20, 10);
        s_pPane->show();
    }

    static void TearDownTestSuite()
    {
        delete s_pPane;
        s_pPane = nullptr;
        delete s_pModals;
        s_pModals = nullptr;
        // The shared pointer is cleared before the page is deleted, so the data manager, whose
        // thread is stopped further down, is not left holding a freed page.
        CDataMgr::GetInstance()->m_pPreview = nullptr;
        delete s_pPreview;
        s_pPreview = nullptr;
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }

    // A fatal failure here, also one raised inside Login, makes gtest skip the test body; TearDown
    // runs all the same.
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pPane));
        Login();
        // Channel 0 stands for an empty window. It drops whatever channel the previous case left
        // selected in the shared column.
        Select(0);
        // Section 1, the PTZ pad, is left open and sections 2 to 4 are collapsed, so a case that
        // needs their content has to open them itself.
        for (int i = 1; i <= 4; i++) {
            s_pPane->Collapse()->SetItemState(i, i == 1);
        }
        // The pad's speed comes from this slider, and a case that moved it would otherwise change
        // the speeds the next one sends.
        Slider("m_sliderStep")->setValue(50);
    }

    // Logs out whichever session the case ended with, which need not be the one SetUp opened: a
    // case may have switched to the viewer.
    void TearDown() override { ClientLogout(m_dwLogin); }

    // May be called again within a case. The old session is closed first and the handle zeroed, so
    // a login that fails leaves no stale handle behind and TearDown has a single session to close.
    void Login(const char *szUser = "admin", const char *szPwd = "Demo@1234")
    {
        if (m_dwLogin != 0) {
            ClientLogout(m_dwLogin);
            m_dwLogin = 0;
        }
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin, szUser, szPwd));
        // The column learns of the login through the data manager's signal.
        s_pPane->OnLoginFinish();
    }

    // The camera dialect, its PTZ capability and cruise count as given.
    void CameraLogin(bool bPtz, int nCruiseMax = 8)
    {
        // The recorder changes its kind before the new login, so that login already meets a camera
        // with these capabilities. If the state cannot be set, the function returns here and the
        // old session stays.
        ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}},
                                      {"camera", {{"capabilities", {{"ptz", bPtz}}},
                                                  {"ptz", {{"cruise_max", nCruiseMax}}}}}}));
        Login();
    }

    // What the play pane reports when the selected window's channel plays or stops.
    static void Select(int nChnId, bool bPlaying = true) { s_pPane->OnSelPlayStateChange(nChnId, bPlaying); }

    // Opens sections (2 presets, 3 cruises, 4 image); a section shown anew comes collapsed.
    static void Open(std::initializer_list<int> listItems)
    {
        for (int nItem : listItems) {
            s_pPane->Collapse()->SetItemState(nItem, true);
        }
    }

    // Waits past the column's delayed update (100 ms after the selection): a
    // later timer started now fires after it, so the update has run by then,
    // however late a loaded machine runs the two.
    static void SettleUpdate()
    {
        // The flag is shared with the timer's function rather than captured by reference: should
        // the wait give up first, the timer can still fire after this function has returned.
        auto pbPast = std::make_shared<bool>(false);
        QTimer::singleShot(150, s_pPane, [pbPast]() { *pbPast = true; });
        EXPECT_TRUE(QTest::qWaitFor([pbPast]() { return *pbPast; }, kWaitMs));
    }

    // Indexed from 0 while sections are numbered from 1: Headers()[1] is the header of section 2,
    // the presets.
    static QList<QPushButton *> Headers()
    {
        return s_pPane->Collapse()->findChildren<QPushButton *>("collapseItemTitle");
    }

    // Uses isHidden rather than isVisible, so the answer is about the header itself and does not
    // depend on whether a parent is on screen. The order is pad, presets, cruises, image.
    static std::vector<bool> HeadersShown()
    {
        std::vector<bool> v;
        for (QPushButton *pHeader : Headers()) {
            v.push_back(!pHeader->isHidden());
        }
        return v;
    }

    // A wrong name is reported here by that name, before the caller goes on to use the pointer.
    static QSlider *Slider(const char *szName)
    {
        QSlider *pSlider = s_pPane->findChild<QSlider *>(szName);
        EXPECT_NE(nullptr, pSlider) << szName;
        return pSlider;
    }

    // Gives the commands logged since the last ClearLog, in the log's order, so cases clear the
    // log before the action they check. They read it right after a click without waiting, which
    // also holds the pad to having sent its command by the time the click returns.
    static std::vector<std::string> PtzDocs()
    {
        std::vector<std::string> v;
        for (const auto &tReq : s_pRec->Requests(kPtzPath)) {
            v.push_back(PtzDoc(tReq));
        }
        return v;
    }

    // The camera's PTZ events ("horizon_scan open").
    static std::vector<std::string> CameraPtzEvents()
    {
        // The camera's requests are recognised by their ptzevent element instead of a path, so the
        // whole log is searched. The mode is appended when there is one: "horizon_scan open", but
        // plain "ptz_reset".
        std::vector<std::string> v;
        for (const auto &tReq : s_pRec->Requests()) {
            const std::string strBody = Body(tReq);
            const std::string strEvent = Tag(strBody, "ptzevent");
            if (!strEvent.empty()) {
                const std::string strMode = Tag(strBody, "mode");
                v.push_back(strMode.empty() ? strEvent : strEvent + " " + strMode);
            }
        }
        return v;
    }

    // The rows exist throughout and are hidden rather than removed, so the result has one flag for
    // each row in the list, whatever the channel's maximum is.
    static std::vector<bool> RowsHidden(CPresetPane *pList)
    {
        std::vector<bool> v;
        for (int i = 0; i < pList->List()->count(); i++) {
            v.push_back(pList->List()->isRowHidden(i));
        }
        return v;
    }

    // The expected counterpart of RowsHidden. HiddenFrom(4, 3) gives false, false, false, true; an
    // nFrom of 0 hides every row, and one at or above nRows hides none. It must not be negative,
    // since it is used as an index.
    static std::vector<bool> HiddenFrom(int nRows, int nFrom)
    {
        std::vector<bool> v(nRows, false);
        for (int i = nFrom; i < nRows; i++) {
            v[i] = true;
        }
        return v;
    }

    // The channel is a key in the recorder's state and therefore goes in as text: channel 2
    // becomes "2".
    void SetPtzCfg(int nChn, const nlohmann::json &tCfg)
    {
        ASSERT_TRUE(s_pRec->SetState({{"ptzcfg", {{std::to_string(nChn), tCfg}}}}));
    }

    // 0 means no session. gtest makes a new fixture object for each case, so this starts at 0
    // every time, while the static members below keep their values through the suite.
    uint32_t m_dwLogin = 0;
    static inline CPreview *s_pPreview = nullptr;
    static inline CModalAnswerer *s_pModals = nullptr;
    static inline CPreviewRightPane *s_pPane = nullptr;
};

// ---- the PTZ pad -------------------------------------------------------------------------------

TEST_F(RightPaneTest, PadPressAndReleaseSendTheButtonsCommands)
{
    // The first entry is compared after the press and the whole list after the release. A list of
    // one entry therefore states that the release sends nothing more.
    struct TCase {
        const char *szButton;
        std::vector<std::string> vecWant;  // press, then release
    };
    // With the step at 70, sideways moves carry it as Pan, up and down as Til, diagonals as both,
    // and focus and zoom as Isp. Iris, light, wiper and reset commands carry no speed.
    const TCase atCases[] = {
        {"m_btnMoveLeftUp", {"move_leftup Pan=70 Til=70", "move_stop"}},
        {"m_btnMoveUp", {"move_up Til=70", "move_stop"}},
        {"m_btnMoveRightUp", {"move_rightup Pan=70 Til=70", "move_stop"}},
        {"m_btnMoveLeft", {"move_left Pan=70", "move_stop"}},
        {"m_btnReset", {"reset"}},
        {"m_btnMoveRight", {"move_right Pan=70", "move_stop"}},
        {"m_btnMoveLeftDown", {"move_leftdown Pan=70 Til=70", "move_stop"}},
        {"m_btnMoveDown", {"move_down Til=70", "move_stop"}},
        {"m_btnMoveRightDown", {"move_rightdown Pan=70 Til=70", "move_stop"}},
        {"m_btnFocusFar", {"focus_far Isp=70", "focus_stop"}},
        {"m_btnFocusNear", {"focus_near Isp=70", "focus_stop"}},
        {"m_btnIrisPlus", {"iris_plus", "iris_stop"}},
        {"m_btnIrisMinus", {"iris_minus", "iris_stop"}},
        {"m_btnFocusAuto", {"focus_auto"}},
        {"m_btnIrisAuto", {"iris_auto"}},
        {"m_btnZoomTele", {"zoom_tele Isp=70", "zoom_stop"}},
        {"m_btnZoomWide", {"zoom_wide Isp=70", "zoom_stop"}},
        {"m_btnLightOpen", {"light_open"}},
        {"m_btnLightClose", {"light_close"}},
        {"m_btnWiperOpen", {"wiper_open"}},
        {"m_btnWiperClose", {"wiper_close"}},
    };
    CPtzPane *pPad = s_pPane->PtzPane();
    // The table above has 21 rows, so a button added to the pad without a row here fails at this
    // line.
    ASSERT_EQ(21, pPad->findChildren<QPushButton *>().size());
    Select(2);
    // Differs from the 50 set in SetUp, so a speed of 70 in the log can only have followed the
    // slider.
    Slider("m_sliderStep")->setValue(70);
    for (const TCase &tCase : atCases) {
        QPushButton *pBtn = pPad->findChild<QPushButton *>(tCase.szButton);
        ASSERT_NE(nullptr, pBtn) << tCase.szButton;
        EXPECT_FALSE(pBtn->toolTip().isEmpty()) << tCase.szButton;
        EXPECT_FALSE(pBtn->text().isEmpty()) << tCase.szButton;
        // Cleared for each button, or the comparison after the release would also see the previous
        // button's commands.
        ASSERT_TRUE(s_pRec->ClearLog());
        QTest::mousePress(pBtn, Qt::LeftButton);
        EXPECT_EQ(std::vector<std::string>{tCase.vecWant[0]}, PtzDocs()) << tCase.szButton << " pressed";
        QTest::mouseRelease(pBtn, Qt::LeftButton);
        EXPECT_EQ(tCase.vecWant, PtzDocs()) << tCase.szButton << " released";
    }
    EXPECT_EQ("复位", pPad->findChild<QPushButton *>("m_btnReset")->toolTip().toStdString());

    // a release outside the button is no click, and so no stop
    QPushButton *pUp = pPad->findChild<QPushButton *>("m_btnMoveUp");
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mousePress(pUp, Qt::LeftButton);
    // The pointer leaves the button while it is still held, so the release lands outside and Qt
    // emits no clicked signal.
    QTest::mouseMove(pUp, QPoint(-40, -40));
    QTest::mouseRelease(pUp, Qt::LeftButton, Qt::NoModifier, QPoint(-40, -40));
    EXPECT_EQ(std::vector<std::string>{"move_up Til=70"}, PtzDocs());
}

// Goes through three outcomes of the same click: nothing sent and no tip, sent and refused by the
// recorder, and stopped on the client with a tip. The log tells the last two apart, the spy shows
// the texts.
TEST_F(RightPaneTest, PadSendsNothingWithoutChannelOrRightAndShowsRefusals)
{
    QSignalSpy tTips(s_pPreview, SIGNAL(SignalShowTipInfo(QString, bool)));
    QPushButton *pUp = s_pPane->PtzPane()->findChild<QPushButton *>("m_btnMoveUp");

    // no channel in the selected window: nothing sent, nothing shown
    ASSERT_TRUE(s_pRec->ClearLog());
    // SetUp left channel 0 selected, so the pad has no channel to command.
    QTest::mouseClick(pUp, Qt::LeftButton);
    EXPECT_TRUE(PtzDocs().empty());

    // channel 1 has no PTZ: the recorder refuses, the tip shows the refusal's text
    Select(1);
    QTest::mouseClick(pUp, Qt::LeftButton);
    // The press and the release each send a command and each is refused, hence two requests here
    // and a wait for two tips below.
    EXPECT_EQ(2u, PtzDocs().size());
    ASSERT_TRUE(QTest::qWaitFor([&tTips]() { return tTips.count() >= 2; }, kWaitMs));
    // Kept for the last check of the case, where the text for the missing right has to differ from
    // this one.
    const QString strRefused = tTips.at(0).at(0).toString();
    EXPECT_TRUE(tTips.at(0).at(1).toBool());
    EXPECT_FALSE(strRefused.isEmpty());

    // a viewer has no PTZ right on channel 2: nothing reaches the recorder
    Login("viewer", "Viewer@1234");
    Select(2);
    // Emptied so that index 0 below is the viewer's tip and not the recorder's refusal from
    // before.
    tTips.clear();
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mouseClick(pUp, Qt::LeftButton);
    EXPECT_TRUE(PtzDocs().empty());
    ASSERT_TRUE(QTest::qWaitFor([&tTips]() { return tTips.count() >= 1; }, kWaitMs));
    // The request log is empty, so this text comes from the client's own check of the right, under
    // the SDK's code ERR_NET_NO_POWER.
    EXPECT_EQ(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(ERR_NET_NO_POWER, "test", __LINE__)),
              tTips.at(0).at(0).toString());
    EXPECT_NE(strRefused, tTips.at(0).at(0).toString());
}

// The same button is a toggle on a camera with PTZ and a plain reset on one without, told apart by
// what the login reported.
TEST_F(RightPaneTest, CentreButtonTogglesTheHorizontalScanOnPtzCameras)
{
    struct TCase {
        bool bPtz;
        const char *szTip;
        std::vector<std::string> vecWant;
    };
    const TCase atCases[] = {
        {true, "水平巡航", {"horizon_scan open", "horizon_scan close", "horizon_scan open"}},
        {false, "复位", {"ptz_reset", "ptz_reset", "ptz_reset"}},
    };
    for (const TCase &tCase : atCases) {
        CameraLogin(tCase.bPtz);
        // Confirms the login took up the capability before the pad relies on it: device class 4
        // with PTZ, 3 without.
        ASSERT_EQ(tCase.bPtz ? 4u : 3u, CDataMgr::GetInstance()->GetDevCap().eDevClass);
        // A pad of its own is built after each login, so its tip and behaviour follow the current
        // camera. The function passed in supplies channel 1 and makes the column's selection
        // irrelevant here.
        CPtzPane tPad([]() { return 1; });
        QPushButton *pReset = tPad.findChild<QPushButton *>("m_btnReset");
        EXPECT_EQ(tCase.szTip, pReset->toolTip().toStdString());
        ASSERT_TRUE(s_pRec->ClearLog());
        for (int i = 0; i < 3; i++) {
            QTest::mouseClick(pReset, Qt::LeftButton);
        }
        EXPECT_EQ(tCase.vecWant, CameraPtzEvents()) << "ptz " << tCase.bPtz;
        // the column's reset turns the toggle off
        tPad.Reset();
        // Three clicks went open, close, open, so the scan is on at this point. Without the Reset
        // the next click would send close; after it the cycle starts again at open.
        ASSERT_TRUE(s_pRec->ClearLog());
        QTest::mouseClick(pReset, Qt::LeftButton);
        EXPECT_EQ(std::vector<std::string>{tCase.vecWant[0]}, CameraPtzEvents());
    }
}

// ---- the sections ------------------------------------------------------------------------------

TEST_F(RightPaneTest, SectionsFollowTheSelectedWindow)
{
    using V = std::vector<bool>;
    EXPECT_EQ(218, s_pPane->width());
    EXPECT_EQ((V{true, false, false, false}), HeadersShown()) << "empty window";
    // A change of the selected window is enough to bring the sections up, before the play pane
    // reports anything as playing.
    s_pPane->OnSelGridChange(2, 1);
    EXPECT_EQ((V{true, true, true, true}), HeadersShown()) << "a window with a channel";
    s_pPane->OnSelGridChange(0, 2);
    EXPECT_EQ((V{true, false, false, false}), HeadersShown()) << "an empty window selected";

    // a playing recorder channel offers them; opened, they read image, presets, cruises in turn
    Select(2);
    EXPECT_EQ((V{true, true, true, true}), HeadersShown());
    // Opened through their headers as a user would do it; section i has its header at index i - 1.
    for (int i = 2; i <= 4; i++) {
        QTest::mouseClick(Headers()[i - 1], Qt::LeftButton);
    }
    // The reads caused by opening have to be over before the log is cleared, or they would mix
    // with those for channel 5.
    SettleUpdate();
    ASSERT_TRUE(s_pRec->ClearLog());
    Select(5);
    // The preset and cruise reads come last in the turn, so once both are logged the image read
    // before them is there too.
    ASSERT_TRUE(QTest::qWaitFor([]() { return s_pRec->Requests(kPtzCfgPath).size() >= 2; }, kWaitMs));
    std::vector<std::string> vecOrder;
    for (const auto &tReq : s_pRec->Requests()) {
        const std::string strPath = tReq.value("path", "");
        if (strPath == kGetIspPath) {
            vecOrder.push_back("image");
        } else if (strPath == kPtzCfgPath) {
            // Both reads use the same path, and PathCruise in the body marks the one for cruises.
            vecOrder.push_back(Body(tReq).find("PathCruise") != std::string::npos ? "cruises" : "presets");
        }
    }
    EXPECT_EQ((std::vector<std::string>{"image", "presets", "cruises"}), vecOrder);

    // a stopped window hides them; shown again, an opened section stays collapsed
    Select(5, false);
    EXPECT_EQ((V{true, false, false, false}), HeadersShown());
    Select(5);
    EXPECT_EQ((V{true, true, true, true}), HeadersShown());
    // Starts at 1 because header 0 belongs to the pad, which stays open. An unchecked header means
    // a collapsed section.
    for (int i = 1; i < 4; i++) {
        EXPECT_FALSE(Headers()[i]->isChecked());
    }
    EXPECT_FALSE(s_pPane->PresetPane()->isVisible());

    // a composite channel offers none of them
    ASSERT_TRUE(s_pRec->SetState({{"composite_channels", {{{"id", 17}, {"type", "composite"}}}}}));
    // A new login lets the data manager pick up the composite channel just added; the next line
    // makes sure it did before the sections are judged by it.
    Login();
    ASSERT_TRUE(CDataMgr::GetInstance()->IsCompositeChn(17));
    Select(17);
    EXPECT_EQ((V{true, false, false, false}), HeadersShown());
    // The same must hold by the other route, when the window is selected rather than reported as
    // playing.
    s_pPane->OnSelGridChange(17, 0);
    EXPECT_EQ((V{true, false, false, false}), HeadersShown());

    // the column folds to its button and back
    QPushButton *pFold = s_pPane->findChild<QPushButton *>("m_btnCollapse");
    QTest::mouseClick(pFold, Qt::LeftButton);
    EXPECT_EQ(8, s_pPane->width());
    EXPECT_FALSE(s_pPane->Collapse()->isVisible());
    QTest::mouseClick(pFold, Qt::LeftButton);
    EXPECT_EQ(218, s_pPane->width());
    EXPECT_TRUE(s_pPane->Collapse()->isVisible());
}

// A cruise maximum of 0 removes section 3 and leaves its neighbours alone. The second login, with
// 4, shows that the same column decides this anew instead of keeping the first answer.
TEST_F(RightPaneTest, CameraWithoutCruisesNeverShowsTheCruiseSection)
{
    using V = std::vector<bool>;
    CameraLogin(true, 0);
    EXPECT_FALSE(s_pPane->IsCruiseSup());
    Select(1);
    EXPECT_EQ((V{true, true, false, true}), HeadersShown());
    CameraLogin(true, 4);
    EXPECT_TRUE(s_pPane->IsCruiseSup());
    Select(1);
    EXPECT_EQ((V{true, true, true, true}), HeadersShown());
}

// ---- presets and cruises -----------------------------------------------------------------------

TEST_F(RightPaneTest, PresetListShowsTheRecordersPresets)
{
    // A preset's id is its row plus one: ids 1, 2 and 10 land on rows 0, 1 and 9. Id 600 lies
    // beyond the maximum of 255, and id 3 is missing so that its row shows the default name.
    SetPtzCfg(2, {{"max", 255},
                  {"presets", {{{"id", 1}, {"name", "门口"}}, {{"id", 2}, {"name", "Gate"}},
                               {{"id", 10}, {"name", "Lift"}}, {{"id", 600}, {"name", "Far"}}}},
                  {"cruises", 3}});
    Select(2);
    Open({2, 3, 4});
    CPresetPane *pPresets = s_pPane->PresetPane();
    CPresetPane *pCruises = s_pPane->CruisePane();
    // Row 9 holds the highest id within the maximum, so its mark serves as the sign that the list
    // has been filled.
    ASSERT_TRUE(QTest::qWaitFor([pPresets]() { return pPresets->Item(9)->IsMarked(); }, kWaitMs));
    EXPECT_EQ(HiddenFrom(PRESET_ROW_NUM, 255), RowsHidden(pPresets));
    EXPECT_EQ("门口", pPresets->Item(0)->Name().toStdString());
    EXPECT_EQ("Gate", pPresets->Item(1)->Name().toStdString());
    EXPECT_EQ("Lift", pPresets->Item(9)->Name().toStdString());
    EXPECT_EQ("预置位3", pPresets->Item(2)->Name().toStdString());
    EXPECT_TRUE(pPresets->Item(0)->IsMarked());
    EXPECT_FALSE(pPresets->Item(2)->IsMarked());
    // With three cruises, rows 0 to 2 stay and row 3 is the first to be hidden, so its state tells
    // when the answer has arrived.
    ASSERT_TRUE(QTest::qWaitFor([pCruises]() { return pCruises->List()->isRowHidden(3); }, kWaitMs));
    EXPECT_EQ(HiddenFrom(CRUISE_ROW_NUM, 3), RowsHidden(pCruises));
    EXPECT_EQ("巡航路径3", pCruises->Item(2)->Name().toStdString());

    // the column with all four sections open, and the set colour on preset 1's row
    pPresets->List()->scrollToTop();
    // Gives the scrolled list time to be painted, since the screenshot is taken from the X server
    // by another process.
    QTest::qWait(300);
    const QString strShot = ArtefactPath("liveview-rightpane.png");
    // The import tool of ImageMagick grabs the window by its X id, passed in hexadecimal. The
    // picture is just the column, so its pixels match the column's own coordinates.
    ASSERT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(s_pPane->winId(), 0, 16).arg(strShot)));
    QImage tShot(strShot);
    ASSERT_FALSE(tShot.isNull());
    EXPECT_EQ(218, tShot.width());
    // Samples 4 pixels in from the row's right edge at half its height, to meet the background and
    // not the name's text.
    auto fnRowPixel = [&](int nRow) {
        CPresetItem *pItem = pPresets->Item(nRow);
        const QPoint pt = pItem->mapTo(s_pPane, QPoint(pItem->width() - 4, pItem->height() / 2));
        return QColor(tShot.pixel(pt)).name().toUpper().toStdString();
    };
    EXPECT_EQ("#D9ECFD", fnRowPixel(0));
    // Row 2 has no preset, so the colour has to belong to the mark and not to rows in general.
    EXPECT_NE("#D9ECFD", fnRowPixel(2));

    // save on row 5 sends its number from 0 and marks the row; delete clears it
    CPresetItem *pRow5 = pPresets->Item(4);
    // The row shows its buttons while the pointer is over it. The event is sent directly, so the
    // case does not depend on where the real pointer is.
    QEvent tEnter(QEvent::Enter);
    QApplication::sendEvent(pRow5, &tEnter);
    QPushButton *pSave = pRow5->findChild<QPushButton *>("m_btnPreset2");
    QPushButton *pDelete = pRow5->findChild<QPushButton *>("m_btnPreset3");
    ASSERT_TRUE(pSave->isVisible());
    EXPECT_FALSE(pRow5->findChild<QPushButton *>("m_btnPreset4")->isVisible());
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mouseClick(pSave, Qt::LeftButton);
    // Row 5 has index 4, and that index is what goes out: Num=4, not 5.
    EXPECT_EQ(std::vector<std::string>{"preset_save Num=4"}, PtzDocs());
    EXPECT_TRUE(pRow5->IsMarked());
    QTest::mouseClick(pDelete, Qt::LeftButton);
    EXPECT_EQ((std::vector<std::string>{"preset_save Num=4", "preset_del Num=4"}), PtzDocs());
    EXPECT_FALSE(pRow5->IsMarked());
    QEvent tLeave(QEvent::Leave);
    QApplication::sendEvent(pRow5, &tLeave);
    EXPECT_FALSE(pSave->isVisible());

    // a viewer's row commands stop before the recorder; the mark stays
    Login("viewer", "Viewer@1234");
    ASSERT_TRUE(s_pRec->ClearLog());
    pRow5->PtzControl(27);
    EXPECT_TRUE(PtzDocs().empty());
    EXPECT_FALSE(pRow5->IsMarked());

    // an empty window clears names and marks
    Select(0);
    EXPECT_EQ("预置位1", pPresets->Item(0)->Name().toStdString());
    EXPECT_FALSE(pPresets->Item(0)->IsMarked());
}

// The maximum is brought into the range from 0 to the number of rows: -5 hides every row, 9999
// hides none, 40 leaves rows 0 to 39. The cruise list gets the same maximum but is bounded by its
// own, separate row count.
TEST_F(RightPaneTest, PresetRowsFollowTheMaximumWithinTheirCapacity)
{
    struct TCase {
        int nMax;
        int nHiddenFrom;
    };
    for (const TCase &tCase : {TCase{-5, 0}, TCase{9999, PRESET_ROW_NUM}, TCase{40, 40}, TCase{255, 255}}) {
        SetPtzCfg(3, {{"max", tCase.nMax}, {"presets", 2}, {"cruises", tCase.nMax}});
        Select(3);
        Open({2, 3});
        SettleUpdate();
        EXPECT_EQ(HiddenFrom(PRESET_ROW_NUM, tCase.nHiddenFrom), RowsHidden(s_pPane->PresetPane())) << tCase.nMax;
        // The expected index is capped because a maximum may exceed the cruise rows. The cast
        // gives std::min two arguments of one type.
        EXPECT_EQ(HiddenFrom(CRUISE_ROW_NUM, std::min(tCase.nHiddenFrom, int(CRUISE_ROW_NUM))),
                  RowsHidden(s_pPane->CruisePane()))
            << tCase.nMax;
    }
    // a channel the recorder does not know: both reads fail and every row shows
    Select(40);
    // The sections are still open from the last round, so this selection does start the reads, and
    // the wait lets them fail.
    SettleUpdate();
    EXPECT_EQ(HiddenFrom(PRESET_ROW_NUM, PRESET_ROW_NUM), RowsHidden(s_pPane->PresetPane()));
    EXPECT_EQ(HiddenFrom(CRUISE_ROW_NUM, CRUISE_ROW_NUM), RowsHidden(s_pPane->CruisePane()));
}

// Selecting a channel while the preset section is collapsed costs no request; the read is put off
// until the section opens and is then done once for that channel.
TEST_F(RightPaneTest, AnUpdateWhileCollapsedRunsOnceOnOpening)
{
    auto fnPresetReads = []() {
        int n = 0;
        for (const auto &tReq : s_pRec->Requests(kPtzCfgPath)) {
            // Counts preset reads alone, as cruise reads use the same path. The comparison adds 1
            // for a match and 0 otherwise.
            n += Body(tReq).find("PtzPresetAll") != std::string::npos;
        }
        return n;
    };
    Select(2);
    SettleUpdate();
    ASSERT_TRUE(s_pRec->ClearLog());
    Select(5);
    SettleUpdate();
    // The delayed update has run by now, so a count of 0 means the read was held back, not that it
    // is still to come.
    EXPECT_EQ(0, fnPresetReads());
    QTest::mouseClick(Headers()[1], Qt::LeftButton);
    // Checked without a wait: the read is made within the click that opens the section.
    EXPECT_EQ(1, fnPresetReads());
    QTest::mouseClick(Headers()[1], Qt::LeftButton);
    QTest::mouseClick(Headers()[1], Qt::LeftButton);
    // Two more clicks closed and reopened the section, and the channel had not changed, so nothing
    // is read again.
    EXPECT_EQ(1, fnPresetReads());
}

// ---- the image section -------------------------------------------------------------------------

nlohmann::json ImageParam(int nBright, int nContrast, int nSaturation, int nSharpness)
{
    // Each setting is a triple such as ["Brightness", {}, "50"], with the number as text. The
    // arrays are asked for by name so that the JSON library does not pick a type from the braces,
    // and an array keeps the settings in this order.
    nlohmann::json t = nlohmann::json::array();
    const std::pair<const char *, int> atValues[] = {
        {"Brightness", nBright}, {"Contrast", nContrast}, {"Saturation", nSaturation}, {"Sharpness", nSharpness}};
    for (const auto &tValue : atValues) {
        t.push_back(nlohmann::json::array({tValue.first, nlohmann::json::object(), std::to_string(tValue.second)}));
    }
    return t;
}

// The four settings get different values, 50 to 80, so that two swapped sliders would show. The
// slider named m_sliderHue carries the fourth one, Sharpness.
TEST_F(RightPaneTest, ImageSlidersShowAndWriteTheChannelsSettings)
{
    ASSERT_TRUE(s_pRec->SetState({{"image", {{"groups", {{"ImageParam", ImageParam(50, 60, 70, 80)}}}}}}));
    Select(2);
    Open({4});
    const char *const aszSliders[] = {"m_sliderBright", "m_sliderContrast", "m_sliderSaturation", "m_sliderHue"};
    const char *const aszLabels[] = {"m_labelBrightValue", "m_labelContrastValue", "m_labelSaturationValue",
                                     "m_labelHueValue"};
    // Waits for 80 on the last slider as the sign that the channel's settings have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Slider("m_sliderHue")->value() == 80; }, kWaitMs));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(50 + 10 * i, Slider(aszSliders[i])->value());
        EXPECT_EQ(std::to_string(50 + 10 * i),
                  s_pPane->findChild<QLabel *>(aszLabels[i])->text().toStdString());
    }
    SettleUpdate();
    // Filling the sliders from the recorder must not count as a change by the user and be written
    // back.
    EXPECT_TRUE(s_pRec->Requests(kSetIspPath).empty());

    // a drag writes once, at release
    QSlider *pBright = Slider("m_sliderBright");
    QStyleOptionSlider tOpt;
    // The style needs the slider's range and position to work out where the handle is. The option
    // is filled by hand because QSlider's own initStyleOption is protected.
    tOpt.initFrom(pBright);
    tOpt.orientation = pBright->orientation();
    tOpt.minimum = pBright->minimum();
    tOpt.maximum = pBright->maximum();
    tOpt.sliderPosition = pBright->value();
    tOpt.sliderValue = pBright->value();
    const QRect rcHandle =
        pBright->style()->subControlRect(QStyle::CC_Slider, &tOpt, QStyle::SC_SliderHandle, pBright);
    QTest::mousePress(pBright, Qt::LeftButton, Qt::NoModifier, rcHandle.center());
    // QTest's moves carry no held button: a drag is sent as the mouse would
    for (int i = 1; i <= 5; i++) {
        const QPoint pt = rcHandle.center() + QPoint(4 * i, 0);
        // A move has no button that caused it, hence NoButton, but carries the left one as held;
        // without that the slider would not take it as a drag.
        QMouseEvent tMove(QEvent::MouseMove, pt, pBright->mapToGlobal(pt), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pBright, &tMove);
    }
    EXPECT_TRUE(s_pRec->Requests(kSetIspPath).empty());
    QTest::mouseRelease(pBright, Qt::LeftButton, Qt::NoModifier, rcHandle.center() + QPoint(20, 0));
    // How far 20 pixels move the value depends on the slider's width and style, so the case takes
    // the result from the slider and compares the request with it.
    const int nDragged = pBright->value();
    EXPECT_GT(nDragged, 50);
    auto vecSet = s_pRec->Requests(kSetIspPath);
    ASSERT_EQ(1u, vecSet.size());
    EXPECT_EQ(std::to_string(nDragged), Tag(Body(vecSet[0]), "Brightness"));
    // The write carries the other settings along with the changed one, so Sharpness has to go out
    // with its present value of 80.
    EXPECT_EQ("80", Tag(Body(vecSet[0]), "Sharpness"));

    // a click beside the handle moves a page and writes at once
    QSlider *pContrast = Slider("m_sliderContrast");
    // Three pixels from the right edge lies beyond the handle at 60, so the click pages upward.
    QTest::mouseClick(pContrast, Qt::LeftButton, Qt::NoModifier, QPoint(pContrast->width() - 3, pContrast->height() / 2));
    EXPECT_EQ(60 + pContrast->pageStep(), pContrast->value());
    vecSet = s_pRec->Requests(kSetIspPath);
    // The log has not been cleared since the drag: the first request is the drag's, the second
    // this click's.
    ASSERT_EQ(2u, vecSet.size());
    EXPECT_EQ(std::to_string(60 + pContrast->pageStep()), Tag(Body(vecSet[1]), "Contrast"));

    // keys and the wheel move nothing
    QSlider *pHue = Slider("m_sliderHue");
    pHue->setFocus();
    QTest::keyClick(pHue, Qt::Key_Right);
    QTest::keyClick(pHue, Qt::Key_PageUp);
    // An angle of 120 is one notch of an ordinary wheel, enough to move a plain QSlider.
    QWheelEvent tWheel(QPointF(10, 5), QPointF(pHue->mapToGlobal(QPoint(10, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pHue, &tWheel);
    EXPECT_EQ(80, pHue->value());
    EXPECT_EQ(2u, s_pRec->Requests(kSetIspPath).size());

    // a channel the recorder does not know reads as zeros
    Select(40);
    // The slider stood at 80, so reaching 0 shows that the new channel's read has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Slider("m_sliderHue")->value() == 0; }, kWaitMs));
    for (const char *szSlider : aszSliders) {
        EXPECT_EQ(0, Slider(szSlider)->value());
    }
    // Still the two writes from before: the zeros shown for this channel are not sent back as
    // settings.
    EXPECT_EQ(2u, s_pRec->Requests(kSetIspPath).size());
}

// The expected menu is built from the channel's configuration read through the SDK, then compared
// with what the button pops up. Picking the last entry has to send a load of the second user
// scene.
TEST_F(RightPaneTest, SceneMenuFollowsTheChannelsOffersAndLoadsAUserScene)
{
    Select(2);
    Open({4});
    // Lets the column finish its own reads for the channel before the case goes on.
    SettleUpdate();
    // What the channel offers, as the SDK reads it.
    auto ptCfg = std::make_unique<TNetIspSceneModeCfg>();
    memset(ptCfg.get(), 0, sizeof(*ptCfg));
    ptCfg->nChnId = 2;
    ASSERT_EQ(0, NET_GetIspSceneModeCfg(m_dwLogin, ptCfg.get()));
    // The order here is the order expected in the menu. Each built-in mode is a bit in dwModeOpt,
    // and a mode whose bit is not set gets no entry.
    const std::pair<uint32_t, const char *> atWords[] = {
        {NET_SCENE_STANDARD, "标准模式"},    {NET_SCENE_COURT, "室内模式"},        {NET_SCENE_VEHICLE, "车载模式"},
        {NET_SCENE_SPEED_20_30, "20-30km/h"}, {NET_SCENE_SPEED_30_40, "30-40km/h"}, {NET_SCENE_SPEED_40_50, "40-50km/h"},
        {NET_SCENE_SPEED_50_60, "50-60km/h"}, {NET_SCENE_BLC, "背光模式"},          {NET_SCENE_FACE, "人脸模式"}};
    QStringList listWant;
    for (const auto &tWord : atWords) {
        if (ptCfg->dwModeOpt & tWord.first) {
            listWant << QString::fromUtf8(tWord.second);
        }
    }
    // Guards the comparison below against passing on a nearly empty menu.
    ASSERT_GE(listWant.size(), 3);
    // The case picks and checks atCustom[1], so there have to be two user scenes. They follow the
    // built-in modes in the menu.
    ASSERT_EQ(2, ptCfg->nCustomNum);
    listWant << QString::fromUtf8(ptCfg->atCustom[0].achName) << QString::fromUtf8(ptCfg->atCustom[1].achName);

    QPushButton *pScene = s_pPane->IspPane()->findChild<QPushButton *>("m_btnSenceParam");
    // The pane keeps this button hidden. It is shown for the click and hidden again afterwards, as
    // the column is shared with other cases.
    ASSERT_TRUE(pScene->isHidden());
    pScene->show();
    QStringList listShown;
    bool bMenu = false;
    QTimer tPick;
    // The menu may hold the click until it closes, so it is answered from a timer started
    // beforehand. Until a menu is up, the function returns and tries again 50 ms later.
    QObject::connect(&tPick, &QTimer::timeout, [&]() {
        auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (pMenu == nullptr) {
            return;
        }
        // Stopped before the entry is triggered, so that events handled meanwhile cannot run this
        // function a second time and list the entries twice.
        tPick.stop();
        bMenu = true;
        for (QAction *pAction : pMenu->actions()) {
            listShown << pAction->text();
        }
        // The last entry is the second user scene, atCustom[1].
        pMenu->actions().last()->trigger();
        pMenu->close();
    });
    tPick.start(50);
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mouseClick(pScene, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&bMenu]() { return bMenu; }, kWaitMs));
    pScene->hide();
    EXPECT_EQ(listWant, listShown);
    const auto vecSet = s_pRec->Requests(kSetIspPath);
    ASSERT_EQ(1u, vecSet.size());
    const std::string strBody = Body(vecSet[0]);
    EXPECT_EQ("user_load", Tag(strBody, "Mode")) << strBody;
    EXPECT_NE(std::string::npos, strBody.find("num=\"1\"")) << strBody;
    // The request has to name the scene by the index the channel gave it, not by its place in the
    // menu.
    EXPECT_EQ(std::to_string(ptCfg->atCustom[1].nIndex), Tag(strBody, "Index")) << strBody;
    EXPECT_EQ(ptCfg->atCustom[1].achName, Tag(strBody, "Name")) << strBody;
}

}  // namespace
