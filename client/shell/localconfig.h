/*
 * The settings page: language, play parameters, record pack size and the six
 * save folders, read and written through the local settings store.
 */
#ifndef SCENARA_LOCALCONFIG_H
#define SCENARA_LOCALCONFIG_H

#include <QMap>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSignalMapper;
class QVBoxLayout;

// The child widgets belong to Qt's parent tree, so the raw pointers below are not deleted by this
// class and stay valid as long as the page. The constructor sets every one of them.
class CLocalConfig : public QWidget {
    Q_OBJECT
public:
    explicit CLocalConfig(QWidget *pParent = nullptr);

    // Shows what the store holds; called at each switch to the page.
    void LoadConfig();

public slots:
    void OnLoginFinish();
    void OnBtnSaveCliecked();
    void OnBtnViewClicked(int nType);
    void OnBtnOpenClicked(int nType);

private:
    // Creates strPath only when it equals the default stored for the id nType.
    void MakeDefaultFolder(int nType, QString strPath);
    QWidget *AddRow(QVBoxLayout *pSection, const QString &strLabel, const QList<QWidget *> &listControls,
                    bool bLabelTip = false);
    QWidget *AddRadioRow(QVBoxLayout *pSection, const QString &strLabel, const QList<QRadioButton *> &listButtons);
    // Sets pEdit to the new edit and records it under nId in m_mapPathEdit.
    void AddPathRow(QVBoxLayout *pSection, const QString &strLabel, int nId, QLineEdit *&pEdit);
    QVBoxLayout *AddSection(QVBoxLayout *pContent, const QString &strTitle);

    QComboBox *m_comboBoxLanguage;
    QCheckBox *m_checkBoxCheckUpgrade;
    QRadioButton *m_radioButtonTcp;
    QRadioButton *m_radioButtonUdp;
    QRadioButton *m_radioButtonMainStream;
    QRadioButton *m_radioButtonSecondStream;
    // These three are saved as performance "1", "2" and "3", in this order.
    QRadioButton *m_radioButtonRealtime;
    QRadioButton *m_radioButtonFixedframerate;
    QRadioButton *m_radioButtonRealtimebalanced;
    QRadioButton *m_radioButtonRestoreLastPreviewYes;
    QRadioButton *m_radioButtonRestoreLastPreviewNo;
    QRadioButton *m_radioButtonIntellRuleYes;
    QRadioButton *m_radioButtonIntellRuleNo;
    // Saved as "256", "512" and "1024"; none is checked while the store holds another size.
    QRadioButton *m_radioButton256M;
    QRadioButton *m_radioButton512M;
    QRadioButton *m_radioButton1G;
    QLineEdit *m_lineEditViewRecPath;
    QLineEdit *m_lineEditPlaybackCutPath;
    QLineEdit *m_lineEditDownRecPath;
    QLineEdit *m_lineEditViewSnapPath;
    QLineEdit *m_lineEditPlaybackSnapPath;
    QLineEdit *m_lineEditDownSnapPath;

    // Hidden for good by the constructor, while the next two rows are shown or hidden by device
    // class in LoadConfig.
    QWidget *m_pRowCheckUpgrade;
    QWidget *m_pRowStreamType;
    QWidget *m_pRowRestoreLastPreview;
    // Kept so that LoadConfig can lift the group's exclusivity for a moment.
    QButtonGroup *m_pGroupRecSize;
    // Turns a click on a browse button into its path id; the next one does so for the open
    // buttons.
    QSignalMapper *m_pViewMapper;
    QSignalMapper *m_pOpenMapper;
    // Path id -> its edit.
    QMap<int, QLineEdit *> m_mapPathEdit;
};

#endif
