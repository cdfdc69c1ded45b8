// Test fixtures of the HTTP client: a scripted loopback peer and test certificates.
#ifndef NETSDK_CORE_HTTP_TESTS_HTTPPEER_H
#define NETSDK_CORE_HTTP_TESTS_HTTPPEER_H

#include <string>
#include <vector>

#include "core/http/connectparm.h"

// One thing the peer does on a connection.
struct TPeerAction {
    enum EKind { kSend, kPattern, kSleep, kSilent } eKind;
    std::string strText;
    int nValue;
    static TPeerAction Send(const std::string &s) { return {kSend, s, 0}; }
    static TPeerAction Pattern(int nCount) { return {kPattern, "", nCount}; }
    static TPeerAction Sleep(int nMs) { return {kSleep, "", nMs}; }
    static TPeerAction Silent() { return {kSilent, "", 0}; }
};

struct TPeerConn {
    std::vector<TPeerAction> vActions;
    bool bRead = true; // read the request before acting
    bool bTls = true;  // wrap in TLS when the peer has a certificate
    int nReadAfterMs = 0; // a pause before reading the request
};

// The scripted peer (a Python child process), serving its connections in order.
class CHttpPeer {
public:
    CHttpPeer() = default;
    ~CHttpPeer();
    CHttpPeer(const CHttpPeer &) = delete;
    CHttpPeer &operator=(const CHttpPeer &) = delete;

    // Starts the peer; false when it did not report its port in time.
    bool Start(const std::vector<TPeerConn> &vConns, const std::string &strCert = "",
               const std::string &strKey = "", bool bIpv6 = false, int nLimitSec = 20);
    // Waits for the peer to end (it ends after its last connection).
    void Wait();
    // What the peer received on connection n; empty when it never accepted it.
    std::string Received(int n);
    bool Accepted(int n);
    TConnectParm Target(bool bHttps = false) const;

    unsigned short m_wPort = 0;
    int m_nRecvBuf = 0; // the peer's receive buffer when set before Start

private:
    int m_nPid = -1;
    bool m_bIpv6 = false;
    std::string m_strDir;
};

// A plain answer with a Content-Length head line.
std::string HttpAnswer(const std::string &strBody, const std::string &strStatus = "200 OK");
// A body with a status block.
std::string StatusBody(const std::string &strInner);

// Test certificates, made once per process with the demo recorder's certificate helper.
struct TTestCerts {
    std::string strDir;
    std::string strCa;        // the test CA
    std::string strGood;      // 127.0.0.1, signed by the test CA
    std::string strGoodKey;
    std::string strWrongName; // 127.0.0.2 only, signed by the test CA
    std::string strWrongNameKey;
    std::string strSelf;      // 127.0.0.1, self-signed
    std::string strSelfKey;
    std::string strOtherCa;   // 127.0.0.1, signed by a CA nobody trusts
    std::string strOtherCaKey;
};
const TTestCerts &TestCerts();

// A request buffer of the given size holding the text.
std::vector<char> RequestBuf(const std::string &strRequest, int nSize);
std::string PostRequest(const std::string &strBody = "<contentroot></contentroot>");

#endif
