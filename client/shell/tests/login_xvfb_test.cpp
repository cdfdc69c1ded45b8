// The login dialog and its thread as real windows under Xvfb against the demo
// recorder (plain, HTTPS-only, on ::1), on a session bus without a secret
// service; the found-device table fed with crafted replies.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "loginenv.h"
#include "logindlg.h"
#include "netsdkchn.h"
#include "recsim_suite.h"
#include "searchdevhelper.h"

namespace {

// Drives the login dialog from typed fields to its end state and checks the message boxes, the
// data manager, the ini file and the recorder's request log against each other. The fixtures
// differ in what stands at the far end: nothing for the input checks, then a plain, a TLS or an
// IPv6 recorder, and crafted packets for the device list. Each starts from a reset ini file, which
// has to happen before a dialog is built, since the dialog reads it then. FillLogin sets the
// fields, and ClickLogin returns the texts of the boxes it answered, so an empty list means a
// login without complaint.
const char *const kAdminPwd = "Demo@1234";

// A label in a hidden dialog is not visible either, so false says something about the note only
// while the dialog is on screen.
bool NoteShown(CLoginDlg &tDlg)
{
    return tDlg.findChild<QLabel *>("m_labelKeyringNote")->isVisible();
}

// Before each case: no remembered login and the device list collapsed.
void ResetLoginIni()
{
    for (const char *szKey : {"ip", "port", "user", "pwd"}) {
        IniSet("Login", szKey, "");
    }
    IniSet("Login", "autologin", "false");
    IniSet("System", "hidesearchdev", "true");
}

// Needs no recorder: these cases end in the dialog, before a connection would matter.
class LoginInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartLoginEnv(); }
    void SetUp() override { ResetLoginIni(); }
};

// Each row leaves one more field in order than the message before it needs, so the message shows
// which check came first.
TEST_F(LoginInputTest, SixChecksInOrder)
{
    struct TCase {
        const char *szIp;
        const char *szPort;
        const char *szUser;
        const char *szPwd;
        const char *szMessage;
    };
    const TCase atCases[] = {
        {"", "", "", "", "IP地址不能为空!"},
        {"", "80", "admin", kAdminPwd, "IP地址不能为空!"},
        {"192.0.2.1", "", "", "", "端口不能为空!"},
        {"192.0.2.1", "80", "", "", "用户名不能为空!"},
        {"192.0.2.1", "80", "admin", "", "密码不能为空!"},
        {"192.0.2.1", "80", "admin", "        ", "密码不能为空!"},
        {"192.0.2.1", "80", "admin", "1234567", "密码长度不能小于8!"},
        {"192.168.1.300", "80", "admin", "1234567", "密码长度不能小于8!"},
        {"192.168.1.300", "80", "admin", kAdminPwd, "IP地址格式不正确!"},
        {"fe80::1::2", "80", "admin", kAdminPwd, "IP地址格式不正确!"},
    };
    CLoginDlg tDlg;
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    int nCase = 0;
    for (const TCase &t : atCases) {
        SCOPED_TRACE(testing::Message() << t.szIp << "|" << t.szPort << "|" << t.szUser << "|" << t.szPwd);
        FillLogin(tDlg, t.szIp, t.szPort, t.szUser, t.szPwd);
        // The counter is 0 for the first row alone, so a single picture is kept.
        const QStringList listBoxes = ClickLogin(tDlg, nCase++ == 0 ? "login-msg-input.png" : QString());
        // Comparing whole lists also rules out a second box from a later check.
        EXPECT_EQ(QStringList{QString::fromUtf8(t.szMessage)}, listBoxes);
        EXPECT_TRUE(tDlg.isVisible());
        // A refused input must leave the dialog ready for another try; the next row uses the same
        // one.
        EXPECT_TRUE(tDlg.isEnabled());
    }
    // Nothing was remembered by a refused input.
    EXPECT_EQ("false", IniGet("Login", "autologin"));
    EXPECT_EQ("", IniGet("Login", "ip"));
}

TEST_F(LoginInputTest, FieldLimitsAndPasswordVisibility)
{
    CLoginDlg tDlg;
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    QLineEdit *pPwd = tDlg.findChild<QLineEdit *>("m_editPwd");
    // Seventeen characters are typed and the last must be dropped, leaving 16.
    QTest::keyClicks(pPwd, "0123456789abcdefX");
    EXPECT_EQ("0123456789abcdef", pPwd->text());
    QLineEdit *pUser = tDlg.findChild<QLineEdit *>("m_editUser");
    QTest::keyClicks(pUser, QString(40, 'u'));
    EXPECT_EQ(32, pUser->text().size());
    QLineEdit *pPort = tDlg.findChild<QLineEdit *>("m_editPort");
    // The letter is refused without ending the input, so the digits around it join to 80.
    QTest::keyClicks(pPort, "8x0");
    EXPECT_EQ("80", pPort->text());
    EXPECT_FALSE(pPwd->testAttribute(Qt::WA_InputMethodEnabled));

    EXPECT_EQ(QLineEdit::Password, pPwd->echoMode());
    // value(0) gives null when the field has no action, which the assertion below catches before
    // the trigger.
    QAction *pEye = pPwd->actions().value(0);
    ASSERT_NE(nullptr, pEye);
    pEye->trigger();
    EXPECT_EQ(QLineEdit::Normal, pPwd->echoMode());
    // ResetPwdEcho returns the mode it found and then hides the password again: Normal here after
    // the trigger, Password on the second call.
    EXPECT_EQ(QLineEdit::Normal, tDlg.ResetPwdEcho());
    EXPECT_EQ(QLineEdit::Password, pPwd->echoMode());
    EXPECT_EQ(QLineEdit::Password, tDlg.ResetPwdEcho());

    // Without auto-login the main window's reset clears user and password.
    tDlg.ResetInput();
    EXPECT_EQ("", pPwd->text());
    EXPECT_EQ("", pUser->text());
    EXPECT_EQ(QSize(1080, 540), tDlg.size());
}

// One recorder serves all cases of the suite. SetUp checks that it is ready before a case runs,
// and the cases change its answers for single requests.
class LoginRecorderTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        StartLoginEnv();
        StartRecorder();
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ResetLoginIni();
    }
    static QString Port() { return QString::number(s_pRec->Port()); }
};

TEST_F(LoginRecorderTest, SuccessFillsTheDataManager)
{
    CLoginDlg tDlg;
    // Connected before the login, because a spy counts only the signals sent after it was made.
    QSignalSpy tSuc(&tDlg, SIGNAL(SignalLoginSuc()));
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    // The temporary byte array lives until the end of the whole statement, so the pointer from
    // constData() is valid during the call.
    FillLogin(tDlg, "127.0.0.1", Port().toLatin1().constData(), "admin", kAdminPwd);
    KeepShot(&tDlg, "login-collapsed.png");
    EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
    EXPECT_EQ(QDialog::Accepted, tDlg.result());
    EXPECT_EQ(1, tSuc.count());

    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwHandle = pMgr->GetLoginHandle();
    ASSERT_NE(0u, dwHandle);
    TNetLoginInfo tInfo;
    pMgr->GetLoginInfo(&tInfo);
    EXPECT_EQ(inet_addr("127.0.0.1"), tInfo.dwIPv4);
    EXPECT_EQ(0u, tInfo.eIpVersion);
    // The port is held in network byte order, like the address: 8080 is 0x1F90 and reads as 0x901F
    // on a little-endian host.
    EXPECT_EQ(htons(s_pRec->Port()), tInfo.wPort);
    EXPECT_STREQ("admin", tInfo.szUserName);
    EXPECT_EQ(0u, tInfo.bEnableHttps);
    EXPECT_EQ(inet_addr("127.0.0.1"), pMgr->GetLocalIp());

    // The same records the SDK gives for this recorder.
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tParm.tIpAddr.dwIPv4 = inet_addr("127.0.0.1");
    tParm.tIpAddr.wPort = htons(s_pRec->Port());
    TNetNvrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    // Addresses the recorder by connection parameters and not by login handle, which gives a
    // record to compare with the one the dialog stored.
    ASSERT_EQ(0, NET_GetNvrCapEx(tParm, &tCap));
    const TNetNvrCap tHeld = pMgr->GetDevCap();
    // Compares raw bytes, padding included, which is why tCap was zeroed before the SDK filled it.
    EXPECT_EQ(0, memcmp(&tCap, &tHeld, sizeof(tCap)));
    EXPECT_GT(tHeld.nChnNum, 0);
    TNetCompositeChnCap tComposite;
    memset(&tComposite, 0, sizeof(tComposite));
    int nComposite = 0;
    // If the recorder does not answer this query, the count stays 0, and the data manager is then
    // expected to hold 0 too.
    if (NET_GetNvrCompositeChnCap(dwHandle, &tComposite) == 0) {
        // Bounded by the array size as well as the reported count, so a larger count cannot lead
        // past the end.
        for (int i = 0; i < tComposite.wChnNum && i < NET_MAX_COMPOSITE_CHN_NUM; i++) {
            // The comparison adds 1 for a composite or IP channel and 0 for another type.
            nComposite += tComposite.atChnCap[i].eChnType == NET_CHNTYPE_COMPOSITE ||
                          tComposite.atChnCap[i].eChnType == NET_CHNTYPE_IP;
        }
    }
    EXPECT_EQ(nComposite, pMgr->m_nCompositeChnNum.load());
    // The recorder saw one login and one device-information query.
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/system/Login").size());
    // Either path will do; the check fails only if the recorder was asked for neither.
    EXPECT_FALSE(s_pRec->Requests("/nvrcgi/system/GetSysDevInfo").empty() &&
                 s_pRec->Requests("/nvrcgi/system/GetNvrDevInfo").empty());
    // Unchecked auto-login leaves nothing remembered.
    EXPECT_EQ("false", IniGet("Login", "autologin"));
    EXPECT_EQ("", IniGet("Login", "user"));
    // The accepted dialog leaves its session open for its owner, which here is the case.
    NET_Logout(dwHandle);
}

// Status code 10 in the login answer must be taken as success: no box, an accepted dialog and one
// signal. With times set to 1 the altered answer is given once.
TEST_F(LoginRecorderTest, AnswerTenCompletesTheLogin)
{
    ASSERT_NE(0, s_pRec->Misbehave("/nvrcgi/system/Login", "statuscode", {{"code", 10}, {"times", 1}}));
    CLoginDlg tDlg;
    QSignalSpy tSuc(&tDlg, SIGNAL(SignalLoginSuc()));
    tDlg.show();
    FillLogin(tDlg, "127.0.0.1", Port().toLatin1().constData(), "admin", kAdminPwd);
    EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
    EXPECT_EQ(QDialog::Accepted, tDlg.result());
    EXPECT_EQ(1, tSuc.count());
}

TEST_F(LoginRecorderTest, EachRefusalHasItsMessage)
{
    struct TCase {
        nlohmann::json tStatus;
        const char *szMessage;
        const char *szShot;
    };
    // Code 204 appears twice: with retrytimes 3 the message names the three tries left, and
    // without that field it falls back to the general text. Code 231 takes its 30 minutes from
    // unlockTime. Codes 202, 203, 205 and 1201 share the general text.
    const TCase atCases[] = {
        {{{"code", 204}, {"retrytimes", 3}}, "用户名或密码不正确, 3次后锁定.", "login-msg-retries.png"},
        {{{"code", 231}, {"retrytimes", 0}, {"unlockTime", 30}}, "设备已被锁定, 请30分钟后再试.", "login-msg-locked.png"},
        {{{"code", 202}}, "用户名或密码不正确.", "login-msg-wrong.png"},
        {{{"code", 203}}, "用户名或密码不正确.", nullptr},
        {{{"code", 205}}, "用户名或密码不正确.", nullptr},
        {{{"code", 1201}}, "用户名或密码不正确.", nullptr},
        {{{"code", 204}}, "用户名或密码不正确.", nullptr},
    };
    // One dialog takes all the refusals and is filled once, so the fields must survive each of
    // them for the next click to reach the recorder.
    CLoginDlg tDlg;
    QSignalSpy tSuc(&tDlg, SIGNAL(SignalLoginSuc()));
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    FillLogin(tDlg, "127.0.0.1", Port().toLatin1().constData(), "admin", kAdminPwd);
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.tStatus.dump());
        // Drops what an earlier row may have left unused, which would otherwise answer in place of
        // this row's status.
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        // Copied because the table is constant and each request needs times added.
        nlohmann::json tParams = t.tStatus;
        tParams["times"] = 1;
        ASSERT_NE(0, s_pRec->Misbehave("/nvrcgi/system/Login", "statuscode", tParams));
        const QStringList listBoxes = ClickLogin(tDlg, t.szShot != nullptr ? t.szShot : QString());
        EXPECT_EQ(QStringList{QString::fromUtf8(t.szMessage)}, listBoxes);
        EXPECT_TRUE(tDlg.isVisible());
        EXPECT_TRUE(tDlg.isEnabled());
    }
    // Counted over the whole table: not one refusal may have sent the success signal.
    EXPECT_EQ(0, tSuc.count());
}

TEST_F(LoginRecorderTest, TransportErrorShowsTheSdkText)
{
    // A port that nothing listens on.
    const int nSock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The port is still 0 here, so the system picks a free one and getsockname reads it back. The
    // socket never listens and is closed, so a later connection to that port finds nobody.
    ASSERT_EQ(0, bind(nSock, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)));
    socklen_t nLen = sizeof(tAddr);
    getsockname(nSock, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    const uint16_t wClosed = ntohs(tAddr.sin_port);
    close(nSock);

    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tParm.tIpAddr.dwIPv4 = inet_addr("127.0.0.1");
    tParm.tIpAddr.wPort = htons(wClosed);
    TNetNvrCap tCap;
    // The SDK is asked directly first, so the expected code comes from the same library on the
    // same machine and is not written into the test.
    const int nExpected = NET_GetNvrCapEx(tParm, &tCap);
    ASSERT_NE(0, nExpected);
    // This case needs an error that is simply reported. A port that closes the connection is a
    // matter of its own, covered by LoginHttpsTest, where HTTPS is tried.
    ASSERT_NE(ERR_NET_CONNECT_CLOSED, nExpected);

    CLoginDlg tDlg;
    tDlg.show();
    FillLogin(tDlg, "127.0.0.1", QByteArray::number(wClosed).constData(), "admin", kAdminPwd);
    const QStringList listBoxes = ClickLogin(tDlg, "login-msg-transport.png");
    ASSERT_EQ(1, listBoxes.size());
    EXPECT_EQ(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nExpected, "test", 0)), listBoxes[0]);
    // The text must end with the code in brackets, so a code of 12 would give "(12)".
    EXPECT_TRUE(listBoxes[0].endsWith(QString("(%1)").arg(nExpected))) << listBoxes[0].toStdString();
}

// Three steps on one ini file: a ticked login without a keyring, a new dialog over what was
// remembered, and an unticked login that forgets it.
TEST_F(LoginRecorderTest, WithoutKeyringTheLoginIsRememberedButNotThePassword)
{
    {
        CLoginDlg tDlg;
        tDlg.show();
        FillLogin(tDlg, "127.0.0.1", Port().toLatin1().constData(), "admin", kAdminPwd);
        tDlg.findChild<QCheckBox *>("m_checkAutoLogin")->setChecked(true);
        EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
        EXPECT_EQ(QDialog::Accepted, tDlg.result());
        // An accepted dialog is normally hidden by now, and its note with it. The note is demanded
        // here only if the dialog is still on screen; the second dialog below checks it properly.
        EXPECT_TRUE(NoteShown(tDlg) || !tDlg.isVisible());
        NET_Logout(CDataMgr::GetInstance()->GetLoginHandle());
    }
    EXPECT_EQ("127.0.0.1", IniGet("Login", "ip"));
    EXPECT_EQ(Port(), IniGet("Login", "port"));
    EXPECT_EQ("admin", IniGet("Login", "user"));
    EXPECT_EQ("true", IniGet("Login", "autologin"));
    EXPECT_EQ("", IniGet("Login", "pwd"));
    // Reads the file as raw bytes, so the password would be noticed under whatever key it stood,
    // not just under pwd.
    const QByteArray byteIni = [] {
        QFile f(LoginIniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(byteIni.contains(kAdminPwd));

    // An older file's scrambled password is dropped; the fields come back
    // without a password, and the note says why.
    IniSet("Login", "pwd", "c2NyYW1ibGVk");
    // Built after the old value was planted, since the dialog deals with it while loading.
    CLoginDlg tDlg;
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    EXPECT_EQ("127.0.0.1", FieldText(tDlg, "m_editIP"));
    EXPECT_EQ(Port(), FieldText(tDlg, "m_editPort"));
    EXPECT_EQ("admin", FieldText(tDlg, "m_editUser"));
    EXPECT_EQ("", FieldText(tDlg, "m_editPwd"));
    EXPECT_TRUE(tDlg.findChild<QCheckBox *>("m_checkAutoLogin")->isChecked());
    EXPECT_FALSE(tDlg.IsPwdRemembered());
    EXPECT_TRUE(NoteShown(tDlg));
    // Opening the dialog is enough to empty the key; no login has been tried with it yet.
    EXPECT_EQ("", IniGet("Login", "pwd"));
    KeepShot(&tDlg, "login-no-keyring.png");

    // Unchecking auto-login forgets the login at the next attempt.
    tDlg.findChild<QCheckBox *>("m_checkAutoLogin")->setChecked(false);
    // The null arguments leave address, port and user as loaded from the ini file; only the
    // password has to be typed again.
    FillLogin(tDlg, nullptr, nullptr, nullptr, kAdminPwd);
    EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
    for (const char *szKey : {"ip", "port", "user", "pwd"}) {
        EXPECT_EQ("", IniGet("Login", szKey)) << szKey;
    }
    EXPECT_EQ("false", IniGet("Login", "autologin"));
    NET_Logout(CDataMgr::GetInstance()->GetLoginHandle());
}

// The recorder gets a certificate and key from the login environment and serves HTTPS, so a plain
// request cannot log in.
class LoginHttpsTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        StartLoginEnv();
        TRecSimOptions tOptions;
        tOptions.bHttps = true;
        tOptions.strCertFile = (LoginCertDir() + "/server.pem").toStdString();
        tOptions.strKeyFile = (LoginCertDir() + "/server.key").toStdString();
        StartRecorder(tOptions);
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ResetLoginIni();
    }
};

// Nothing in the typed fields asks for HTTPS. The dialog must find out from the failed plain
// attempt, log in over TLS without showing a box, and record the choice in the login information.
TEST_F(LoginHttpsTest, APortThatClosesPlainHttpIsTriedOverHttps)
{
    CLoginDlg tDlg;
    tDlg.show();
    FillLogin(tDlg, "127.0.0.1", QByteArray::number(s_pRec->Port()).constData(), "admin", kAdminPwd);
    EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
    ASSERT_EQ(QDialog::Accepted, tDlg.result());
    TNetLoginInfo tInfo;
    CDataMgr::GetInstance()->GetLoginInfo(&tInfo);
    EXPECT_EQ(1u, tInfo.bEnableHttps);
    // Every request the recorder answered came over TLS on its main listener.
    const auto vecLogins = s_pRec->Requests("/nvrcgi/system/Login");
    // One login and no more: the plain attempt must not show up as a login request of its own.
    ASSERT_EQ(1u, vecLogins.size());
    EXPECT_TRUE(vecLogins[0].value("tls", false)) << vecLogins[0].dump();
    // A request without a tls field counts as false and fails, so a gap in the log cannot pass for
    // encryption.
    for (const auto &tReq : s_pRec->Requests()) {
        EXPECT_TRUE(tReq.value("tls", false)) << tReq.dump();
    }
    NET_Logout(CDataMgr::GetInstance()->GetLoginHandle());
}

class LoginIpv6Test : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        StartLoginEnv();
        TRecSimOptions tOptions;
        tOptions.strHost = "::1";
        StartRecorder(tOptions);
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ResetLoginIni();
    }
};

TEST_F(LoginIpv6Test, LoopbackSixLogsInOverIpv6)
{
    CLoginDlg tDlg;
    tDlg.show();
    FillLogin(tDlg, "::1", QByteArray::number(s_pRec->Port()).constData(), "admin", kAdminPwd);
    EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
    ASSERT_EQ(QDialog::Accepted, tDlg.result());
    TNetLoginInfo tInfo;
    CDataMgr::GetInstance()->GetLoginInfo(&tInfo);
    // The version is 1 for IPv6, where the plain recorder's case expects 0 for IPv4.
    EXPECT_EQ(1u, tInfo.eIpVersion);
    in6_addr tLoop = IN6ADDR_LOOPBACK_INIT;
    // Both sides hold the 16 address bytes in network order, so they can be compared directly.
    EXPECT_EQ(0, memcmp(&tLoop, tInfo.abyIPv6, 16));
    const auto vecLogins = s_pRec->Requests("/nvrcgi/system/Login");
    ASSERT_EQ(1u, vecLogins.size());
    // rfind with position 0 can match only at the start, so the result 0 means the peer begins
    // with ::1. A missing peer is an empty string and gives npos, which fails.
    EXPECT_EQ(0u, vecLogins[0].value("peer", std::string()).rfind("::1", 0)) << vecLogins[0].dump();
    NET_Logout(CDataMgr::GetInstance()->GetLoginHandle());
}

// A search reply of a device at the addresses, with name and model.
QByteArray DeviceReply(const char *szV4, const char *szV6, const char *szName, uint16_t wActive)
{
    // The front part is 120 + 44 + 33 + 15 = 212 bytes and the tail adds 238, which makes 450 in
    // all. Offsets in the front are absolute; those in the tail count from nPos, which is 212.
    QByteArray byte(120, '\0');
    memcpy(byte.data(), "NDT2", 4);
    byte[17] = 2;
    in_addr tV4{};
    inet_pton(AF_INET, szV4, &tV4);
    // inet_pton delivers network byte order, so the four bytes are copied as they are.
    memcpy(byte.data() + 20, &tV4, 4);
    byte[112] = 2;
    byte[113] = 1;
    byte[115] = 1;
    // Pads with zero bytes but does not cut: a name longer than 44 would push the model and the
    // whole tail out of place.
    byte += QByteArray(szName).leftJustified(44, '\0');
    byte += QByteArray("NVR-3016").leftJustified(33, '\0');
    byte += QByteArray(15, '\x5A');
    const int nPos = byte.size();
    byte += QByteArray(238, '\0');
    byte[nPos] = '\xF7';
    byte[nPos + 1] = '\xF8';
    memcpy(byte.data() + nPos + 2, "V8.1.7", 6);
    // High byte first: 7 is stored as 00 07 and 0xFFFF as FF FF.
    byte[nPos + 66] = static_cast<char>(wActive >> 8);
    byte[nPos + 67] = static_cast<char>(wActive & 0xFF);
    memcpy(byte.data() + nPos + 100, "1.3.0.0", 7);
    in6_addr tV6{};
    inet_pton(AF_INET6, szV6, &tV6);
    memcpy(byte.data() + nPos + 182, &tV6, 16);
    return byte;
}

// These cases feed packets by hand, but opening the list also starts the real search. Where that
// could reach other machines, SetUp skips the case, and a skip in SetUp keeps the body from
// running.
class LoginDeviceListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartLoginEnv(); }
    void SetUp() override
    {
        ResetLoginIni();
        if (qEnvironmentVariableIsSet("SCENARA_LAN_OPEN")) {
            GTEST_SKIP() << "no network namespace of its own: the list would probe the LAN";
        }
    }
};

TEST_F(LoginDeviceListTest, FoundDevicesAreListedSortedAndFillTheForm)
{
    // Overrides the collapsed state from SetUp, and must come before the dialog is built.
    IniSet("System", "hidesearchdev", "false");
    CLoginDlg tDlg;
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    EXPECT_EQ(QSize(1080, 760), tDlg.size());
    auto *pTable = tDlg.findChild<QTableWidget *>("m_tableDev");
    ASSERT_TRUE(pTable->isVisible());
    auto *pSearch = tDlg.findChild<CSearchDevHelper *>();
    ASSERT_NE(nullptr, pSearch);
    EXPECT_TRUE(pSearch->IsRunning());
    // The flag selects the address a reply is listed under: true gives the IPv4 row, false the
    // IPv6 row. The five replies reuse some addresses, but each gives a different listed address,
    // so five rows are expected.
    pSearch->ParseBroadcastPackage(DeviceReply("192.0.2.64", "2001:db8::64", "NVR-lobby", 1), true);
    pSearch->ParseBroadcastPackage(DeviceReply("192.0.2.9", "2001:db8::9", "NVR-gate", 0), true);
    pSearch->ParseBroadcastPackage(DeviceReply("10.1.1.200", "2001:db8::9", "IPC-yard", 0xFFFF), true);
    pSearch->ParseBroadcastPackage(DeviceReply("192.0.2.9", "2001:db8::9", "NVR-gate", 0), false);
    pSearch->ParseBroadcastPackage(DeviceReply("192.0.2.9", "fe80::9", "NVR-gate", 7), false);
    // Fatal on a mismatch, because the loop below dereferences the items of each row.
    ASSERT_EQ(5, pTable->rowCount());
    QStringList listRows;
    for (int i = 0; i < pTable->rowCount(); i++) {
        listRows.append(pTable->item(i, 0)->text() + "|" + pTable->item(i, 1)->text() + "|" +
                        pTable->item(i, 3)->text());
    }
    const QStringList listExpected = {"10.1.1.200|IPC-yard|异常", "192.0.2.9|NVR-gate|未激活",
                                      "192.0.2.64|NVR-lobby|已激活", "fe80::9|NVR-gate|未知",
                                      "2001:db8::9|NVR-gate|未激活"};
    EXPECT_EQ(listExpected.join("\n").toStdString(), listRows.join("\n").toStdString());
    KeepShot(&tDlg, "login-expanded-devices.png");

    // A double click fills address and port 80 and empties user and password.
    FillLogin(tDlg, "198.51.100.1", "8080", "operator", "Secret@123");
    const QRect tCell = pTable->visualItemRect(pTable->item(1, 2));
    QTest::mouseClick(pTable->viewport(), Qt::LeftButton, Qt::NoModifier, tCell.center());
    QTest::mouseDClick(pTable->viewport(), Qt::LeftButton, Qt::NoModifier, tCell.center());
    EXPECT_EQ("192.0.2.9", FieldText(tDlg, "m_editIP"));
    // The field held 8080 before, so 80 shows that the double click replaced the port and did not
    // just leave it.
    EXPECT_EQ("80", FieldText(tDlg, "m_editPort"));
    EXPECT_EQ("", FieldText(tDlg, "m_editUser"));
    EXPECT_EQ("", FieldText(tDlg, "m_editPwd"));

    // Collapsing the list stops the search and is remembered.
    QTest::mouseClick(tDlg.findChild<QLabel *>("m_labelOpenSearchList"), Qt::LeftButton);
    // Back from a height of 760 to 540, the size the dialog has when it opens with the list
    // collapsed.
    EXPECT_EQ(QSize(1080, 540), tDlg.size());
    EXPECT_FALSE(pTable->isVisible());
    EXPECT_FALSE(pSearch->IsRunning());
    EXPECT_EQ("true", IniGet("System", "hidesearchdev"));
}

}  // namespace
