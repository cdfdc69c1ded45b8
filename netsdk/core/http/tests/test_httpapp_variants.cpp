// The request variants: download to a callback, camera request, upload, binary answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

namespace {

// Runs the request variants of CHttpApp against a scripted CHttpPeer and checks return codes,
// buffers and the exact bytes on the wire. A peer is given its list of connections before the
// first request, and each request uses up the next one, so the calls in a test must follow the
// order of that list. For downloads, Collect receives the address of a TCollector as its user
// value and stores every callback as a TPiece, which the test compares once Get has returned. The
// methods judge an answer by different rules, and several tests exist to pin down those
// differences.
struct TPiece {
    u32 dwKind;
    std::string strData;
    u32 dwLen;
    u32 eType;
    u32 dwHandle;
};

// Lives on the stack of the test and travels through Get as an integer, so it must exist until Get
// returns.
struct TCollector {
    std::vector<TPiece> vPieces;
};

// The callback given to Get. dwDataLen is the size of the TNetDownloadData structure, while the
// payload length is in nDataLen. The payload is copied into a string, so the pieces do not depend
// on the download buffer after the callback.
void Collect(u32 dwHandle, s32 nRet, uintptr_t dwUser, void *pData, u32 dwDataLen, u32 eType)
{
    TCollector *ptC = reinterpret_cast<TCollector *>(dwUser);
    const TNetDownloadData *ptInfo = static_cast<const TNetDownloadData *>(pData);
    // Holds for failing downloads too: a broken transfer shows in the return value of Get, not in
    // a callback.
    EXPECT_EQ(NET_OK, nRet);
    EXPECT_EQ(sizeof(TNetDownloadData), dwDataLen);
    ptC->vPieces.push_back({static_cast<u32>(ptInfo->eState), std::string(reinterpret_cast<const char *>(ptInfo->pbyData), static_cast<size_t>(ptInfo->nDataLen)),
                            dwDataLen, eType, dwHandle});
}

// Has to produce the same bytes as TPeerAction::Pattern. Index 0 gives 3, 1 gives 10, 36 gives 255
// and 37 wraps to 6. As 7 is odd, 256 neighbouring bytes are all different, so a lost or doubled
// byte shifts the rest and shows up.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(((i % 256) * 7 + 3) % 256);
    }
    return s;
}

// Names no CA file, so the tests that use HTTPS set it themselves and clear it at the end.
class HttpVariantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHttpApp::Init();
        CHttpApp::SetTimeScaleForTest(100);
    }
};

const char kGetRequest[] = "GET /exportctrllib/lib.zip HTTP/1.1\r\nContent-Length:0\r\n\r\n";

TEST_F(HttpVariantTest, GetHandsEachReadToTheCallbackOnce)
{
    const std::string strHead = "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n";
    CHttpPeer tPeer;
    // The 150 ms pauses make the parts arrive as separate reads. Without them TCP could merge two
    // sends, and the count of three pieces would no longer hold.
    ASSERT_TRUE(tPeer.Start({
        // head alone, then three reads of body
        {{TPeerAction::Send(strHead), TPeerAction::Sleep(150), TPeerAction::Send("aaaaa"), TPeerAction::Sleep(150),
          TPeerAction::Send("bbbbb"), TPeerAction::Sleep(150), TPeerAction::Send("ccccc")}},
        // body bytes behind the head in the first read
        {{TPeerAction::Send(strHead + "aaaaa"), TPeerAction::Sleep(150), TPeerAction::Send("bbbbb"),
          TPeerAction::Sleep(150), TPeerAction::Send("ccccc")}},
    }));
    for (int i = 0; i < 2; ++i) {
        TCollector tC;
        CHttpApp tHttp;
        EXPECT_EQ(NET_OK, tHttp.Get(tPeer.Target(), kGetRequest, 0, Collect, 7, 3, reinterpret_cast<uintptr_t>(&tC)));
        // Three pieces in both cases: a head that arrives alone causes no empty callback, and body
        // bytes behind the head form a piece of their own. It is an assertion because the loop
        // below indexes the pieces.
        ASSERT_EQ(3u, tC.vPieces.size()) << "case " << i;
        const char *apszWant[] = {"aaaaa", "bbbbb", "ccccc"};
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(static_cast<u32>(DOWNLOADSTATE_DATA), tC.vPieces[j].dwKind);
            EXPECT_EQ(apszWant[j], tC.vPieces[j].strData);
            EXPECT_EQ(3u, tC.vPieces[j].eType);
            EXPECT_EQ(7u, tC.vPieces[j].dwHandle);
        }
    }
    tPeer.Wait();
    EXPECT_EQ(kGetRequest, tPeer.Received(0));
}

// Larger than the download buffer: every byte arrives once and in order.
TEST_F(HttpVariantTest, GetOfFiveMegabytesCompletes)
{
    // 5243003 bytes; the extra 123 keep the end of the body off a round block boundary.
    const int nLen = 5 * 1024 * 1024 + 123;
    for (bool bHttps : {false, true}) {
        CHttpApp::SetCaFile(TestCerts().strCa.c_str());
        CHttpPeer tPeer;
        ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(nLen) +
                                                     "\r\n\r\n"),
                                   TPeerAction::Pattern(nLen)}}},
                                bHttps ? TestCerts().strGood : "", TestCerts().strGoodKey));
        TCollector tC;
        CHttpApp tHttp;
        EXPECT_EQ(NET_OK, tHttp.Get(tPeer.Target(bHttps), kGetRequest, 0, Collect, 1, 4,
                                    reinterpret_cast<uintptr_t>(&tC)));
        std::string strAll;
        // How the body is cut into pieces depends on the reads, so only the joined text is
        // compared.
        for (const TPiece &p : tC.vPieces) {
            strAll += p.strData;
        }
        EXPECT_EQ(static_cast<size_t>(nLen), strAll.size()) << (bHttps ? "https" : "http");
        // Compared as a truth value, so that a mismatch does not print two strings of five
        // megabytes.
        EXPECT_TRUE(strAll == Pattern(static_cast<size_t>(nLen))) << (bHttps ? "https" : "http");
        CHttpApp::SetCaFile(nullptr);
    }
}

TEST_F(HttpVariantTest, GetFailures)
{
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this")}},
        {{TPeerAction::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")}},
    }));
    TCollector tC;
    CHttpApp tHttp;
    // The head promises 100 bytes and the peer closes after 9. Those 9 have already reached the
    // callback, so receiving data is no proof of a complete file; the return value decides.
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, tHttp.Get(tPeer.Target(), kGetRequest, 0, Collect, 1, 3,
                                                reinterpret_cast<uintptr_t>(&tC)));
    ASSERT_EQ(1u, tC.vPieces.size());
    EXPECT_EQ("only this", tC.vPieces[0].strData);
    tC.vPieces.clear();
    // A chunked answer without a Content-Length is refused before its body is handed over. The
    // pieces were cleared above so that the check for none concerns this answer alone.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, tHttp.Get(tPeer.Target(), kGetRequest, 0, Collect, 1, 3,
                                              reinterpret_cast<uintptr_t>(&tC)));
    EXPECT_TRUE(tC.vPieces.empty());
}

// An answer that is not 2xx is no file: nothing of its body reaches the callback.
TEST_F(HttpVariantTest, GetRefusesAnswersThatAreNotSuccess)
{
    struct TCase {
        const char *pszAnswer;
        s32 nWant;
    };
    // The status line decides: a 2xx code under HTTP/1.1 is accepted, 206 included, while 200
    // under HTTP/1.0 is refused. A redirect is neither: Get returns 302 itself and leaves the new
    // target in m_tRedirectParm.
    const TCase atCase[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", ERR_NET_PARSE_FAILED},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", ERR_NET_PARSE_FAILED},
        {"HTTP/1.1 101 Switching\r\nContent-Length: 2\r\n\r\nhi", ERR_NET_PARSE_FAILED},
        {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi", ERR_NET_PARSE_FAILED},
        {"HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:8443/x\r\nContent-Length: 0\r\n\r\n", 302},
        {"HTTP/1.1 206 Partial\r\nContent-Length: 2\r\n\r\nhi", NET_OK},
    };
    // One connection per row, in table order, because the loop below makes one request per row.
    std::vector<TPeerConn> vConns;
    for (const TCase &t : atCase) {
        vConns.push_back({{TPeerAction::Send(t.pszAnswer)}});
    }
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start(vConns));
    for (const TCase &t : atCase) {
        TCollector tC;
        CHttpApp tHttp;
        EXPECT_EQ(t.nWant, tHttp.Get(tPeer.Target(), kGetRequest, 0, Collect, 1, 3, reinterpret_cast<uintptr_t>(&tC)))
            << t.pszAnswer;
        EXPECT_EQ(t.nWant == NET_OK ? 1u : 0u, tC.vPieces.size()) << t.pszAnswer;
        if (t.nWant == 302) {
            EXPECT_EQ(1u, tHttp.m_tRedirectParm.bEnableHttps);
            // The port is kept in network byte order, as in the connect parameters.
            EXPECT_EQ(htons(8443), tHttp.m_tRedirectParm.tIpAddr.wPort);
        }
    }
    tPeer.Wait();
}

TEST_F(HttpVariantTest, PostIpcNeedsDeviceInfo)
{
    const std::string strInfo = HttpAnswer("<deviceinfo><model>x</model></deviceinfo>");
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send(strInfo)}},
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>0</statuscode>")))}},
        {{TPeerAction::Send("HTTP/1.0 500 Oops\r\nContent-Length: 12\r\n\r\n<deviceinfo>")}},
    }));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.PostIpc(tPeer.Target(), vBuf.data()));
    EXPECT_EQ(strInfo, std::string(vBuf.data())) << "head and body stay as received";
    // The call overwrote the request with the answer, so the buffer is filled again before it is
    // reused.
    vBuf = RequestBuf(PostRequest(), 1024);
    EXPECT_EQ(ERR_NET_PARSE_FAILED, tHttp.PostIpc(tPeer.Target(), vBuf.data()));
    vBuf = RequestBuf(PostRequest(), 1024);
    // The third answer has an error status, HTTP/1.0 and an element that is not closed. It still
    // passes, so the presence of `<deviceinfo>` is what counts.
    EXPECT_EQ(NET_OK, tHttp.PostIpc(tPeer.Target(), vBuf.data())) << "whatever the status";
}

TEST_F(HttpVariantTest, PutFormPostDataSendsExactBytes)
{
    // The head must arrive exactly as passed, so working out its Content-Length is left to the
    // caller.
    const std::string strHead =
        "POST /nvrcgi/system/Upgrade HTTP/1.1\r\nContent-Type:multipart/form-data; boundary=XyZ\r\n"
        "Cookie:session=abc\r\nContent-Length:10\r\n\r\n--XyZ\r\n";
    // The data starts with a zero byte, so its length of 11 is given explicitly; taken as a C
    // string it would be empty.
    std::string strData("\x00\x01\x02payload\xff", 11);
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>150</statuscode>")))}},
        {{TPeerAction::Send(HttpAnswer("<html>done</html>"))}},
    }));
    CHttpApp tHttp;
    EXPECT_EQ(150, tHttp.PutFormPostData(tPeer.Target(), strHead.c_str(), "XyZ", strData.data(),
                                         static_cast<int>(strData.size())))
        << "the device code as it stands";
    // An answer without a status block counts as success here, unlike in PostIpc, which insists on
    // its element.
    EXPECT_EQ(NET_OK, tHttp.PutFormPostData(tPeer.Target(), strHead.c_str(), "XyZ", strData.data(),
                                            static_cast<int>(strData.size())));
    tPeer.Wait();
    // The caller passes the bare boundary, and the call itself adds the closing line: `XyZ`
    // becomes `--XyZ--` between two line ends.
    EXPECT_EQ(strHead + strData + "\r\n--XyZ--\r\n", tPeer.Received(0));
}

TEST_F(HttpVariantTest, PostDataReportsTheBodyLength)
{
    const std::string strPicture("\xff\xd8\x00\x10JFIF\x00\x01", 10);
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send(HttpAnswer(strPicture))}},
        {{TPeerAction::Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcd")}},
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>5</statuscode>")))}},
    }));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    int nBodyLen = -1;
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.PostData(tPeer.Target(), vBuf.data(), 1024, &nBodyLen));
    EXPECT_EQ(10, nBodyLen);
    // The picture contains zero bytes, hence memcmp and a separate length in place of a string
    // comparison.
    EXPECT_EQ(0, memcmp(strPicture.data(), vBuf.data(), strPicture.size()));
    vBuf = RequestBuf(PostRequest(), 1024);
    // Reset so that the 4 expected below cannot be a leftover of the call before.
    nBodyLen = -1;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, tHttp.PostData(tPeer.Target(), vBuf.data(), 1024, &nBodyLen));
    EXPECT_EQ(4, nBodyLen) << "set before the status line is checked";
    vBuf = RequestBuf(PostRequest(), 1024);
    EXPECT_EQ(5, tHttp.PostData(tPeer.Target(), vBuf.data(), 1024, &nBodyLen)) << "no success rule for small codes";
}

// PostIpv4 and HeartbeatPost take no buffer size, so the caller must know the capacity they
// assume: 1024 bytes for the first and 4096 for the second. A body of 1100 bytes overruns the
// first limit, while one of just over 3000 fits the second.
TEST_F(HttpVariantTest, PostIpv4AndHeartbeatBuffers)
{
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>9</statuscode>")))}},
        {{TPeerAction::Send(HttpAnswer(std::string(1100, 'x')))}},
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>7</statuscode><x>" + std::string(3000, 'y') + "</x>")))}},
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>10</statuscode>")))}},
    }));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    EXPECT_EQ(9, tHttp.PostIpv4(htonl(INADDR_LOOPBACK), htons(tPeer.m_wPort), vBuf.data()));
    vBuf = RequestBuf(PostRequest(), 1024);
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, tHttp.PostIpv4(htonl(INADDR_LOOPBACK), htons(tPeer.m_wPort), vBuf.data()))
        << "1024 bytes at most";
    vBuf = RequestBuf(PostRequest(), 4096);
    EXPECT_EQ(7, tHttp.HeartbeatPost(tPeer.Target(), vBuf.data())) << "fits 4096 bytes";
    vBuf = RequestBuf(PostRequest(), 4096);
    EXPECT_EQ(10, tHttp.HeartbeatPost(tPeer.Target(), vBuf.data())) << "the device code as it stands";
}

}  // namespace

namespace {

// A peer that leaves in the middle of an upload: the send fails, the process lives on.
TEST_F(HttpVariantTest, PeerLeavingDuringUploadFailsTheSend)
{
    // Eight megabytes are far more than the socket buffers usually hold, so the send is still
    // under way when the peer closes. A small upload could vanish into the kernel buffer and look
    // successful.
    const std::string strData(8 * 1024 * 1024, 'd');
    const std::string strHead = "POST /nvrcgi/system/Upgrade HTTP/1.1\r\nContent-Length:" +
                                std::to_string(strData.size()) + "\r\n\r\n";
    CHttpApp::SetCaFile(TestCerts().strCa.c_str());
    for (bool bHttps : {false, true}) {
        TPeerConn tConn;
        tConn.bRead = false;  // takes the connection (and the handshake) and closes it
        CHttpPeer tPeer;
        ASSERT_TRUE(tPeer.Start({tConn}, bHttps ? TestCerts().strGood : "", TestCerts().strGoodKey));
        CHttpApp tHttp;
        // Writing to a connection the peer has closed raises SIGPIPE by default, which would end
        // the test process; the call has to come back with an error instead.
        EXPECT_EQ(ERR_NET_SEND_FAILED, tHttp.PutFormPostData(tPeer.Target(bHttps), strHead.c_str(), "b",
                                                             strData.data(), static_cast<int>(strData.size())))
            << (bHttps ? "https" : "http");
    }
    CHttpApp::SetCaFile(nullptr);
}

}  // namespace
