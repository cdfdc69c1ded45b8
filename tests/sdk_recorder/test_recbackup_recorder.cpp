// Record and picture backups through NET_ against the demo recorder, which
// checks each request element by element and runs the tasks over its
// catalogue: argument refusals, the requests (checked by hand and by
// xmllint), tables of malformed progress answers, real backups whose copies
// are read by ffprobe and sized by stat, and a progress query whose
// connection drops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkrecbackup.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// Put in front of the prepared answers, so that they start like a full XML document.
const char kBackupXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kBackupCreatePath[] = "/nvrcgi/record/BackUp/CreateTask";
const char kBackupAddPath[] = "/nvrcgi/record/BackUp/AddSection";
const char kBackupStartPath[] = "/nvrcgi/record/BackUp/Start";
const char kQueryPath[] = "/nvrcgi/record/BackUp/QueryProg";
const char kBackupDestroyPath[] = "/nvrcgi/record/BackUp/DestroyTask";
// Picture tasks have their own paths beside those of the recordings, and their ids are not
// interchangeable: a recording task's id is refused on the picture path.
const char kImgCreatePath[] = "/nvrcgi/record/Img/BackUp/CreateTask";
const char kImgAddPath[] = "/nvrcgi/record/Img/BackUp/AddImg";
const char kImgStartPath[] = "/nvrcgi/record/Img/BackUp/Start";
const char kImgQueryPath[] = "/nvrcgi/record/Img/BackUp/QueryProg";
const char kImgDestroyPath[] = "/nvrcgi/record/Img/BackUp/DestroyTask";

// Drops the line breaks and tabs of the indented request, so that the expected text can be written
// in one piece. Spaces stay, so a value such as "caller's & copy" is compared unchanged. A tab or
// line break inside a value would be lost as well, so such values cannot be checked through this.
std::string Flattened(const std::string &str)
{
    std::string strOut;
    for (char c : str) {
        if (c != '\n' && c != '\t') {
            strOut += c;
        }
    }
    return strOut;
}

// Cuts line breaks and spaces off the end only, as a command line tool ends its output with a line
// break: "rec_clip" plus a line break becomes "rec_clip". The empty test comes first because
// back() must not be called on an empty string.
std::string Trimmed(std::string str)
{
    while (!str.empty() && (str.back() == '\n' || str.back() == ' ')) {
        str.pop_back();
    }
    return str;
}

// The parentheses after the type clear the record, so nNum starts at 0 and serves as the write
// index, ending as the count. An empty list gives a valid record with nNum 0. The sections passed
// in must fit into atSec, that is NET_MAX_BACKUP_SEC_NUM at most.
std::unique_ptr<TNetRecBackupSecList> BackupSections(std::initializer_list<TNetRecBackupSec> lSec)
{
    std::unique_ptr<TNetRecBackupSecList> pt(new TNetRecBackupSecList());
    for (const TNetRecBackupSec &t : lSec) {
        pt->atSec[pt->nNum++] = t;
    }
    return pt;
}

// Works as BackupSections does, for pictures: the cleared nNum is both index and final count, and
// the list must stay within NET_MAX_BACKUP_PIC_NUM.
std::unique_ptr<TNetPicBackupList> Pictures(std::initializer_list<TNetPicBackupItem> lPic)
{
    std::unique_ptr<TNetPicBackupList> pt(new TNetPicBackupList());
    for (const TNetPicBackupItem &t : lPic) {
        pt->atPic[pt->nNum++] = t;
    }
    return pt;
}

// BackupSections of the recorder's catalogue, in its local time (UTC + 2 in July): recordings 1 and 2 of
// channel 1, recording 3 of channel 2, and a span of channel 3 without any recording.
const TNetRecBackupSec kSecOne = {1, "2023-07-03T08:00:00", "2023-07-03T08:00:12", {}};
const TNetRecBackupSec kSecTwo = {1, "2023-07-03T08:10:05", "2023-07-03T08:10:17", {}};
const TNetRecBackupSec kSecThree = {2, "2023-07-14T11:30:00", "2023-07-14T11:30:15", {}};
// This section is accepted into a task, adds no bytes to its size and ends as failed once the task
// is started.
const TNetRecBackupSec kSecNone = {3, "2023-07-03T08:00:00", "2023-07-03T09:00:00", {}};

// Wraps a section list into a progress answer. With an empty string the response element is there
// but has no SecList, which is one of the malformed cases.
std::string ProgAnswer(const std::string &strList)
{
    return std::string(kBackupXmlHead) + "<BackUpQueryProgResp>" + strList + "</BackUpQueryProgResp>";
}

// Beside the calls themselves, the tests look at the files that a backup leaves in the recorder's
// folder, through stat and ffprobe.
class RecBackupRecorder : public CSdkCallSuite {
protected:
    // The size of a file of the recorder's own folder, by stat.
    static long long FileSize(const std::string &strRelative)
    {
        // If stat prints no number, atoll gives 0, so a missing file looks like an empty one. A
        // test that compares sizes needs a lower bound somewhere, or 0 would equal 0.
        return atoll(RunWithInput("stat -c %s '" + s_pRec->Dir() + "/" + strRelative + "'", "").c_str());
    }
    // Returns lines such as "codec_name=h264" and "width=640" for the first video stream. ffprobe
    // reads a JPEG as a video stream too, so the same helper serves recordings and pictures.
    static std::string Probe(const std::string &strRelative)
    {
        return RunWithInput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width -of "
                            "default=nw=1 '" + s_pRec->Dir() + "/" + strRelative + "'",
                            "");
    }
};

// ---- arguments and requests -----------------------------------------------------------------------

TEST_F(RecBackupRecorder, RefusedArgumentsSendNothing)
{
    const u32 dwHandle = Login();
    // The lists are valid at first, so that each call below has exactly one thing wrong with it.
    std::unique_ptr<TNetRecBackupSecList> ptSecs = BackupSections({kSecOne});
    std::unique_ptr<TNetPicBackupList> ptPics = Pictures({{1, "pic-1-ch1.jpg"}});
    std::unique_ptr<TNetRecBackupProgress> ptProg(new TNetRecBackupProgress());
    TNetPicBackupState tState;
    s32 nTaskId = 0;
    u64 qwSize = 0;
    // Login has talked to the recorder already; the log is emptied so that the check for no
    // requests speaks of the refused calls alone.
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartRecBackupTask(dwHandle, 1, NET_RECBACKUP_TYPE_BACKUP, ""));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartRecBackupTask(dwHandle, 1, NET_RECBACKUP_TYPE_BACKUP, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartPicBackupTask(dwHandle, 1, ""));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateRecBackupTask(dwHandle, *ptSecs, &nTaskId, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateRecBackupTask(dwHandle, *ptSecs, nullptr, &qwSize));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddRecBackupData(dwHandle, 1, *ptSecs, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryRecBackupState(dwHandle, 1, *ptSecs, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePicBackupTask(dwHandle, nullptr, &nTaskId));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePicBackupTask(dwHandle, ptPics.get(), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPicBackupData(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryPicBackupState(dwHandle, 1, nullptr, &tState));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryPicBackupState(dwHandle, 1, ptPics.get(), nullptr));
    // more entries than the records hold
    ptSecs->nNum = NET_MAX_BACKUP_SEC_NUM + 1;
    // Only the counts go one past the limit and the entries stay as they were, so the refusal must
    // come from the count, before an entry beyond the array is read.
    ptPics->nNum = NET_MAX_BACKUP_PIC_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateRecBackupTask(dwHandle, *ptSecs, &nTaskId, &qwSize));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddRecBackupData(dwHandle, 1, *ptSecs, &qwSize));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryRecBackupState(dwHandle, 1, *ptSecs, ptProg.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePicBackupTask(dwHandle, ptPics.get(), &nTaskId));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPicBackupData(dwHandle, 1, ptPics.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryPicBackupState(dwHandle, 1, ptPics.get(), &tState));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // This comes after the check of the empty log and uses a handle that Login did not give.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DestroyRecBackupTask(dwHandle + 1000, 1));
}

TEST_F(RecBackupRecorder, RequestsAsTheRecorderReadsThem)
{
    const u32 dwHandle = Login();
    // A section without a recording is sent like the others; it is for the recorder to find out
    // that nothing is there.
    std::unique_ptr<TNetRecBackupSecList> ptSecs = BackupSections({kSecOne, kSecNone});
    s32 nTaskId = 0;
    u64 qwSize = 0;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_CreateRecBackupTask(dwHandle, *ptSecs, &nTaskId, &qwSize));
    EXPECT_EQ("<BackUpCreateTaskReq><SecList num=\"2\"><Sec><ChnID>1</ChnID><StartTime>2023-07-03T08:00:00</StartTime>"
              "<EndTime>2023-07-03T08:00:12</EndTime></Sec><Sec><ChnID>3</ChnID><StartTime>2023-07-03T08:00:00"
              "</StartTime><EndTime>2023-07-03T09:00:00</EndTime></Sec></SecList></BackUpCreateTaskReq>",
              Flattened(Request(Only(kBackupCreatePath))));
    EXPECT_NE(0, nTaskId);

    // no sections: an empty list that says so
    std::unique_ptr<TNetRecBackupSecList> ptNone = BackupSections({});
    ASSERT_EQ(NET_OK, NET_AddRecBackupData(dwHandle, nTaskId, *ptNone, &qwSize));
    EXPECT_EQ("<BackUpAddSectionReq><TaskID>" + std::to_string(nTaskId) +
                  "</TaskID><SecList num=\"0\"/></BackUpAddSectionReq>",
              Flattened(Request(Only(kBackupAddPath))));

    // a type outside the table: task and path only, the path as given
    ASSERT_EQ(NET_OK, NET_StartRecBackupTask(dwHandle, nTaskId, 3, "/media/usb0/caller's & copy"));
    const nlohmann::json tStart = Only(kBackupStartPath);
    EXPECT_TRUE(WellFormed(Body(tStart)));
    // The apostrophe and the ampersand must arrive as entities. A bare ampersand would make the
    // body malformed, and the check above would fail. There is also no RBType element for type 3.
    EXPECT_EQ("<BackUpStartReq><TaskID>" + std::to_string(nTaskId) +
                  "</TaskID><DstPath>/media/usb0/caller&apos;s &amp; copy</DstPath></BackUpStartReq>",
              Flattened(Request(tStart)));
    // The same task is started a second time, so the log now holds two start requests; the check
    // takes the last one with back().
    ASSERT_EQ(NET_OK, NET_StartRecBackupTask(dwHandle, nTaskId, NET_RECBACKUP_TYPE_CLIP, "/d"));
    // The XPath reads the text of one element, so the rest of the request does not matter here.
    // string() gives an empty text when RBType is missing, and the comparison then fails.
    EXPECT_EQ("rec_clip", Trimmed(RunWithInput("xmllint --xpath 'string(//BackUpStartReq/RBType)' -",
                                               LoggedBody(s_pRec->Requests(kBackupStartPath).back()))));

    // pictures: the query names each picture by its Uri alone
    std::unique_ptr<TNetPicBackupList> ptPics = Pictures({{1, "pic-1-ch1.jpg"}, {2, "/x/pic-2-ch2.jpg"}});
    s32 nPicTask = 0;
    ASSERT_EQ(NET_OK, NET_CreatePicBackupTask(dwHandle, ptPics.get(), &nPicTask));
    EXPECT_EQ("<ImgBackUpCreateTaskReq><SecList num=\"2\"><Sec><ChnID>1</ChnID><Uri>pic-1-ch1.jpg</Uri></Sec><Sec>"
              "<ChnID>2</ChnID><Uri>/x/pic-2-ch2.jpg</Uri></Sec></SecList></ImgBackUpCreateTaskReq>",
              Flattened(Request(Only(kImgCreatePath))));
    TNetPicBackupState tState;
    ASSERT_EQ(NET_OK, NET_QueryPicBackupState(dwHandle, nPicTask, ptPics.get(), &tState));
    EXPECT_EQ("<ImgBackUpQueryProgReq><TaskID>" + std::to_string(nPicTask) + "</TaskID><SecList num=\"2\"><Sec><Uri>"
              "pic-1-ch1.jpg</Uri></Sec><Sec><Uri>/x/pic-2-ch2.jpg</Uri></Sec></SecList></ImgBackUpQueryProgReq>",
              Flattened(Request(Only(kImgQueryPath))));
    EXPECT_EQ(2, tState.nNum);
    // The task was created but not started, so the second picture is idle. The cast gives both
    // sides of the comparison the same unsigned type.
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_IDLE), tState.aeState[1]);

    // destroy sends any id; an unknown one is the recorder's to refuse
    EXPECT_EQ(201, NET_DestroyRecBackupTask(dwHandle, -7));
    EXPECT_EQ("<BackUpDestroyTaskReq><TaskID>-7</TaskID></BackUpDestroyTaskReq>",
              Flattened(Request(Only(kBackupDestroyPath))));
    EXPECT_EQ(201, NET_DestroyPicBackupTask(dwHandle, nTaskId));  // a recording task is no picture task
    EXPECT_EQ(NET_OK, NET_DestroyPicBackupTask(dwHandle, nPicTask));
    // This succeeds because the refused picture call with the same id left the recording task
    // alone.
    EXPECT_EQ(NET_OK, NET_DestroyRecBackupTask(dwHandle, nTaskId));
}

// ---- answers ---------------------------------------------------------------------------------------

TEST_F(RecBackupRecorder, CreateAndProgressAnswersTable)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetRecBackupSecList> ptSecs = BackupSections({kSecOne});
    // An element missing from the answer gives 0 and still NET_OK, whether it is the id or the
    // size. 12345678901 does not fit in 32 bits: cut to them it would be 3755744309, so the row
    // proves that the size is read as 64 bits. The last row has another root name, which fails the
    // parse and leaves both outputs at 0.
    struct {
        const char *pszBody;
        int nRet;
        s32 nTaskId;
        u64 qwSize;
    } atCreate[] = {
        {"<BackUpCreateTaskResp><TaskID>9</TaskID><TotalSize>12345678901</TotalSize></BackUpCreateTaskResp>", NET_OK, 9,
         12345678901ull},
        {"<BackUpCreateTaskResp><TaskID>9</TaskID></BackUpCreateTaskResp>", NET_OK, 9, 0},
        {"<BackUpCreateTaskResp><TotalSize>77</TotalSize></BackUpCreateTaskResp>", NET_OK, 0, 77},
        {"<BackUpCreateTaskRsp><TaskID>9</TaskID></BackUpCreateTaskRsp>", ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const auto &t : atCreate) {
        // Names the row in a failure message, as the rows share the same checks.
        SCOPED_TRACE(t.pszBody);
        Answer(kBackupCreatePath, std::string(kBackupXmlHead) + t.pszBody, "BackUpCreateTaskReq");
        // Neither -1 nor 5 is an expected result, so each row, the failing one included, shows
        // that the call writes both outputs.
        s32 nTaskId = -1;
        u64 qwSize = 5;
        ASSERT_EQ(t.nRet, NET_CreateRecBackupTask(dwHandle, *ptSecs, &nTaskId, &qwSize));
        EXPECT_EQ(t.nTaskId, nTaskId);
        EXPECT_EQ(t.qwSize, qwSize);
    }

    // qwMs is the time of day in milliseconds: 00:01:02.500 is 62 * 1000 + 500 = 62500, and the
    // row from 1999 gives the same number because the date is not counted. The text itself is kept
    // as it came. A word that is not a known state is no error and gives state 0, but a missing
    // State is one. In rows with ERR_NET_PARSE_FAILED the last three values are placeholders that
    // are not compared.
    struct TProg {
        const char *pszName;
        std::string strBody;
        int nRet;
        u32 eState;
        u64 qwMs;
        const char *pszTime;
    } atProg[] = {
        {"run with a time", ProgAnswer("<SecList num=\"1\"><Sec><State>run</State><SysTime>2023-07-14T00:01:02.500"
                                       "</SysTime></Sec></SecList>"),
         NET_OK, NET_BACKUP_STATE_RUN, 62500, "2023-07-14T00:01:02.500"},
        {"another date", ProgAnswer("<SecList num=\"1\"><Sec><State>done</State><SysTime>1999-01-01T00:01:02.500"
                                    "</SysTime></Sec></SecList>"),
         NET_OK, NET_BACKUP_STATE_DONE, 62500, "1999-01-01T00:01:02.500"},
        {"no time", ProgAnswer("<SecList num=\"1\"><Sec><State>idle</State></Sec></SecList>"), NET_OK,
         NET_BACKUP_STATE_IDLE, 0, ""},
        {"unknown state word", ProgAnswer("<SecList num=\"1\"><Sec><State>paused</State></Sec></SecList>"), NET_OK, 0, 0,
         ""},
        {"time without T", ProgAnswer("<SecList num=\"1\"><Sec><State>run</State><SysTime>16:21:38</SysTime></Sec>"
                                      "</SecList>"),
         ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"time without fraction", ProgAnswer("<SecList num=\"1\"><Sec><State>run</State><SysTime>2023-07-14T16:21:38"
                                             "</SysTime></Sec></SecList>"),
         ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"no State", ProgAnswer("<SecList num=\"1\"><Sec><SysTime>2023-07-14T00:00:00.000</SysTime></Sec></SecList>"),
         ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"fewer than announced", ProgAnswer("<SecList num=\"2\"><Sec><State>run</State></Sec></SecList>"),
         ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"no num", ProgAnswer("<SecList><Sec><State>run</State></Sec></SecList>"), ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"no Sec", ProgAnswer("<SecList num=\"0\"/>"), ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"no SecList", ProgAnswer(""), ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"not XML", "BackUpQueryProgResp <SecList", ERR_NET_PARSE_FAILED, 0, 0, ""},
    };
    for (const TProg &t : atProg) {
        SCOPED_TRACE(t.pszName);
        // The answer is replaced in each round, so the row's body is the one that the query below
        // reads.
        Answer(kQueryPath, t.strBody, "BackUpQueryProgReq");
        std::unique_ptr<TNetRecBackupProgress> pt(new TNetRecBackupProgress());
        // Overwrites the cleared record with 0x5A, so that the zeros and the empty time text
        // expected below must come from the call.
        memset(pt.get(), 0x5A, sizeof(*pt));
        // The answer is prepared, so task 4 need not exist.
        ASSERT_EQ(t.nRet, NET_QueryRecBackupState(dwHandle, 4, *ptSecs, pt.get()));
        // After a failed parse the content of the record is left open, so only the return code is
        // tested.
        if (t.nRet == NET_OK) {
            EXPECT_EQ(1, pt->nNum);
            EXPECT_EQ(t.eState, pt->atSecState[0].eState);
            EXPECT_EQ(t.qwMs, pt->atSecState[0].qwSysTimeMs);
            EXPECT_STREQ(t.pszTime, pt->atSecState[0].szSysTime);
            EXPECT_EQ(0u, pt->atSecState[1].eState);  // cleared past the count
        }
    }

    // 200 pictures announced and there: 150 states; a picture list without a count fails
    std::string strSecs;
    for (int i = 0; i < 200; i++) {
        // Even indexes are done and odd ones failed, which makes the last stored entry, index 149,
        // a failed one.
        strSecs += i % 2 == 0 ? "<Sec><State>done</State></Sec>" : "<Sec><State>fail</State></Sec>";
    }
    // The caller asks for one picture while the answer lists 200, so the number of states follows
    // the answer and is limited by the array, not by the caller's list.
    std::unique_ptr<TNetPicBackupList> ptPics = Pictures({{1, "pic-1-ch1.jpg"}});
    TNetPicBackupState tState;
    Answer(kImgQueryPath, std::string(kBackupXmlHead) + "<ImgBackUpQueryProgResp><SecList num=\"200\">" + strSecs +
                              "</SecList></ImgBackUpQueryProgResp>",
           "ImgBackUpQueryProgReq");
    ASSERT_EQ(NET_OK, NET_QueryPicBackupState(dwHandle, 1, ptPics.get(), &tState));
    EXPECT_EQ(NET_MAX_BACKUP_PIC_NUM, tState.nNum);
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_FAIL), tState.aeState[149]);
    Answer(kImgQueryPath, std::string(kBackupXmlHead) + "<ImgBackUpQueryProgResp><SecList>" + strSecs +
                              "</SecList></ImgBackUpQueryProgResp>",
           "ImgBackUpQueryProgReq");
    // The entries are the same as before and only num is missing. The count is thus taken from the
    // attribute and not made up by counting the entries.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_QueryPicBackupState(dwHandle, 1, ptPics.get(), &tState));
    Answer(kImgCreatePath, std::string(kBackupXmlHead) + "<ImgBackUpCreateTaskResp/>", "ImgBackUpCreateTaskReq");
    s32 nTaskId = 3;
    ASSERT_EQ(NET_OK, NET_CreatePicBackupTask(dwHandle, ptPics.get(), &nTaskId));
    // The answer had no TaskID: the call succeeds, as with recordings, and the caller's 3 is
    // replaced by 0.
    EXPECT_EQ(0, nTaskId);
}

// ---- real backups ------------------------------------------------------------------------------------

TEST_F(RecBackupRecorder, RecordingBackupRunsToItsCopies)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetRecBackupSecList> ptSecs = BackupSections({kSecOne, kSecNone});
    s32 nTaskId = 0;
    u64 qwCreated = 0;
    ASSERT_EQ(NET_OK, NET_CreateRecBackupTask(dwHandle, *ptSecs, &nTaskId, &qwCreated));
    const long long llOne = FileSize("media/rec-1-ch1.mp4");
    // Without this bound a missing file, read as size 0, could match a reported size of 0 in the
    // next check.
    ASSERT_GT(llOne, 1000);
    // The task holds two sections, but the one without a recording adds nothing, so the size is
    // that of the first file alone.
    EXPECT_EQ(static_cast<u64>(llOne), qwCreated);

    std::unique_ptr<TNetRecBackupSecList> ptMore = BackupSections({kSecTwo, kSecThree});
    u64 qwTotal = 0;
    ASSERT_EQ(NET_OK, NET_AddRecBackupData(dwHandle, nTaskId, *ptMore, &qwTotal));
    const long long llTwo = FileSize("media/rec-2-ch1.mp4");
    const long long llThree = FileSize("media/rec-3-ch2.mp4");
    // The size returned by the add call is the total of the whole task, with the section from its
    // creation, and not just the part added.
    EXPECT_EQ(static_cast<u64>(llOne + llTwo + llThree), qwTotal);

    // The sections are asked for in another order than they were added: the empty one went in
    // second and is last here. The states come back in the order of this list, which the index 3
    // below relies on.
    std::unique_ptr<TNetRecBackupSecList> ptAll = BackupSections({kSecOne, kSecTwo, kSecThree, kSecNone});
    std::unique_ptr<TNetRecBackupProgress> ptProg(new TNetRecBackupProgress());
    ASSERT_EQ(NET_OK, NET_QueryRecBackupState(dwHandle, nTaskId, *ptAll, ptProg.get()));
    ASSERT_EQ(4, ptProg->nNum);
    for (int i = 0; i < 4; i++) {
        // Before the start even the section without a recording is idle; it fails only when the
        // task runs.
        EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_IDLE), ptProg->atSecState[i].eState) << i;
    }
    // An idle section already has a position, its own start time, with the milliseconds added.
    EXPECT_STREQ("2023-07-03T08:00:00.000", ptProg->atSecState[0].szSysTime);

    ASSERT_EQ(NET_OK, NET_StartRecBackupTask(dwHandle, nTaskId, NET_RECBACKUP_TYPE_BACKUP, "/caller/../etc/backup"));
    // The last position seen of each section that has a recording; 0 means none seen so far. The
    // fourth element stays unused, as the loop below covers three sections.
    u64 aqwLast[4] = {};
    int nRuns = 0;
    bool bAllDone = false;
    // Ten polls are the limit, so a backup that never ends makes the check after the loop fail
    // instead of hanging the test.
    for (int nPoll = 0; nPoll < 10 && !bAllDone; nPoll++) {
        ASSERT_EQ(NET_OK, NET_QueryRecBackupState(dwHandle, nTaskId, *ptAll, ptProg.get())) << nPoll;
        ASSERT_EQ(4, ptProg->nNum);
        // The section without a recording has failed from the first poll on. It is left out of the
        // loop below, or the task would never count as finished.
        EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_FAIL), ptProg->atSecState[3].eState);
        // Taken as finished until a section still in "run" is found in this poll.
        bAllDone = true;
        for (int i = 0; i < 3; i++) {
            const TNetRecBackupSecState &t = ptProg->atSecState[i];
            ASSERT_TRUE(t.eState == NET_BACKUP_STATE_RUN || t.eState == NET_BACKUP_STATE_DONE) << t.eState;
            EXPECT_GE(t.qwSysTimeMs, aqwLast[i]) << i;  // the backup walks forwards through its section
            if (t.eState == NET_BACKUP_STATE_RUN) {
                // A running section must have moved since the last poll, not just stayed level.
                // The first poll has no earlier position to compare with, hence the exception for
                // 0. A finished section may keep its position.
                EXPECT_TRUE(aqwLast[i] == 0 || t.qwSysTimeMs > aqwLast[i]) << i;
                nRuns++;
                bAllDone = false;
            }
            aqwLast[i] = t.qwSysTimeMs;
        }
    }
    EXPECT_TRUE(bAllDone);
    EXPECT_EQ(9, nRuns);  // three steps in "run" for each section
    // The section ends at 08:00:12, which is 8 * 3600 + 12 = 28812 seconds or 28812000
    // milliseconds into the day.
    EXPECT_EQ((8ull * 3600 + 12) * 1000, aqwLast[0]);  // done at the end of the section

    // the copies: whole recordings in the recorder's own work folder, never the caller's path
    const std::string strFolder = "backup/" + std::to_string(nTaskId) + "/";
    // The copies together are as large as the total that the add call announced before the start.
    EXPECT_EQ(static_cast<u64>(FileSize(strFolder + "rec-1-ch1.mp4") + FileSize(strFolder + "rec-2-ch1.mp4") +
                               FileSize(strFolder + "rec-3-ch2.mp4")),
              qwTotal);
    EXPECT_THAT(Probe(strFolder + "rec-3-ch2.mp4"), HasSubstr("codec_name=h264"));

    ASSERT_EQ(NET_OK, NET_DestroyRecBackupTask(dwHandle, nTaskId));
    // The recorder forgets a destroyed task, so the query gets its refusal code and not an old
    // state.
    EXPECT_EQ(201, NET_QueryRecBackupState(dwHandle, nTaskId, *ptAll, ptProg.get()));
}

TEST_F(RecBackupRecorder, PictureBackupRunsToItsCopies)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetPicBackupList> ptPics = Pictures({{1, "pic-1-ch1.jpg"}});
    s32 nTaskId = 0;
    ASSERT_EQ(NET_OK, NET_CreatePicBackupTask(dwHandle, ptPics.get(), &nTaskId));
    // The second name has a folder in front, and the third has no picture behind it. Both are
    // accepted here; the missing one shows only when the task runs.
    std::unique_ptr<TNetPicBackupList> ptMore = Pictures({{2, "snap/pic-2-ch2.jpg"}, {2, "pic-9-ch2.jpg"}});
    ASSERT_EQ(NET_OK, NET_AddPicBackupData(dwHandle, nTaskId, ptMore.get()));
    ASSERT_EQ(NET_OK, NET_StartPicBackupTask(dwHandle, nTaskId, "/caller/pictures"));
    std::unique_ptr<TNetPicBackupList> ptAll =
        Pictures({{0, "pic-1-ch1.jpg"}, {0, "snap/pic-2-ch2.jpg"}, {0, "pic-9-ch2.jpg"}, {0, "never-added.jpg"}});
    TNetPicBackupState tState;
    ASSERT_EQ(NET_OK, NET_QueryPicBackupState(dwHandle, nTaskId, ptAll.get(), &tState));
    ASSERT_EQ(4, tState.nNum);
    // The first query after the start still finds the picture running and the second finds it
    // done, so the number and order of the queries matter here.
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_RUN), tState.aeState[0]);
    // A picture that was never added does not make the query fail; it gets a state of its own,
    // apart from the failed one below.
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_UNKNOWN), tState.aeState[3]);
    ASSERT_EQ(NET_OK, NET_QueryPicBackupState(dwHandle, nTaskId, ptAll.get(), &tState));
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_DONE), tState.aeState[0]);
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_DONE), tState.aeState[1]);
    EXPECT_EQ(static_cast<u32>(NET_BACKUP_STATE_FAIL), tState.aeState[2]);  // no such picture
    const std::string strFolder = "backup/" + std::to_string(nTaskId) + "/";
    // The folder in the requested name is dropped: "snap/pic-2-ch2.jpg" is taken from
    // media/pic-2-ch2.jpg, and the copy has the bare file name.
    EXPECT_EQ(FileSize("media/pic-2-ch2.jpg"), FileSize(strFolder + "pic-2-ch2.jpg"));
    EXPECT_THAT(Probe(strFolder + "pic-1-ch1.jpg"), HasSubstr("width=640"));
    ASSERT_EQ(NET_OK, NET_DestroyPicBackupTask(dwHandle, nTaskId));
    EXPECT_EQ(201, NET_QueryPicBackupState(dwHandle, nTaskId, ptAll.get(), &tState));
}

TEST_F(RecBackupRecorder, DroppedProgressQueryThenTheTrueState)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetRecBackupSecList> ptSecs = BackupSections({kSecOne});
    s32 nTaskId = 0;
    u64 qwSize = 0;
    ASSERT_EQ(NET_OK, NET_CreateRecBackupTask(dwHandle, *ptSecs, &nTaskId, &qwSize));
    ASSERT_EQ(NET_OK, NET_StartRecBackupTask(dwHandle, nTaskId, NET_RECBACKUP_TYPE_BACKUP, "/d"));
    std::unique_ptr<TNetRecBackupProgress> ptProg(new TNetRecBackupProgress());
    ASSERT_EQ(NET_OK, NET_QueryRecBackupState(dwHandle, nTaskId, *ptSecs, ptProg.get()));
    // A copy and not a reference, because the queries below write into the same record and the old
    // position is needed at the end.
    const TNetRecBackupSecState tFirst = ptProg->atSecState[0];
    ASSERT_EQ(static_cast<u32>(NET_BACKUP_STATE_RUN), tFirst.eState);

    // The fault is set after one good query and lasts for one request, so the next query is
    // dropped and the one after it gets through.
    ASSERT_GT(s_pRec->Misbehave(kQueryPath, "reset", {{"times", 1}}), 0);
    const int nDropped = NET_QueryRecBackupState(dwHandle, nTaskId, *ptSecs, ptProg.get());
    // The range leaves out 6003, the parse failure: a lost connection must not be reported as a
    // bad answer.
    EXPECT_TRUE(nDropped >= 6006 && nDropped <= 6015) << nDropped;  // the exchange's own error

    // The same session and task id are used again without a new login, so one dropped connection
    // ends neither of them.
    ASSERT_EQ(NET_OK, NET_QueryRecBackupState(dwHandle, nTaskId, *ptSecs, ptProg.get()));
    EXPECT_EQ(1, ptProg->nNum);
    EXPECT_GT(ptProg->atSecState[0].qwSysTimeMs, tFirst.qwSysTimeMs);  // moved on: the recorder kept running
    ASSERT_EQ(NET_OK, NET_DestroyRecBackupTask(dwHandle, nTaskId));
}

}  // namespace
