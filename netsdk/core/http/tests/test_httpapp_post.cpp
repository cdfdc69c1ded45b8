// The generic request against a scripted peer: framing and the status mapping.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>

#include "core/http/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

namespace {

// Sets the full time scale before each test, so that a scale left behind by another test cannot
// shift the time-outs here.
class HttpPostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHttpApp::Init();
        CHttpApp::SetTimeScaleForTest(100);
    }
};

// One answer sent as raw bytes, with the result Post must give when its status check is on; the
// name is printed when the case fails.
struct TStatusCase {
    const char *pszName;
    std::string strAnswer;
    s32 nExpected;
};

// The mapping of device codes is shown against the demo recorder; these are
// the malformed answers that only a scripted peer sends.
TEST_F(HttpPostTest, MalformedStatusAnswers)
{
    // The first case is the well-formed counterpart. The nested block fails because
    // HttpParseStatus looks for responsestatus at the root only, so the 5 below <a> is never
    // found; an empty statuscode is refused there too, and not read as 0. In the last case the
    // blank line has already ended the head, so the length after it does not count.
    const std::vector<TStatusCase> vCases = {
        {"code 0", HttpAnswer(StatusBody("<statuscode>0</statuscode>")), NET_OK},
        {"empty statuscode", HttpAnswer(StatusBody("<statuscode></statuscode>")), ERR_NET_PARSE_FAILED},
        {"no statuscode", HttpAnswer(StatusBody("<retrytimes>1</retrytimes>")), ERR_NET_PARSE_FAILED},
        {"nested status block", HttpAnswer("<a><responsestatus><statuscode>5</statuscode></responsestatus></a>"),
         ERR_NET_PARSE_FAILED},
        {"broken xml", HttpAnswer("<responsestatus><statuscode>5</statuscode>"), ERR_NET_PARSE_FAILED},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", ERR_NET_PARSE_FAILED},
        {"length only in the body", "HTTP/1.1 200 OK\r\n\r\nContent-Length: 1\r\n", ERR_NET_PARSE_FAILED},
    };
    std::vector<TPeerConn> vConns;
    for (const TStatusCase &t : vCases) {
        // The peer serves connections in order, so these must be queued in the same order as the
        // loop below makes its calls.
        vConns.push_back({{TPeerAction::Send(t.strAnswer)}});
    }
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start(vConns));
    for (const TStatusCase &t : vCases) {
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        EXPECT_EQ(t.nExpected, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, TRUE)) << t.pszName;
    }
}

TEST_F(HttpPostTest, BodyIsKeptIntactForTheCaller)
{
    // The &amp; matters: a parser working in place would change it. Comparing the whole body
    // afterwards shows that the status check ran on a copy.
    const std::string strBody = StatusBody("<statuscode>0</statuscode>") + "<GetStateResp><a>1 &amp; 2</a></GetStateResp>";
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send(HttpAnswer(strBody))}}, {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>301</statuscode>")))}}}));
    std::vector<char> vBuf = RequestBuf(PostRequest("<contentroot><x>1</x></contentroot>"), 4096);
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.Post(tPeer.Target(), vBuf.data(), 4096, nullptr, TRUE));
    EXPECT_EQ(strBody, std::string(vBuf.data()));
    // Without the status check the device's code is left to the caller.
    vBuf = RequestBuf(PostRequest(), 1024);
    // With FALSE as the last argument the call succeeds although the device answered 301.
    EXPECT_EQ(NET_OK, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, FALSE));
    EXPECT_NE(nullptr, strstr(vBuf.data(), "<statuscode>301</statuscode>"));
    // Received is read after the peer has ended, so the captured request is complete.
    tPeer.Wait();
    EXPECT_EQ(PostRequest("<contentroot><x>1</x></contentroot>"), tPeer.Received(0)) << "sent exactly as built";
}

TEST_F(HttpPostTest, LoginErrorRecordWithEmptyElements)
{
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>204</statuscode><retrytimes></retrytimes>")))}},
    }));
    // Both fields start at -1, so that a 0 afterwards proves they were written. The answer has an
    // empty retrytimes and no unlockTime at all, which covers both ways to reach 0.
    TNetLoginErrInfo tErr = {-1, -1};
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    EXPECT_EQ(204, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, &tErr, TRUE));
    EXPECT_EQ(0, tErr.nLoginRetryTimes) << "an element without text counts as 0";
    EXPECT_EQ(0, tErr.nLoginLockedTime) << "cleared on entry";
}

// The answer must fit the buffer with its terminator; a longer announcement
// is refused before its body is read.
TEST_F(HttpPostTest, ContentLengthLimitAtTheBufferSize)
{
    const int nBufLen = 1024;
    const std::string strHead = "HTTP/1.1 200 OK\r\nContent-Length: 0000\r\n\r\n";
    // The head is 41 bytes long, so nFit is 1024 - 1 - 41 = 982: head, body and terminator fill
    // the buffer exactly, and 983 is the first length refused.
    const int nFit = nBufLen - 1 - static_cast<int>(strHead.size());
    auto head = [&](int nLen) {
        char ach[64];
        // The fixed four digits keep the head at 41 bytes for both lengths (0982 and 0983), which
        // the sum above relies on.
        snprintf(ach, sizeof(ach), "HTTP/1.1 200 OK\r\nContent-Length: %04d\r\n\r\n", nLen);
        return std::string(ach);
    };
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send(head(nFit) + std::string(static_cast<size_t>(nFit), 'x'))}},
        {{TPeerAction::Send(head(nFit + 1)), TPeerAction::Silent()}},
    }));
    std::vector<char> vBuf = RequestBuf(PostRequest(), nBufLen);
    CHttpApp tHttp;
    // The status check is on, yet a body of plain x characters is accepted: it contains no status
    // block that could be malformed.
    EXPECT_EQ(NET_OK, tHttp.Post(tPeer.Target(), vBuf.data(), nBufLen, nullptr, TRUE));
    EXPECT_EQ(static_cast<size_t>(nFit), strlen(vBuf.data()));
    vBuf = RequestBuf(PostRequest(), nBufLen);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, tHttp.Post(tPeer.Target(), vBuf.data(), nBufLen, nullptr, TRUE));
    // The second peer sends only the head and then stays silent, so a client that tried to read
    // the body would sit until its 30 s receive time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(5)) << "no wait for the body";
}

// A blank line that ends the head may itself arrive in two reads.
TEST_F(HttpPostTest, HeadSplitOverSeveralWritesIsAccepted)
{
    // The cuts fall inside the header name and inside the final blank line, and the last piece
    // carries the end of the head together with the body. The pauses of 150 ms are there to make
    // the pieces arrive in separate reads.
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send("HTTP/1.1 200 OK\r\nContent-Le"), TPeerAction::Sleep(150),
          TPeerAction::Send("ngth: 2\r\n\r"), TPeerAction::Sleep(150), TPeerAction::Send("\nok")}},
    }));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, TRUE));
    EXPECT_STREQ("ok", vBuf.data());
}

// The send time-out bounds a stall, not the whole body: a reader pausing once
// past it still gets an upload far larger than the socket buffers hold, and
// one that stops for good fails the upload after a stall, without hanging.
TEST_F(HttpPostTest, UploadOutlastsAReaderPausingOnceAndFailsOneStoppingForGood)
{
    // The 8 MiB must stay larger than what the socket buffers of both ends can take; a smaller
    // upload could be sent whole without the peer reading, and no stall would occur.
    const int nData = 8 * 1048576;
    const std::string strData(nData, 'u');
    const std::string strPart = "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n\r\n";
    const std::string strTail = "\r\n--B--\r\n";
    // The announced length covers the part's own head, the data and the closing boundary. The
    // part's head is sent as the end of strHead, while PutFormPostData adds the closing boundary
    // from the "B" it is given.
    const std::string strHead = "POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                                "Content-Length: " +
                                std::to_string(strPart.size() + nData + strTail.size()) + "\r\n\r\n" + strPart;
    TPeerConn tPausing{{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>0</statuscode>")))}};
    tPausing.nReadAfterMs = 1300;  // the send time-out is 1 s
    TPeerConn tStopped{{TPeerAction::Sleep(6000)}};
    // Nothing is read, so the buffers fill up and sending stops. The connection stays open for 6
    // s, longer than the 5 s allowed below, so the failure must come from the stall and not from
    // the peer closing.
    tStopped.bRead = false;
    CHttpPeer tPeer;
    // Has to be set before Start, which writes it into the script. A fixed receive buffer bounds
    // how much the peer's side can swallow without reading.
    tPeer.m_nRecvBuf = 512 * 1024;
    ASSERT_TRUE(tPeer.Start({tPausing, tStopped}));
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.PutFormPostData(tPeer.Target(), strHead.c_str(), "B", strData.data(), nData));
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ERR_NET_SEND_FAILED, tHttp.PutFormPostData(tPeer.Target(), strHead.c_str(), "B", strData.data(), nData));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(5000));
    tPeer.Wait();
    // Compared with == inside EXPECT_TRUE so that a mismatch prints only the size and not 8 MiB of
    // data twice.
    EXPECT_TRUE(tPeer.Received(0) == strHead + strData + strTail) << tPeer.Received(0).size();
}

// The first peer announces 100 bytes, sends 5 and closes. The second sends over 2000 bytes of head
// without a blank line, more than the 1024 of the buffer, and then keeps the connection open so
// that only the size can end the call.
TEST_F(HttpPostTest, PeerClosingEarlyOrHeadTooLarge)
{
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({
        {{TPeerAction::Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort")}},
        {{TPeerAction::Send("HTTP/1.1 200 OK\r\nX-Filler: " + std::string(2000, 'f')), TPeerAction::Silent()}},
    }));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, TRUE));
    vBuf = RequestBuf(PostRequest(), 1024);
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, TRUE));
}

}  // namespace

namespace {

// A buffer smaller than the packet dump still gets its dump without reading past its end.
TEST_F(HttpPostTest, TinyBufferHoldsNoHead)
{
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send(HttpAnswer("ok")), TPeerAction::Silent()}}}));
    const std::string strRequest = PostRequest();
    // The vector holds just the request and its terminator, so a read beyond them leaves the
    // allocation and a memory checker can report it.
    std::vector<char> vBuf(strRequest.begin(), strRequest.end());
    vBuf.push_back('\0');
    CHttpApp tHttp;
    // With 16 bytes the answer's status line alone, 17 bytes with its line end, is already too
    // long.
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, tHttp.Post(tPeer.Target(), vBuf.data(), 16, nullptr, TRUE));
}

}  // namespace
