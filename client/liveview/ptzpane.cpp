/*
 * Turns button presses into PTZ commands for the channel that a caller-supplied function reports
 * as selected. One table gives each button its name, icon, tip and command, and the constructor
 * builds, wires and lays out the buttons from it. Two signal mappers carry the same command number
 * to a handler for the press, which adds the slider's speed, and to one for the click, which looks
 * up the matching stop. Both handlers send through SendCmd, which checks the user's right on the
 * channel and shows failures as a tip on the live-view page.
 */
#include "ptzpane.h"

#include <string.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalMapper>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariant>

#include "clientlog.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "netsdkcap.h"
#include "netsdkerrno.h"
#include "netsdklive.h"
#include "preview.h"

namespace {

struct TPtzButtonDef {
    const char *szName;
    int nGlyph;
    const char *szTip;
    int nCmd;
};

// The order matters: the constructor picks buttons by index for the layout and for the special tip
// at index 4. A new row belongs at the end, or the indexes there must move with it.
const TPtzButtonDef g_atPtzButtons[] = {
    {"m_btnMoveLeftUp", ICONFONT_MoveLeftUp, "左上", NET_PTZCMD_MOVE_LEFTUP},
    {"m_btnMoveUp", ICONFONT_ArrowUp, "上", NET_PTZCMD_MOVE_UP},
    {"m_btnMoveRightUp", ICONFONT_MoveRightUp, "右上", NET_PTZCMD_MOVE_RIGHTUP},
    {"m_btnMoveLeft", ICONFONT_ArrowLeft, "左", NET_PTZCMD_MOVE_LEFT},
    {"m_btnReset", ICONFONT_PtzReset, "复位", NET_PTZCMD_RESET},
    {"m_btnMoveRight", ICONFONT_ArrowRight, "右", NET_PTZCMD_MOVE_RIGHT},
    {"m_btnMoveLeftDown", ICONFONT_MoveLeftDown, "左下", NET_PTZCMD_MOVE_LEFTDOWN},
    {"m_btnMoveDown", ICONFONT_ArrowDown, "下", NET_PTZCMD_MOVE_DOWN},
    {"m_btnMoveRightDown", ICONFONT_MoveRightDown, "右下", NET_PTZCMD_MOVE_RIGHTDOWN},
    {"m_btnFocusFar", ICONFONT_FocusFar, "调焦+", NET_PTZCMD_FOCUS_FAR},
    {"m_btnFocusNear", ICONFONT_FocusNear, "调焦-", NET_PTZCMD_FOCUS_NEAR},
    {"m_btnIrisPlus", ICONFONT_IrisPlus, "光圈+", NET_PTZCMD_IRIS_PLUS},
    {"m_btnIrisMinus", ICONFONT_IrisMinus, "光圈-", NET_PTZCMD_IRIS_MINUS},
    {"m_btnFocusAuto", ICONFONT_AutoMode, "自动调焦", NET_PTZCMD_FOCUS_AUTO},
    {"m_btnIrisAuto", ICONFONT_AutoMode, "自动光圈", NET_PTZCMD_IRIS_AUTO},
    {"m_btnZoomTele", ICONFONT_ZoomTele, "拉近", NET_PTZCMD_ZOOM_TELE},
    {"m_btnZoomWide", ICONFONT_ZoomWide, "拉远", NET_PTZCMD_ZOOM_WIDE},
    {"m_btnLightOpen", ICONFONT_LightOpen, "开灯", NET_PTZCMD_LIGHT_OPEN},
    {"m_btnLightClose", ICONFONT_LightClose, "关灯", NET_PTZCMD_LIGHT_CLOSE},
    {"m_btnWiperOpen", ICONFONT_WiperOpen, "开雨刷", NET_PTZCMD_WIPER_OPEN},
    {"m_btnWiperClose", ICONFONT_WiperClose, "关雨刷", NET_PTZCMD_WIPER_CLOSE},
};

// The stop that ends a held action; 0 for actions that need none.
int PtzStopCmd(int nCmd)
{
    // One stop covers the directions. The range test relies on the movement constants being
    // numbered without a break between these two, so another command numbered in between would
    // also get a movement stop.
    if (nCmd >= NET_PTZCMD_MOVE_UP && nCmd <= NET_PTZCMD_MOVE_RIGHTDOWN) {
        return NET_PTZCMD_MOVE_STOP;
    }
    switch (nCmd) {
    case NET_PTZCMD_FOCUS_FAR:
    case NET_PTZCMD_FOCUS_NEAR:
        return NET_PTZCMD_FOCUS_STOP;
    case NET_PTZCMD_IRIS_PLUS:
    case NET_PTZCMD_IRIS_MINUS:
        return NET_PTZCMD_IRIS_STOP;
    case NET_PTZCMD_ZOOM_TELE:
    case NET_PTZCMD_ZOOM_WIDE:
        return NET_PTZCMD_ZOOM_STOP;
    default:
        return 0;
    }
}

bool IsPtzDevClass()
{
    return CDataMgr::GetInstance()->GetDevCap().eDevClass == NET_DEVCLASS_PTZ;
}

// Does nothing while no live-view page is registered with the data manager.
void ShowPtzTip(int nErr, const char *szFunc)
{
    CPreview *pPreview = CDataMgr::GetInstance()->m_pPreview;
    if (pPreview != nullptr) {
        pPreview->ShowTipInfo(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nErr, szFunc, __LINE__)), true);
    }
}

}  // namespace

CPtzPane::CPtzPane(TSelChnFn fnSelChn, QWidget *pParent) : QWidget(pParent), m_fnSelChn(std::move(fnSelChn))
{
    setProperty("form", "ptzpane");
    setMinimumSize(200, 200);

    m_pPushedMapper = new QSignalMapper(this);
    m_pUnPushedMapper = new QSignalMapper(this);
    // Holds the buttons under their table index for the layout code below. The pane owns them as
    // their parent, so the array can go out of scope.
    QPushButton *apButtons[sizeof(g_atPtzButtons) / sizeof(g_atPtzButtons[0])];
    for (size_t i = 0; i < sizeof(g_atPtzButtons) / sizeof(g_atPtzButtons[0]); i++) {
        const TPtzButtonDef &tDef = g_atPtzButtons[i];
        auto *pBtn = new QPushButton(this);
        pBtn->setObjectName(tDef.szName);
        pBtn->setFixedSize(33, 33);
        pBtn->setToolTip(QString::fromUtf8(tDef.szTip));
        SetIconfontBtn(pBtn, tDef.nGlyph, 26);
        // Both mappers get the start command, not the stop. OnSignalUnPushedMapped derives the
        // stop from it.
        m_pPushedMapper->setMapping(pBtn, tDef.nCmd);
        m_pUnPushedMapper->setMapping(pBtn, tDef.nCmd);
        apButtons[i] = pBtn;
    }
    if (IsPtzDevClass()) {
        // Index 4 is the reset button. On this device class its press toggles the horizontal scan,
        // so the tip names that instead.
        apButtons[4]->setToolTip(QString::fromUtf8("水平巡航"));
    }
    for (QPushButton *pBtn : findChildren<QPushButton *>()) {
        connect(pBtn, SIGNAL(pressed()), m_pPushedMapper, SLOT(map()));
        connect(pBtn, SIGNAL(pressed()), pBtn, SLOT(setFocus()));
        connect(pBtn, SIGNAL(clicked()), m_pUnPushedMapper, SLOT(map()));
        connect(pBtn, SIGNAL(clicked()), pBtn, SLOT(setFocus()));
    }
    connect(m_pPushedMapper, SIGNAL(mapped(int)), this, SLOT(OnSignalPushedMapped(int)));
    connect(m_pUnPushedMapper, SIGNAL(mapped(int)), this, SLOT(OnSignalUnPushedMapped(int)));

    m_sliderStep = new QSlider(Qt::Horizontal, this);
    m_sliderStep->setObjectName("m_sliderStep");
    m_sliderStep->setRange(0, 100);
    m_sliderStep->setValue(50);
    m_sliderStep->setToolTip(QString::fromUtf8("步长"));

    auto fnGrid = []() {
        auto *pGrid = new QGridLayout;
        pGrid->setContentsMargins(0, 0, 0, 0);
        pGrid->setSpacing(1);
        return pGrid;
    };
    // The pad is the table's first nine buttons, three to a row.
    QGridLayout *pPad = fnGrid();
    for (int i = 0; i < 9; i++) {
        // Index 5, the right arrow, lands in row 1, column 2.
        pPad->addWidget(apButtons[i], i / 3, i % 3);
    }
    QGridLayout *pZoom = fnGrid();
    pZoom->addWidget(m_sliderStep, 0, 0, 1, 2);
    pZoom->addWidget(apButtons[15], 1, 0);
    pZoom->addWidget(apButtons[16], 1, 1);
    QGridLayout *pLens = fnGrid();
    // Reordered so that focus fills the left column and iris the right: i = 1 takes button 11,
    // iris plus, into row 0, column 1, and the two automatic modes share the last row.
    const int anLens[] = {9, 11, 10, 12, 13, 14};
    for (int i = 0; i < 6; i++) {
        pLens->addWidget(apButtons[anLens[i]], i / 2, i % 2);
    }
    QGridLayout *pAux = fnGrid();
    for (int i = 0; i < 4; i++) {
        // Indexes 17 to 20: the light pair in the first row, the wiper pair in the second.
        pAux->addWidget(apButtons[17 + i], i / 2, i % 2);
    }
    auto fnColumn = [](QGridLayout *pTop, QGridLayout *pBottom) {
        auto *pColumn = new QVBoxLayout;
        pColumn->setContentsMargins(0, 0, 0, 0);
        pColumn->setSpacing(4);
        pColumn->addLayout(pTop);
        pColumn->addLayout(pBottom);
        return pColumn;
    };
    auto *pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->setSpacing(16);
    pLayout->addStretch();
    pLayout->addLayout(fnColumn(pPad, pZoom));
    pLayout->addLayout(fnColumn(pLens, pAux));
    pLayout->addStretch();
}

void CPtzPane::Reset()
{
    // Clears the local flag and sends nothing to the device. The next scan press therefore sends a
    // start.
    m_bHorizonScan = false;
}

void CPtzPane::OnSignalPushedMapped(int nCmd)
{
    SCENARA_LOG(4, "nCmd=%d\n", nCmd);
    TNetPtzCmd tCmd;
    // Zeroing matters because the branches below set just the speeds their command uses.
    memset(&tCmd, 0, sizeof(tCmd));
    // Without a selection function the channel is 0, which the check below treats as no window
    // selected.
    tCmd.nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    if (tCmd.nChnId < 1) {
        return;
    }
    tCmd.eCmdType = nCmd;
    const int nSpeed = m_sliderStep->value();
    // With the slider at 50, up sends tilt 50 and pan 0, while left-up sends 50 for both. A
    // command that matches no branch goes out with all three speeds at 0.
    if (nCmd == NET_PTZCMD_MOVE_UP || nCmd == NET_PTZCMD_MOVE_DOWN) {
        tCmd.nTilSpeed = nSpeed;
    } else if (nCmd == NET_PTZCMD_MOVE_LEFT || nCmd == NET_PTZCMD_MOVE_RIGHT) {
        tCmd.nPanSpeed = nSpeed;
    } else if (nCmd >= NET_PTZCMD_MOVE_LEFTUP && nCmd <= NET_PTZCMD_MOVE_RIGHTDOWN) {
        tCmd.nPanSpeed = nSpeed;
        tCmd.nTilSpeed = nSpeed;
    } else if (nCmd == NET_PTZCMD_FOCUS_FAR || nCmd == NET_PTZCMD_FOCUS_NEAR || nCmd == NET_PTZCMD_ZOOM_TELE ||
               nCmd == NET_PTZCMD_ZOOM_WIDE) {
        tCmd.nIspSpeed = nSpeed;
    }
    if (nCmd == NET_PTZCMD_RESET && IsPtzDevClass()) {
        // The command must be chosen before the flag flips: false sends a start and becomes true,
        // so the next press sends a stop.
        tCmd.eCmdType = m_bHorizonScan ? NET_PTZCMD_HORIZONSCAN_STOP : NET_PTZCMD_HORIZONSCAN_START;
        m_bHorizonScan = !m_bHorizonScan;
    }
    const int nRet = SendCmd(tCmd, "CPtzPane::OnSignalPushedMapped");
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_SendPtzCmd fail, nRet=%d\n", nRet);
    }
}

void CPtzPane::OnSignalUnPushedMapped(int nCmd)
{
    SCENARA_LOG(4, "nCmd=%d\n", nCmd);
    TNetPtzCmd tCmd;
    memset(&tCmd, 0, sizeof(tCmd));
    tCmd.nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    if (tCmd.nChnId < 1) {
        return;
    }
    tCmd.eCmdType = PtzStopCmd(nCmd);
    // Actions without a stop end here, so releasing a light or wiper button sends nothing.
    if (tCmd.eCmdType == 0) {
        return;
    }
    const int nRet = SendCmd(tCmd, "CPtzPane::OnSignalUnPushedMapped");
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_SendPtzCmd fail, nRet=%d\n", nRet);
    }
}

// Shows the tip for a refusal or a failed send itself, so the callers just log the returned code.
// szFunc names the calling handler in the tip's text lookup.
int CPtzPane::SendCmd(TNetPtzCmd tCmd, const char *szFunc)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // A user without the PTZ right on the channel steers nothing from here.
    if (!pMgr->UserChnPermCheck(tCmd.nChnId, CHNPERMTYPE_PTZ)) {
        SCENARA_LOG(2, "user not CHNPERMTYPE_PTZ Perm, nChnId=%d\n", tCmd.nChnId);
        ShowPtzTip(ERR_NET_NO_POWER, szFunc);
        // Returns before the SDK call, so a refused command never reaches the device.
        return ERR_NET_NO_POWER;
    }
    const int nRet = NET_SendPtzCmd(pMgr->GetLoginHandle(), tCmd);
    if (nRet != NET_OK) {
        ShowPtzTip(nRet, szFunc);
    }
    return nRet;
}
