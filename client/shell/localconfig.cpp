/*
 * Builds the settings page in code and moves values between its controls and the local settings
 * store. The constructor lays out the sections through a few row helpers; LoadConfig fills the
 * controls from the store, and the save button gathers them into one map that is written in a
 * single call. The path rows are driven by their setting id: one map from id to edit serves
 * loading, saving and the browse and open buttons, whose clicks arrive with the id through signal
 * mappers. Edits stay on the page until they are saved.
 */
#include "localconfig.h"

#include <QVariant>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalMapper>
#include <QUrl>
#include <QVBoxLayout>

#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "localcfg.h"
#include "preview.h"

namespace {
const int kLabelWidth = 150;
const int kPathEditWidth = 450;
const int kLanguageChinese = 1;

void SetPathText(QLineEdit *pEdit, QString strPath)
{
    // The path arrives by value, so the replacement leaves the caller's text alone. The edits show
    // forward slashes even when the store holds native separators.
    pEdit->setText(strPath.replace('\\', '/'));
}

// Made without a parent; the row's layout adopts the button in AddRow. The fixed width lines the
// choices up in columns across the rows.
QRadioButton *MakeRadio(const QString &strText)
{
    auto *pButton = new QRadioButton(strText);
    pButton->setFixedWidth(kLabelWidth);
    return pButton;
}
}  // namespace

CLocalConfig::CLocalConfig(QWidget *pParent) : QWidget(pParent)
{
    setProperty("form", "localconfig");
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    // The rows scroll rather than hold the main window above its 768 pixels.
    auto *pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(0, 0, 0, 0);
    auto *pScroll = new QScrollArea;
    pScroll->setObjectName("localconfigscroll");
    pScroll->setFrameShape(QFrame::NoFrame);
    // Lets the sheet follow the width of the scroll area instead of keeping its own size.
    pScroll->setWidgetResizable(true);
    // The selectors name two objects, so the transparency does not spread to the controls inside
    // them.
    pScroll->setStyleSheet("QScrollArea#localconfigscroll, QWidget#localconfigsheet {background: transparent;}");
    pPage->addWidget(pScroll);
    auto *pSheet = new QWidget;
    pSheet->setObjectName("localconfigsheet");
    pScroll->setWidget(pSheet);
    // The viewport is a widget of its own and would otherwise fill its background behind the
    // transparent sheet.
    pScroll->viewport()->setAutoFillBackground(false);

    auto *pOuter = new QVBoxLayout(pSheet);
    pOuter->setContentsMargins(160, 10, 160, 0);
    auto *pContentWidget = new QWidget;
    auto *pContent = new QVBoxLayout(pContentWidget);
    pOuter->addWidget(pContentWidget);
    // Takes up spare height, so the sections stay at the top of a tall window.
    pOuter->addStretch();

    QVBoxLayout *pGeneral = AddSection(pContent, tr("常规"));
    m_comboBoxLanguage = new QComboBox;
    m_comboBoxLanguage->setFixedWidth(kLabelWidth);
    AddRow(pGeneral, tr("语言"), {m_comboBoxLanguage});
    m_checkBoxCheckUpgrade = new QCheckBox;
    m_pRowCheckUpgrade = AddRow(pGeneral, tr("自动检查更新"), {m_checkBoxCheckUpgrade});
    // The row is hidden, yet its box is still loaded and saved, so the stored value survives a
    // save from this page.
    m_pRowCheckUpgrade->hide();

    QVBoxLayout *pPlay = AddSection(pContent, tr("播放参数"));
    m_radioButtonTcp = MakeRadio("TCP");
    m_radioButtonUdp = MakeRadio("UDP");
    AddRadioRow(pPlay, tr("协议类型"), {m_radioButtonTcp, m_radioButtonUdp});
    m_radioButtonMainStream = MakeRadio(tr("主流优先"));
    m_radioButtonSecondStream = MakeRadio(tr("辅流优先"));
    m_pRowStreamType = AddRadioRow(pPlay, tr("码流类型"), {m_radioButtonMainStream, m_radioButtonSecondStream});
    m_radioButtonRealtime = MakeRadio(tr("实时"));
    m_radioButtonFixedframerate = MakeRadio(tr("均衡"));
    m_radioButtonRealtimebalanced = MakeRadio(tr("流畅"));
    AddRadioRow(pPlay, tr("播放性能"), {m_radioButtonRealtime, m_radioButtonFixedframerate, m_radioButtonRealtimebalanced});
    m_radioButtonRestoreLastPreviewYes = MakeRadio(tr("启用"));
    m_radioButtonRestoreLastPreviewNo = MakeRadio(tr("禁用"));
    m_pRowRestoreLastPreview = AddRadioRow(pPlay, tr("恢复上次预览"),
                                           {m_radioButtonRestoreLastPreviewYes, m_radioButtonRestoreLastPreviewNo});
    m_radioButtonIntellRuleYes = MakeRadio(tr("启用"));
    m_radioButtonIntellRuleNo = MakeRadio(tr("禁用"));
    AddRadioRow(pPlay, tr("智能信息"), {m_radioButtonIntellRuleYes, m_radioButtonIntellRuleNo});

    // Both mappers must exist before the first AddPathRow call, which registers its buttons with
    // them.
    m_pViewMapper = new QSignalMapper(this);
    m_pOpenMapper = new QSignalMapper(this);
    QVBoxLayout *pRecord = AddSection(pContent, tr("录像"));
    m_radioButton256M = MakeRadio("256M");
    m_radioButton512M = MakeRadio("512M");
    m_radioButton1G = MakeRadio("1G");
    AddRadioRow(pRecord, tr("录像文件打包大小"), {m_radioButton256M, m_radioButton512M, m_radioButton1G});
    // AddRadioRow returns the row and not its group, so the group is fetched from one of the
    // buttons.
    m_pGroupRecSize = m_radioButton256M->group();
    // The id passed here links the edit, both buttons and the stored key; a wrong id would load
    // and save another folder.
    AddPathRow(pRecord, tr("浏览录像保存路径"), LOCALCFG_RECORD_LOCALRECPATH, m_lineEditViewRecPath);
    AddPathRow(pRecord, tr("回放剪辑保存路径"), LOCALCFG_RECORD_PLAYBACKCUTPATH, m_lineEditPlaybackCutPath);
    AddPathRow(pRecord, tr("下载录像保存路径"), LOCALCFG_RECORD_DOWNLOADRECPATH, m_lineEditDownRecPath);

    QVBoxLayout *pSnap = AddSection(pContent, tr("抓拍"));
    AddPathRow(pSnap, tr("浏览抓拍保存路径"), LOCALCFG_SNAP_LOCALPICPATH, m_lineEditViewSnapPath);
    AddPathRow(pSnap, tr("回放抓拍保存路径"), LOCALCFG_SNAP_PLAYBACKPICPATH, m_lineEditPlaybackSnapPath);
    AddPathRow(pSnap, tr("下载抓拍保存路径"), LOCALCFG_SNAP_DOWNLOADPICPATH, m_lineEditDownSnapPath);

    auto *pBottom = new QHBoxLayout;
    pBottom->setContentsMargins(8, 8, 8, 8);
    auto *pSpacer = new QLabel;
    pSpacer->setFixedWidth(kLabelWidth);
    pBottom->addWidget(pSpacer);
    auto *pBtnSave = new QPushButton(tr("保存"));
    pBtnSave->setObjectName("localconfigsave");
    pBottom->addWidget(pBtnSave);
    pBottom->addStretch();
    pContent->addLayout(pBottom);

    // QSignalMapper has several mapped signals; the signature in the text picks the one that
    // carries the int id.
    connect(m_pViewMapper, SIGNAL(mapped(int)), this, SLOT(OnBtnViewClicked(int)));
    connect(m_pOpenMapper, SIGNAL(mapped(int)), this, SLOT(OnBtnOpenClicked(int)));
    connect(pBtnSave, SIGNAL(clicked()), this, SLOT(OnBtnSaveCliecked()));
}

// Adds a bold title and returns an empty layout beneath it, into which the caller puts its rows.
QVBoxLayout *CLocalConfig::AddSection(QVBoxLayout *pContent, const QString &strTitle)
{
    auto *pTitle = new QLabel(strTitle);
    pTitle->setObjectName("localconfigsection");
    QFont tFont = pTitle->font();
    tFont.setBold(true);
    pTitle->setFont(tFont);
    pContent->addWidget(pTitle);
    auto *pSection = new QVBoxLayout;
    pSection->setContentsMargins(0, 4, 0, 12);
    pContent->addLayout(pSection);
    return pSection;
}

// Wraps label and controls in one widget, so hiding the returned row hides them all together. The
// layouts take ownership of everything passed in.
QWidget *CLocalConfig::AddRow(QVBoxLayout *pSection, const QString &strLabel, const QList<QWidget *> &listControls,
                              bool bLabelTip)
{
    auto *pRow = new QWidget;
    auto *pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 2, 0, 2);
    auto *pLabel = new QLabel(strLabel);
    pLabel->setFixedWidth(kLabelWidth);
    if (bLabelTip) {
        pLabel->setToolTip(strLabel);
    }
    pLayout->addWidget(pLabel);
    for (QWidget *pControl : listControls) {
        pLayout->addWidget(pControl);
    }
    pLayout->addStretch();
    pSection->addWidget(pRow);
    return pRow;
}

QWidget *CLocalConfig::AddRadioRow(QVBoxLayout *pSection, const QString &strLabel,
                                   const QList<QRadioButton *> &listButtons)
{
    // The page owns the group, which gives the row a single choice. LoadConfig later suspends that
    // rule for the record size.
    auto *pGroup = new QButtonGroup(this);
    pGroup->setExclusive(true);
    QList<QWidget *> listControls;
    for (QRadioButton *pButton : listButtons) {
        pGroup->addButton(pButton);
        listControls.append(pButton);
    }
    return AddRow(pSection, strLabel, listControls);
}

// pEdit is a reference to the caller's member pointer, which is set here. The same edit also goes
// into m_mapPathEdit, so load, save and both button slots reach it by id.
void CLocalConfig::AddPathRow(QVBoxLayout *pSection, const QString &strLabel, int nId, QLineEdit *&pEdit)
{
    pEdit = new QLineEdit;
    pEdit->setFixedWidth(kPathEditWidth);
    auto *pBtnView = new QPushButton(tr("浏览"));
    auto *pBtnOpen = new QPushButton(tr("打开目录"));
    for (QPushButton *pButton : {pBtnView, pBtnOpen}) {
        pButton->setProperty("form", "opendirbtn");
    }
    // The id is written in hexadecimal: 0x4000002 gives "view_4000002" and "open_4000002".
    pBtnView->setObjectName(QString("view_%1").arg(nId, 0, 16));
    pBtnOpen->setObjectName(QString("open_%1").arg(nId, 0, 16));
    AddRow(pSection, strLabel, {pEdit, pBtnView, pBtnOpen}, true);
    // A click runs the mapper's map() slot, which finds the sender's id and emits mapped(id) to
    // the slots connected in the constructor.
    m_pViewMapper->setMapping(pBtnView, nId);
    m_pOpenMapper->setMapping(pBtnOpen, nId);
    connect(pBtnView, SIGNAL(clicked()), m_pViewMapper, SLOT(map()));
    connect(pBtnOpen, SIGNAL(clicked()), m_pOpenMapper, SLOT(map()));
    m_mapPathEdit.insert(nId, pEdit);
}

// Overwrites every control with the stored values, so unsaved edits are lost when it is called.
void CLocalConfig::LoadConfig()
{
    // Taken anew on each call, because the device class can differ after another login.
    const uint32_t dwDevClass = CDataMgr::GetInstance()->GetDevCap().eDevClass;
    const bool bCamera = dwDevClass == NET_DEVCLASS_IPC || dwDevClass == NET_DEVCLASS_PTZ;
    // The rows are only hidden; their buttons are still set below and written back on save.
    m_pRowStreamType->setVisible(!bCamera);
    m_pRowRestoreLastPreview->setVisible(!bCamera);

    // Chinese is the one language the client ships, whatever the file says.
    m_comboBoxLanguage->clear();
    m_comboBoxLanguage->addItem(tr("简体中文"), kLanguageChinese);
    m_comboBoxLanguage->setCurrentIndex(0);

    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    QString strValue;
    pCfg->GetValue(LOCALCFG_BASICS_CHECKUPGRADE, strValue);
    m_checkBoxCheckUpgrade->setChecked(strValue == "true");
    // Any text other than "tcp" selects UDP, an empty one included.
    pCfg->GetValue(LOCALCFG_PLAYPARM_PROTYPE, strValue);
    (strValue == "tcp" ? m_radioButtonTcp : m_radioButtonUdp)->setChecked(true);
    pCfg->GetValue(LOCALCFG_PLAYPARM_BITSTREAMTYPE, strValue);
    (strValue == "1" ? m_radioButtonMainStream : m_radioButtonSecondStream)->setChecked(true);
    pCfg->GetValue(LOCALCFG_PLAYPARM_PERFORMANCE, strValue);
    // An unknown text falls through to the realtime button, and the next save then stores it as
    // "1".
    if (strValue == "2") {
        m_radioButtonFixedframerate->setChecked(true);
    } else if (strValue == "3") {
        m_radioButtonRealtimebalanced->setChecked(true);
    } else {
        m_radioButtonRealtime->setChecked(true);
    }
    pCfg->GetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, strValue);
    (strValue == "true" ? m_radioButtonRestoreLastPreviewYes : m_radioButtonRestoreLastPreviewNo)->setChecked(true);
    (pCfg->IsShowIntellRule() ? m_radioButtonIntellRuleYes : m_radioButtonIntellRuleNo)->setChecked(true);

    // An exclusive group cannot uncheck its last button: lift it for a size
    // the page does not offer.
    pCfg->GetValue(LOCALCFG_RECORD_RECSIZE, strValue);
    m_pGroupRecSize->setExclusive(false);
    // A stored "600", for example, leaves all three buttons unchecked. With exclusivity still on,
    // the button checked last would stay checked and show a size that is not stored.
    m_radioButton256M->setChecked(strValue == "256");
    m_radioButton512M->setChecked(strValue == "512");
    m_radioButton1G->setChecked(strValue == "1024");
    m_pGroupRecSize->setExclusive(true);

    for (auto it = m_mapPathEdit.constBegin(); it != m_mapPathEdit.constEnd(); ++it) {
        // The map keys are plain ints, while the store expects its enum. They come from
        // AddPathRow, so each names a path setting.
        pCfg->GetValue(static_cast<ELocalCfgKey>(it.key()), strValue);
        SetPathText(it.value(), strValue);
    }
}

void CLocalConfig::OnLoginFinish() {}

// Collects all controls first and then writes once. SaveConfig stores an empty text for an id
// missing from the map, so a new setting in one of its four groups must be added here as well.
void CLocalConfig::OnBtnSaveCliecked()
{
    QMap<int, QString> mapValues;
    if (m_comboBoxLanguage->currentData().toInt() == kLanguageChinese) {
        mapValues.insert(LOCALCFG_BASICS_LANGUAGE, "cn");
    }
    mapValues.insert(LOCALCFG_BASICS_CHECKUPGRADE, m_checkBoxCheckUpgrade->isChecked() ? "true" : "false");
    mapValues.insert(LOCALCFG_PLAYPARM_PROTYPE, m_radioButtonTcp->isChecked() ? "tcp" : "udp");
    mapValues.insert(LOCALCFG_PLAYPARM_BITSTREAMTYPE, m_radioButtonMainStream->isChecked() ? "1" : "2");
    // "1" belongs to the realtime button and stays when neither of the other two is checked,
    // mirroring the fallback in LoadConfig.
    QString strPerformance = "1";
    if (m_radioButtonFixedframerate->isChecked()) {
        strPerformance = "2";
    } else if (m_radioButtonRealtimebalanced->isChecked()) {
        strPerformance = "3";
    }
    mapValues.insert(LOCALCFG_PLAYPARM_PERFORMANCE, strPerformance);
    mapValues.insert(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW,
                     m_radioButtonRestoreLastPreviewYes->isChecked() ? "true" : "false");
    mapValues.insert(LOCALCFG_PLAYPARM_INTELLRULE, m_radioButtonIntellRuleYes->isChecked() ? "true" : "false");
    if (m_radioButton256M->isChecked()) {
        mapValues.insert(LOCALCFG_RECORD_RECSIZE, "256");
    } else if (m_radioButton512M->isChecked()) {
        mapValues.insert(LOCALCFG_RECORD_RECSIZE, "512");
    } else if (m_radioButton1G->isChecked()) {
        mapValues.insert(LOCALCFG_RECORD_RECSIZE, "1024");
    }
    for (auto it = m_mapPathEdit.constBegin(); it != m_mapPathEdit.constEnd(); ++it) {
        // The text is stored as typed; whether the folder exists is not checked here.
        mapValues.insert(it.key(), it.value()->text());
    }

    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    // Has to precede the IsRestoreLastPreview call below, which reads the value back from the
    // file.
    pCfg->SaveConfig(mapValues);
    CustomMsgBox::ShowMsgBox(tr("保存成功!"), MSGBOX_OK);
    if (!pCfg->IsRestoreLastPreview()) {
        CPreview *pPreview = CDataMgr::GetInstance()->m_pPreview;
        if (pPreview != nullptr) {
            pPreview->Reset();
        }
    }
}

// The client's own default folders come into being when first wanted; a
// folder the user chose is never made behind their back.
void CLocalConfig::MakeDefaultFolder(int nType, QString strPath)
{
    // The path comes by value, so the caller's text keeps its separators. Both sides are brought
    // to forward slashes because the default was stored in native form.
    strPath.replace('\\', '/');
    QString strDefault = CLocalCfgDataMgr::GetInstance()->GetDefaultValue(static_cast<ELocalCfgKey>(nType));
    strDefault.replace('\\', '/');
    // Creates only when a default exists, the path equals it and the folder is not there yet.
    // cleanPath drops trailing slashes and resolves "..", so ".../Pic/Preview/" still equals
    // ".../Pic/Preview".
    if (strDefault.isEmpty() || QDir::cleanPath(strPath) != QDir::cleanPath(strDefault) || QDir(strPath).exists()) {
        return;
    }
    if (!QDir().mkpath(strPath)) {
        SCENARA_LOG(2, "cannot create %s\n", strPath.toUtf8().constData());
    }
}

void CLocalConfig::OnBtnViewClicked(int nType)
{
    // value() gives null for an id with no row, which the check below turns into a no-op.
    QLineEdit *pEdit = m_mapPathEdit.value(nType);
    if (pEdit == nullptr) {
        return;
    }
    QString strStart = pEdit->text();
    // An empty edit starts the dialog in the process's current folder.
    if (strStart.isEmpty()) {
        strStart = QDir::currentPath();
    }
    // Runs before the dialog, so that a default folder not used so far exists when the dialog
    // opens on it.
    MakeDefaultFolder(nType, strStart);
    const QString strChosen =
        QFileDialog::getExistingDirectory(this, tr("选择目录"), strStart, QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty text and the edit keeps its path. A chosen folder reaches the file
    // only with the next save.
    if (!strChosen.isEmpty()) {
        pEdit->setText(strChosen);
    }
}

void CLocalConfig::OnBtnOpenClicked(int nType)
{
    QLineEdit *pEdit = m_mapPathEdit.value(nType);
    if (pEdit == nullptr || pEdit->text().isEmpty()) {
        return;
    }
    QString strPath = pEdit->text();
    strPath.replace('\\', '/');
    // Must come before the existence test, or a default folder that has held no files yet would be
    // reported as missing.
    MakeDefaultFolder(nType, strPath);
    // The desktop's opener reports success once started, whether the folder
    // is there or not: look first.
    if (!QDir(strPath).exists() || !QDesktopServices::openUrl(QUrl::fromLocalFile(strPath))) {
        SCENARA_LOG(2, "cannot open %s\n", strPath.toUtf8().constData());
        CustomMsgBox::ShowMsgBox(tr("路径不存在!"), MSGBOX_OK);
    }
}
