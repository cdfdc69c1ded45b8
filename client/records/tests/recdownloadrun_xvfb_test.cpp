// The record download dialog's download run under Xvfb against the demo
// recorder: its download service (files checked with cmp), the fallback to a
// fast playback written to MP4 (checked with ffprobe), stopping a run, and
// pictures. Runs in Europe/Berlin, the recorder's summer rule.
#include <arpa/inet.h>
#include <stdlib.h>

#include <fstream>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "debugcmd.h"
#include "localcfg.h"
#include "recdownloadfixture.h"
#include "recdownloadtimes.h"
#include "netsdktime.h"
#include "testpaths.h"
#include "ulx/debuglog.h"
#include "ulx/ulxlogtap.h"

namespace {

const char kDownloadPath[] = "/download/record";
const char kStartPath[] = "/nvrcgi/record/Download/Start";
const char kKeepPath[] = "/nvrcgi/record/Download/Keeplive";
const char kStopPath[] = "/nvrcgi/record/Download/Stop";
const char kWriteLogPath[] = "/nvrcgi/log/WriteLog";
// 3 July 2023 08:00:00 and 08:10:00 local (CEST)
const uint32_t kRec1 = 1688364000;
// Ten minutes after kRec1. The tests expect lengths of 12 s and 20 s, so the two recordings never
// touch and get separate folders.
const uint32_t kRec2 = 1688364600;

QString MediaFile(const QString &strName)
{
    return QString::fromStdString(BinaryPath("test-artefacts/recsim-media/")) + strName;
}

// The files below a folder, relative to it.
QStringList FilesBelow(const QString &strDir)
{
    QStringList list;
    // Hidden files are listed too, so a leftover under a dot name would also break the expected
    // counts. A folder that does not exist gives an empty list.
    QDirIterator tIt(strDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (tIt.hasNext()) {
        list << QDir(strDir).relativeFilePath(tIt.next());
    }
    // QDirIterator promises no order; sorting makes the list comparable with a fixed one.
    list.sort();
    return list;
}

bool SameBytes(const QString &strA, const QString &strB)
{
    // cmp also returns non-zero when a file is missing, so that counts as different.
    return RunCommand(QString("cmp -s '%1' '%2'").arg(strA, strB)) == 0;
}

std::string FileText(const std::string &strPath)
{
    std::ifstream in(strPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RecDownloadRunTest : public CRecDownloadFixture {
protected:
    static void SetUpTestSuite()
    {
        // Created before the services start and deleted after they stop, so it covers their whole
        // run.
        s_pDocs = new CScopedDocuments();
        s_strTrace = ArtefactPath("recdownload-palvex-trace.txt").toStdString();
        // The trace of an earlier run is removed, and the variable is set before StartSuite calls
        // DEC_Init, so that it is in place when the decoding library starts.
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        StartSuite(true);
    }

    static void TearDownTestSuite()
    {
        StopSuite(true);
        delete s_pDocs;
        s_pDocs = nullptr;
    }

    void SetUp() override
    {
        CRecDownloadFixture::SetUp();
        ASSERT_TRUE(m_tOut.isValid());
        // Neither folder is created here. A test can therefore tell from its existence whether the
        // dialog got as far as making it.
        m_strRecDir = m_tOut.filePath("rec");
        m_strPicDir = m_tOut.filePath("pic");
        CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
        ASSERT_TRUE(pCfg->SetValue(LOCALCFG_RECORD_DOWNLOADRECPATH, m_strRecDir));
        ASSERT_TRUE(pCfg->SetValue(LOCALCFG_SNAP_DOWNLOADPICPATH, m_strPicDir));
        // The settings object is shared by the tests, and one of them switches to udp; setting the
        // value here keeps the tests independent of their order.
        ASSERT_TRUE(pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp"));
        // The trace file grows over the whole suite. Its present size is the offset from which
        // TraceLines reads, which hides the calls of earlier tests.
        m_llTraceStart = static_cast<std::streamoff>(FileText(s_strTrace).size());
    }

    // Searches channel 1 on 3 July 2023 and ticks every row.
    void SearchAndTickAll(const QVector<int> &vecChn = {1})
    {
        for (int nChn : vecChn) {
            TickChn(nChn, true);
        }
        SetDay("2023-07-03");
        Search();
        ASSERT_GT(m_pResult->rowCount(), 0);
        // One click on the header's checkbox ticks all rows of a fresh result. The check before it
        // makes sure there is something to tick.
        ClickHeader(m_pResult);
    }

    // One button both starts and stops a run. Its caption tells the state, "下载" when idle and "停止"
    // while running, and the tests read it for that.
    QPushButton *DownloadButton() { return Child<QPushButton>(m_pDlg.get(), "m_btnDownload"); }

    // Clicks "下载" and waits (bounded) until the run has ended.
    void Download()
    {
        QTest::mouseClick(DownloadButton(), Qt::LeftButton);
        // The click is handled before mouseClick returns, so the first look at the caption already
        // sees its effect. A run that ends within the click therefore ends the wait at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return DownloadButton()->text() == "下载"; }, 180000))
            << "the run did not end";
    }

    QStringList Progress()
    {
        QStringList list;
        for (int i = 0; i < m_pResult->rowCount(); i++) {
            list << Cell(i, CRecDownloadDlg::COL_PROGRESS);
        }
        return list;
    }

    QString RecFolder(int nChn, uint32_t dwStart, uint32_t dwDur)
    {
        // Strips the separators from the local time. Channel 1, kRec1 and 12 s give
        // "/D1_20230703080000_20230703080012" below the record folder.
        auto Stamp = [](uint32_t dwSec) { return DateText(dwSec).remove('-').remove(' ').remove(':'); };
        return m_strRecDir + QString("/D%1_%2_%3").arg(nChn).arg(Stamp(dwStart), Stamp(dwStart + dwDur));
    }

    // The transfers the download service was asked for (the path carries the query).
    std::vector<nlohmann::json> Transfers()
    {
        std::vector<nlohmann::json> vec;
        for (const nlohmann::json &tEntry : s_pRec->ReadLog()) {
            // rfind with position 0 can match only at the start, which makes it a prefix test. An
            // exact comparison would miss the transfers because of the query behind the path.
            if (tEntry.value("path", "").rfind(kDownloadPath, 0) == 0) {
                vec.push_back(tEntry);
            }
        }
        return vec;
    }

    // The trace lines of one call since the test began.
    std::vector<std::string> TraceLines(const std::string &strCall)
    {
        std::ifstream in(s_strTrace);
        in.seekg(m_llTraceStart);
        std::vector<std::string> vec;
        std::string strLine;
        while (std::getline(in, strLine)) {
            // The bracket ends the name, so a call whose name merely begins with strCall is not
            // counted.
            if (strLine.find(strCall + "(") != std::string::npos) {
                vec.push_back(strLine);
            }
        }
        return vec;
    }

    std::streamoff m_llTraceStart = 0;
    QTemporaryDir m_tOut;
    QString m_strRecDir;
    QString m_strPicDir;
    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline std::string s_strTrace;
};

TEST_F(RecDownloadRunTest, NothingTickedStartsNothing)
{
    Login();
    Open();
    // Ticking the channel only serves the search. The result rows stay unticked, and those are
    // what the download goes by.
    TickChn(1, true);
    SetDay("2023-07-03");
    Search();
    ASSERT_EQ(2, m_pResult->rowCount());
    QTest::mouseClick(DownloadButton(), Qt::LeftButton);
    EXPECT_EQ("请选择需要下载的文件!", m_pTip->text());
    EXPECT_TRUE(m_pTip->isVisible());
    EXPECT_EQ("下载", DownloadButton()->text());
    // Gives a request sent late the time to reach the recorder's log before its absence is
    // checked.
    QTest::qWait(300);
    EXPECT_TRUE(s_pRec->Requests(kStartPath).empty());
    EXPECT_TRUE(s_pRec->Requests(kWriteLogPath).empty());
    EXPECT_FALSE(QDir(m_strRecDir).exists());
}

TEST_F(RecDownloadRunTest, TheDownloadServiceServesEveryTickedRowWithKeepAlive)
{
    Login();
    Open();
    SearchAndTickAll();
    ASSERT_EQ(2, m_pResult->rowCount());
    // The first interval is kept short against the transfers: two answers delayed by 1500 ms,
    // served one after the other, take at least 3 s, which leaves ample room for the three
    // keep-alives expected below.
    m_pDlg->SetTimerIntervals(250, 3000, 1000);
    // slow transfers, so that the service is kept alive during the run
    s_pRec->Misbehave(kDownloadPath, "delay", {{"delay_ms", 1500}});
    ASSERT_TRUE(s_pRec->ClearLog());
    Download();
    EXPECT_EQ(QStringList({"下载完成", "下载完成"}), Progress());
    // The stop request follows the end of the run, so it needs some time after Download() has
    // returned.
    QTest::qWait(600);

    const std::vector<nlohmann::json> vecStart = s_pRec->Requests(kStartPath);
    ASSERT_EQ(1u, vecStart.size());
    EXPECT_EQ(std::to_string(s_pRec->Port()), XPath(vecStart[0], "//DownloadStartReq/Port"));
    const std::vector<nlohmann::json> vecLog = s_pRec->Requests(kWriteLogPath);
    ASSERT_EQ(1u, vecLog.size());
    EXPECT_NE(std::string::npos, vecLog[0].value("body", "").find("NVR_LOG_REC_DOWNLOAD"));

    // in table order, in the client's time base (UTC + 8 h)
    const std::vector<nlohmann::json> vecGet = Transfers();
    ASSERT_EQ(2u, vecGet.size());
    // The service gets the start moved by 8 hours: 1688364000 + 28800 = 1688392800 for the first
    // row, and 1688393400 for the second.
    EXPECT_NE(std::string::npos, vecGet[0].value("path", "").find("chnid=1&starttime=" + std::to_string(kRec1 + 28800)))
        << vecGet[0].value("path", "");
    EXPECT_NE(std::string::npos, vecGet[1].value("path", "").find("starttime=" + std::to_string(kRec2 + 28800)));
    // Each pair is a start and a length in seconds. The second one leads to the folder
    // D1_20230703081000_20230703081020.
    for (const auto &t : {std::make_pair(kRec1, 12u), std::make_pair(kRec2, 20u)}) {
        const QString strFolder = RecFolder(1, t.first, t.second);
        const QStringList listFiles = FilesBelow(strFolder);
        // Exactly one file also rules out a partial or temporary file left beside the finished
        // one.
        ASSERT_EQ(1, listFiles.size()) << strFolder.toStdString();
        EXPECT_TRUE(listFiles[0].endsWith(".mp4")) << listFiles[0].toStdString();
        const QString strServed = MediaFile(QString("rec-%1-ch1.mp4").arg(t.first == kRec1 ? 1 : 2));
        EXPECT_TRUE(SameBytes(strFolder + "/" + listFiles[0], strServed)) << strServed.toStdString();
    }

    // kept alive while it ran, stopped at the first tick after it
    const std::vector<nlohmann::json> vecKeep = s_pRec->Requests(kKeepPath);
    const std::vector<nlohmann::json> vecStop = s_pRec->Requests(kStopPath);
    EXPECT_GE(vecKeep.size(), 3u);
    ASSERT_EQ(1u, vecStop.size());
    // The recorder numbers its log entries, so the order of requests is checked by seq and not by
    // time: transfers first, then the stop, with each keep-alive before it.
    EXPECT_GT(vecStop[0]["seq"].get<int>(), vecGet.back()["seq"].get<int>());
    for (const nlohmann::json &tKeep : vecKeep) {
        EXPECT_LT(tKeep["seq"].get<int>(), vecStop[0]["seq"].get<int>());
    }
}

TEST_F(RecDownloadRunTest, RefusedTransferFallsBackToFastPlaybackForTheRestOfTheDialog)
{
    // the recorder names a host the client may not reach; the login's host is used
    ASSERT_TRUE(s_pRec->SetState({{"rtsp", {{"advertised_host", "192.0.2.7"}}}}));
    // every client line on the screen, where the tap reads it
    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    // The level is raised before the tap is set up, and put back to 2 once the tap's text has been
    // taken.
    scenarasetsl(6);
    CUlxScreenTap tLog;
    Login();
    Open();
    SearchAndTickAll();
    m_pDlg->SetTimerIntervals(20000, 3000, 500);
    // The refusal stays in force for the run, yet just one transfer is logged: after the first
    // row's failure the dialog does not ask the service again.
    s_pRec->Misbehave(kDownloadPath, "status", {{"status", 404}});
    ASSERT_TRUE(s_pRec->ClearLog());
    Download();
    EXPECT_EQ(QStringList({"下载完成", "下载完成"}), Progress());
    EXPECT_EQ(1u, Transfers().size()) << "the second row goes by playback at once";

    const std::vector<std::string> vecTcp = TraceLines("DEC_StartRecDownloadTcp");
    ASSERT_EQ(2u, vecTcp.size());
    for (const std::string &strLine : vecTcp) {
        EXPECT_NE(std::string::npos, strLine.find("rtsp://127.0.0.1:")) << strLine;
        EXPECT_EQ(std::string::npos, strLine.find("192.0.2.7")) << strLine;
    }
    for (const auto &t : {std::make_pair(kRec1, 12u), std::make_pair(kRec2, 20u)}) {
        const QString strFolder = RecFolder(1, t.first, t.second);
        // A recording made from playback carries the same name as its folder, with .mp4 added.
        const QString strFile = strFolder + "/" + QDir(strFolder).dirName() + ".mp4";
        ASSERT_TRUE(QFile::exists(strFile)) << strFile.toStdString();
        QString strOut;
        // With -count_frames ffprobe decodes the stream and counts what it finds, so a file with a
        // good header but missing frames does not pass.
        ASSERT_EQ(0, RunCommand(QString("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames:format=duration -of default=nw=1 '%1'")
                                    .arg(strFile),
                                &strOut));
        double dDuration = 0;
        int nFrames = 0;
        for (const QString &strLine : strOut.split('\n')) {
            // The key=value lines are cut behind the equals sign: "duration=" has 9 characters and
            // "nb_read_frames=" has 15. A key that is absent leaves its value at 0, which fails
            // the checks below.
            if (strLine.startsWith("duration=")) {
                dDuration = strLine.mid(9).toDouble();
            } else if (strLine.startsWith("nb_read_frames=")) {
                nFrames = strLine.mid(15).toInt();
            }
        }
        EXPECT_NEAR(static_cast<double>(t.second), dDuration, 1.0) << strOut.toStdString();
        // At 25 frames a second, 12 s make 300 frames with 30 allowed either way, and 20 s make
        // 500 with 50 allowed.
        EXPECT_NEAR(t.second * 25.0, nFrames, t.second * 25.0 * 0.1) << strOut.toStdString();
    }
    // Reads the trace from its beginning, not from this test's offset, so calls of earlier tests
    // in the run are covered as well.
    EXPECT_EQ(std::string::npos, FileText(s_strTrace).find("Demo@1234"));
    const std::string strLog = tLog.Text();
    scenarasetsl(2);
    EXPECT_NE(std::string::npos, strLog.find("After: tNetRtspPlaybackUrl.szRtspUrl=rtsp://127.0.0.1:")) << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("Demo@1234"));
}

TEST_F(RecDownloadRunTest, AReplayThatNeverStartsFailsItsRow)
{
    Login();
    Open();
    SearchAndTickAll();
    m_pDlg->SetTimerIntervals(20000, 3000, 100);
    s_pRec->Misbehave(kDownloadPath, "status", {{"status", 404}});
    // Both ways are now closed: the service answers 404 and the playback server is down. The
    // server is started again right after the run, because the suite shares one recorder.
    s_pRec->RtspStop();
    Download();
    s_pRec->RtspStart();
    EXPECT_EQ(QStringList({"下载失败", "下载失败"}), Progress());
    // One playback attempt for each row; a failed one is not repeated.
    EXPECT_EQ(2u, TraceLines("DEC_StartRecDownloadTcp").size());
    EXPECT_TRUE(FilesBelow(m_strRecDir).isEmpty()) << FilesBelow(m_strRecDir).join(",").toStdString();
}

TEST_F(RecDownloadRunTest, StopCancelsTheCurrentAndLaterRows)
{
    // Three rows are needed to have one finished, one in transfer and one still waiting at the
    // moment of the stop. The third starts at 09:00 local time on channel 2.
    ASSERT_TRUE(s_pRec->SetState(
        {{"record",
          {{"recordings",
            {{{"id", 1}, {"chn", 1}, {"start", kRec1}, {"duration", 12}, {"kind", "timer"}, {"locked", false}},
             {{"id", 2}, {"chn", 1}, {"start", kRec2}, {"duration", 20}, {"kind", "motive"}, {"locked", false}},
             {{"id", 18001}, {"chn", 2}, {"start", 1688367600}, {"duration", 10}, {"kind", "timer"}, {"locked", false}}}}}}}));
    Login();
    Open();
    SearchAndTickAll({1, 2});
    ASSERT_EQ(3, m_pResult->rowCount());
    // The delay keeps the second row in transfer when the stop is clicked, about 300 ms after the
    // first row has finished.
    s_pRec->Misbehave(kDownloadPath, "delay", {{"delay_ms", 2500}});
    QTest::mouseClick(DownloadButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(0, CRecDownloadDlg::COL_PROGRESS) == "下载完成"; }, 60000));
    QTest::qWait(300);
    EXPECT_EQ("停止", DownloadButton()->text());
    QTest::mouseClick(DownloadButton(), Qt::LeftButton);
    // Checked without waiting: the caption and the row states must have changed by the time the
    // click returns.
    EXPECT_EQ("下载", DownloadButton()->text());
    EXPECT_EQ(QStringList({"下载完成", "下载取消", "下载取消"}), Progress());
    QTest::qWait(500);
    EXPECT_EQ(QStringList({"下载完成", "下载取消", "下载取消"}), Progress()) << "nothing comes after the stop";
    Shot("recdownload-mixed-run.png");
    // The row that was interrupted must leave no file behind, while the row that had not begun
    // must not even have a folder.
    EXPECT_TRUE(FilesBelow(RecFolder(1, kRec2, 20)).isEmpty()) << FilesBelow(RecFolder(1, kRec2, 20)).join(",").toStdString();
    EXPECT_FALSE(QDir(RecFolder(2, 1688367600, 10)).exists());
}

TEST_F(RecDownloadRunTest, PicturesArriveWholeAndRefusedOnesLeaveNoFile)
{
    // The times are one, two and three seconds after 08:00:00 local time, and the file names
    // expected below end in them. The third picture is padded to 5242880 bytes to check a large
    // body.
    ASSERT_TRUE(s_pRec->SetState(
        {{"record",
          {{"pictures",
            {{{"id", 18101}, {"chn", 1}, {"time", 1688364001}, {"kind", "timer"}},
             {{"id", 18102}, {"chn", 1}, {"time", 1688364002}, {"kind", "timer"}},
             {{"id", 18103}, {"chn", 1}, {"time", 1688364003}, {"kind", "md"}, {"pad_to", 5242880}}}}}}}));
    Login();
    Open();
    SelectCombo("m_comboboxDownType", "图片数据");
    SearchAndTickAll();
    ASSERT_EQ(3, m_pResult->rowCount());
    // Applies to one answer, so the first picture fails and the two after it must still arrive.
    s_pRec->Misbehave("/nvrcgi/record/Image/Download", "statuscode", {{"code", 201}, {"times", 1}});
    ASSERT_TRUE(s_pRec->ClearLog());
    Download();
    EXPECT_EQ(QStringList({"下载失败", "下载完成", "下载完成"}), Progress());
    const std::vector<nlohmann::json> vecLog = s_pRec->Requests(kWriteLogPath);
    ASSERT_EQ(1u, vecLog.size());
    EXPECT_NE(std::string::npos, vecLog[0].value("body", "").find("NVR_LOG_IMAGE_DOWNLOAD"));
    // Pictures are fetched one by one through their own request and do not start the record
    // download service.
    EXPECT_TRUE(s_pRec->Requests(kStartPath).empty());
    EXPECT_EQ(QStringList({"D1_20230703080002.jpeg", "D1_20230703080003.jpeg"}), FilesBelow(m_strPicDir));
    EXPECT_TRUE(SameBytes(m_strPicDir + "/D1_20230703080002.jpeg", MediaFile("pic-18102-ch1.jpg")));
    EXPECT_EQ(5242880, QFileInfo(m_strPicDir + "/D1_20230703080003.jpeg").size());
    EXPECT_TRUE(SameBytes(m_strPicDir + "/D1_20230703080003.jpeg", MediaFile("pic-18103-ch1.jpg")));
}

TEST_F(RecDownloadRunTest, PictureTimesThatWouldShapeThePathWriteNothing)
{
    const std::string strImg = "\t\t<Img>\n\t\t\t<Uri>/snap/pic-1-ch1.jpg</Uri>\n\t\t\t<Time>%1</Time>\n"
                               "\t\t\t<Event>timer</Event>\n\t\t\t<Size>100</Size>\n\t\t\t<Width>640</Width>\n"
                               "\t\t\t<Height>360</Height>\n\t\t</Img>\n";
    std::string strList;
    // One text has extra path steps behind a complete time, the other has them between date and
    // time, so looking at the beginning or the end alone would not catch both.
    for (const char *szTime : {"2023-07-03T08:00:05/../../x", "2023-07-03T../../08:00:05"}) {
        strList += QString::fromStdString(strImg).arg(szTime).toStdString();
    }
    // The recorder gets a ready-made answer to the picture query, since its own picture list is
    // built from numeric times and could not carry such texts.
    ASSERT_TRUE(s_pRec->AddAnswer(
        {{"method", "POST"},
         {"path", "/nvrcgi/record/Image/Query"},
         {"auth", "session"},
         {"body", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ImageQueryResp>\n\t<IsFinished>true</IsFinished>\n"
                  "\t<TotalNum>2</TotalNum>\n\t<ImgList num=\"2\">\n" +
                      strList + "\t</ImgList>\n</ImageQueryResp>\n"}}));
    Login();
    Open();
    SelectCombo("m_comboboxDownType", "图片数据");
    SearchAndTickAll();
    ASSERT_EQ(2, m_pResult->rowCount());
    Download();
    EXPECT_EQ(QStringList({"下载失败", "下载失败"}), Progress());
    // Looks at the whole temporary folder and not just at the picture folder, because a ".." step
    // would land in the folder above.
    EXPECT_EQ(QStringList(), FilesBelow(m_tOut.path()));
}

TEST_F(RecDownloadRunTest, AFolderTooDeepForTheDecoderFailsTheRow)
{
    // 240 characters are still valid as a single name on Linux, so the folder itself can exist.
    // The record folder and file name add 32 characters each, plus separators and .mp4, which
    // takes the full path beyond 300.
    const QString strDeep = m_tOut.filePath(QString(240, 'd'));
    ASSERT_TRUE(CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_RECORD_DOWNLOADRECPATH, strDeep));
    Login();
    Open();
    SearchAndTickAll();
    Download();
    EXPECT_EQ(QStringList({"下载失败", "下载失败"}), Progress());
    // The row fails before any data is asked for, by either of the two ways.
    EXPECT_TRUE(Transfers().empty());
    EXPECT_TRUE(TraceLines("DEC_StartRecDownloadTcp").empty()) << "a path is never cut to fit";
}

// A camera's 30-s recording of 2014-08-08 09:51:12 in its own clock.
nlohmann::json CameraState()
{
    return {{"device", {{"kind", "ipc"}}},
            {"camera",
             {{"recordings",
               {{{"begintime", "2014-08-08T09:51:12"}, {"endtime", "2014-08-08T09:51:42"}, {"rectype", "timer"},
                 {"id", "0x1F"}}}}}}};
}

TEST_F(RecDownloadRunTest, ACameraRetriesOnceWithChannelMinusOneThenFails)
{
    ASSERT_TRUE(s_pRec->SetState(CameraState()));
    Login();
    // Makes sure the login was taken as a camera's; otherwise the checks below would run through
    // the recorder's path.
    ASSERT_TRUE(CDataMgr::GetInstance()->IsCameraSession());
    Open();
    SetDay("2014-08-08");
    Search();
    ASSERT_EQ(1, m_pResult->rowCount());
    ClickHeader(m_pResult);
    // nothing listens on the camera's download port
    Download();
    EXPECT_EQ(QStringList({"下载失败"}), Progress());
    const std::vector<std::string> vecFtp = TraceLines("DEC_StartRecDownloadFtp");
    // Both attempts belong to the single row: first with the listed channel 1, then with -1. The
    // second failure is final.
    ASSERT_EQ(2u, vecFtp.size());
    EXPECT_NE(std::string::npos, vecFtp[0].find("nChnId=1,")) << vecFtp[0];
    EXPECT_NE(std::string::npos, vecFtp[1].find("nChnId=-1,")) << vecFtp[1];
    // The camera names its recording "0x1F" in hexadecimal, which must arrive as 31.
    EXPECT_NE(std::string::npos, vecFtp[0].find("dwRecId=31,")) << vecFtp[0];
    EXPECT_NE(std::string::npos, vecFtp[0].find("wPort=1730,")) << vecFtp[0];
    EXPECT_TRUE(s_pRec->Requests(kStartPath).empty()) << "a camera has no download service to start";
    EXPECT_TRUE(s_pRec->Requests(kWriteLogPath).empty());
}

TEST_F(RecDownloadRunTest, ACameraOverUdpFallsBackToRtpOnTheFixedPorts)
{
    // Overrides the tcp that SetUp has just stored, and has to happen before the dialog starts a
    // run.
    ASSERT_TRUE(CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "udp"));
    ASSERT_TRUE(s_pRec->SetState(CameraState()));
    Login();
    // the login thread's part: the local address toward the camera
    TConnectParm tConn;
    // Clears the fields not set below. Address and port are stored in network byte order, hence
    // htonl and htons.
    memset(&tConn, 0, sizeof(tConn));
    tConn.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tConn.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tConn.tIpAddr.wPort = htons(s_pRec->Port());
    CDataMgr::GetInstance()->SetLocalIp(tConn);
    Open();
    SetDay("2014-08-08");
    Search();
    ASSERT_EQ(1, m_pResult->rowCount());
    ClickHeader(m_pResult);
    m_pDlg->SetTimerIntervals(20000, 3000, 300);
    // the camera's time cannot be read: no file transfer
    s_pRec->Misbehave("/vxsapi/system/time/info", "status", {{"status", 500}});
    Download();
    EXPECT_EQ(QStringList({"下载完成"}), Progress());
    EXPECT_TRUE(TraceLines("DEC_StartRecDownloadFtp").empty());
    const std::vector<std::string> vecRtp = TraceLines("DEC_StartRecDownloadRtp");
    ASSERT_EQ(1u, vecRtp.size());
    // The ports are looked for anywhere in the traced call, so this checks that all four are
    // passed but not which argument holds which.
    for (const char *szPort : {"60712", "60713", "60714", "60715"}) {
        EXPECT_NE(std::string::npos, vecRtp[0].find(szPort)) << vecRtp[0];
    }
    // The name repeats the camera's own clock texts without any zone shift, which is why
    // RecFolder, working from UTC seconds, is not used here.
    const QString strFolder = m_strRecDir + "/D1_20140808095112_20140808095142";
    const QString strFile = strFolder + "/D1_20140808095112_20140808095142.mp4";
    QString strOut;
    ASSERT_EQ(0, RunCommand(QString("ffprobe -v error -show_entries format=duration -of csv=p=0 '%1'").arg(strFile),
                            &strOut))
        << strFile.toStdString();
    EXPECT_NEAR(30.0, strOut.trimmed().toDouble(), 1.5) << strOut.toStdString();
}

// The camera's times: GNU date's instant of the text in the camera's zone,
// an hour earlier in its summer.
TEST(RecDownloadTimesTest, CameraTimesFollowTheZoneAndSummer)
{
    // Each row pairs a zone index with the offset GNU date should apply. For "-0430", 09:51:12
    // becomes 14:21:12 UTC. The last two rows differ only in the summer's months: August lies
    // within March to October, so 3600 s come off, but not within September to October.
    const struct {
        uint32_t dwZone;
        const char *szZone;  // as GNU date reads it
        bool bSummer;
        int nSummerCode;
        int nBeginMonth;
        int nEndMonth;
        int nSummerSec;  // taken off by the summer rule
    } atCases[] = {
        {23, "+0545", false, 0, 0, 0, 0},
        {27, "+0800", false, 0, 0, 0, 0},
        {14, "+0000", false, 0, 0, 0, 0},
        {8, "-0430", false, 0, 0, 0, 0},
        {15, "+0100", true, 2, 3, 10, 3600},
        {15, "+0100", true, 2, 9, 10, 0},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(std::string(t.szZone) + (t.bSummer ? " summer" : ""));
        TNetSystemTimeParamEx tTime;
        memset(&tTime, 0, sizeof(tTime));
        tTime.eTimeZone = t.dwZone;
        tTime.tSummer.bEnable = t.bSummer ? 1 : 0;
        tTime.tSummer.dwOffSet = static_cast<uint32_t>(t.nSummerCode);
        tTime.tSummer.tBegin.nMonth = t.nBeginMonth;
        tTime.tSummer.tEnd.nMonth = t.nEndMonth;
        uint32_t dwStart = 0;
        uint32_t dwEnd = 0;
        CameraTimesToSec(tTime, "2014-08-08T09:51:12", "2014-08-08T10:01:12", &dwStart, &dwEnd);
        // Start and end are checked separately, both against date's reading of the same wall clock
        // text.
        for (const auto &tEnd : {std::make_pair("2014-08-08 09:51:12", dwStart), std::make_pair("2014-08-08 10:01:12", dwEnd)}) {
            QString strOut;
            ASSERT_EQ(0, RunCommand(QString("date -u -d '%1 %2' +%s").arg(tEnd.first, t.szZone), &strOut));
            EXPECT_EQ(strOut.trimmed().toUInt() - t.nSummerSec, tEnd.second) << tEnd.first;
        }
    }
    // An index of 34 yields 0, the same as no offset at all, while 0 and 33 give 12 hours west and
    // 13 hours east of UTC.
    EXPECT_EQ(0, TimeZoneIndexToSec(34));
    EXPECT_EQ(-43200, TimeZoneIndexToSec(0));
    EXPECT_EQ(46800, TimeZoneIndexToSec(33));
}

TEST(RecDownloadTimesTest, ProgressWithinTheSpanOnly)
{
    // Progress counts in hundredths of a percent: 150 in 100 to 200 gives 50 * 10000 / 100 = 5000,
    // and 133 gives 3300. A span of no length is shown as 0 whatever the current time. Outside the
    // span the result is false, with 10000 past the end and 0 before the start.
    const struct {
        uint32_t dwCur, dwStart, dwEnd;
        bool bShown;
        uint32_t dwProgress;
    } atCases[] = {
        {100, 100, 100, true, 0},     {5000, 100, 100, true, 0}, {100, 100, 200, true, 0},
        {150, 100, 200, true, 5000},  {200, 100, 200, true, 10000}, {133, 100, 200, true, 3300},
        {201, 100, 200, false, 10000}, {99, 100, 200, false, 0},  {0, 100, 200, false, 0},
    };
    for (const auto &t : atCases) {
        // Starts from a value no case expects, which proves that the function writes its result
        // even when it returns false.
        uint32_t dwProgress = 12345;
        EXPECT_EQ(t.bShown, SpanProgress(t.dwCur, t.dwStart, t.dwEnd, &dwProgress)) << t.dwCur;
        EXPECT_EQ(t.dwProgress, dwProgress) << t.dwCur;
    }
}

// The dialog's run state as the decoding library's callbacks meet it.
class CRecDownloadProbe : public CRecDownloadDlg {
public:
    using CRecDownloadDlg::m_bDownloading;
    using CRecDownloadDlg::m_dwCurDownNo;
    using CRecDownloadDlg::m_nRecEndTime;
    using CRecDownloadDlg::m_nRecStartTime;
    using CRecDownloadDlg::UpdateRpCtrlState;
};

TEST_F(RecDownloadRunTest, TransferStatusesMapToRowStates)
{
    Login();
    CRecDownloadProbe tDlg;
    QSignalSpy tSpy(&tDlg, SIGNAL(SignalUpdateProgress(uint, ERecDownStatus, uint)));
    // The row number has to come back as the signal's first argument, so it is set to something
    // other than 0.
    tDlg.m_dwCurDownNo = 3;
    // The rows share one dialog and their order matters: code 12 comes right after the finishing
    // code 10 and must then emit nothing. For code 7, time 15 in 10 to 20 gives 5000, and the span
    // 10 to 10 gives 0.
    const struct {
        uint32_t dwCode, dwCur, dwStart, dwEnd;
        int nStatus;  // 0: no signal
        uint32_t dwProgress;
    } atCases[] = {
        {4, 0, 10, 20, RECDOWN_STATUS_PREPARE, 0},      {13, 0, 10, 20, RECDOWN_STATUS_PREPARE, 0},
        {1, 10, 10, 20, RECDOWN_STATUS_DOWNLOADING, 0}, {7, 15, 10, 20, RECDOWN_STATUS_DOWNLOADING, 5000},
        {7, 15, 10, 10, RECDOWN_STATUS_DOWNLOADING, 0}, {14, 0, 10, 20, 0, 0},
        {10, 20, 10, 20, RECDOWN_STATUS_FINISH, 0},     {12, 0, 10, 20, 0, 0},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.dwCode);
        // Drops the signals of the case before, so the count belongs to this call alone.
        tSpy.clear();
        tDlg.m_nRecStartTime = t.dwStart;
        tDlg.m_nRecEndTime = t.dwEnd;
        tDlg.UpdateRpCtrlState(t.dwCode, t.dwCur);
        if (t.nStatus == 0) {
            EXPECT_EQ(0, tSpy.count()) << "a finished transfer stays finished";
            continue;
        }
        ASSERT_EQ(1, tSpy.count());
        EXPECT_EQ(3u, tSpy[0][0].toUInt());
        EXPECT_EQ(t.nStatus, static_cast<int>(tSpy[0][1].value<ERecDownStatus>()));
        EXPECT_EQ(t.dwProgress, tSpy[0][2].toUInt());
    }
}

// Record texts as local standard time; a "DST" mark stays out of the number.
TEST(RecDownloadTimesTest, RecordTextsAndNames)
{
    // A blank in place of the "T" is not accepted, and the answer is 0.
    EXPECT_EQ(0u, RecTimeToSec("2023-07-03 08:00:00"));
    // In Berlin 02:30 occurs twice on this day, as the clock goes back from 03:00 to 02:00. Both
    // texts must give the same number, so the mark does not choose between them.
    EXPECT_EQ(RecTimeToSec("2023-10-29T02:30:00"), RecTimeToSec("2023-10-29T02:30:00.000 DST"));
    QString strOut;
    // The fixed +0100 leaves summer time out: 08:00 becomes 07:00 UTC, 1688367600, one hour more
    // than kRec1, which has the same clock reading in summer time.
    ASSERT_EQ(0, RunCommand("date -d '2023-07-03 08:00:00 +0100' +%s", &strOut));
    EXPECT_EQ(strOut.trimmed().toUInt(), RecTimeToSec("2023-07-03T08:00:00")) << "summer time off";
    EXPECT_EQ("D3_20230703080000_20230703081020", RecDownloadName(3, "2023-07-03T08:00:00", "2023-07-03T08:10:20 DST"));
    EXPECT_EQ("D2_20230703080005.jpeg", PicDownloadName(2, "20230703080005"));
    // Just 14 digits make a name. The texts have 13 and 15 digits, 14 characters that are not all
    // digits, a mark behind a good time, and nothing at all; each gives an empty name.
    for (const char *szBad : {"2023070308000", "202307030800051", "2023070308/../", "20230703080005DST", ""}) {
        EXPECT_TRUE(PicDownloadName(2, szBad).isEmpty()) << szBad;
    }
    // "/a/b/c" needs 7 bytes with its terminator and fits into 8. "/a/b/cde" fills all 8 by
    // itself, so it is refused as a whole and not shortened.
    char szField[8];
    EXPECT_TRUE(LocalPath("/a/b/c", szField, sizeof(szField)));
    EXPECT_STREQ("/a/b/c", szField);
    EXPECT_FALSE(LocalPath("/a/b/cde", szField, sizeof(szField))) << "no room for the terminator";
}

}  // namespace
