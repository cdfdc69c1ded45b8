/*
 * What the device-call suites against the demo recorder share: one recorder
 * (plain main port and an HTTPS listener) and a started SDK per suite, logins
 * that the test ends (a recorder that plays a camera gives camera sessions),
 * the request log read back as sent, and the outside checks (xmllint, iconv)
 * on what went over the wire.
 */
#ifndef TESTS_SDK_RECORDER_SDKCALLSUITE_H
#define TESTS_SDK_RECORDER_SDKCALLSUITE_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "netsdk.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"
#include "recsim_suite.h"

/* The body of a logged request as it was sent (Base64 in the log when it is no UTF-8). */
std::string LoggedBody(const nlohmann::json &tReq);
/* The request element of a logged body: what follows the session's block, up to "</contentroot>". */
std::string LoggedRequest(const nlohmann::json &tReq);
/* A logged request element as "Name=text" for a leaf and "Name(child,child...)" for a group, in document
 * order: element names, order and texts at one glance. */
std::string LoggedOutline(const nlohmann::json &tReq);
/* The value of a head line of a logged request, "<none>" without it. */
std::string LoggedHeader(const nlohmann::json &tReq, const std::string &strName);
/* xmllint --noout accepts the text. */
bool WellFormed(const std::string &strXml);
/* The GBK bytes of a UTF-8 text (iconv). */
std::string Gbk(const std::string &strUtf8);
/* A connection record of 127.0.0.1 (or strHost) and a port in host order. */
TConnectParm LoopTarget(u16 wPort, bool bHttps = false, const char *pszHost = "127.0.0.1");
/* A recorder of its own on another loopback address (127.0.0.2), started; null (with a test failure) when
 * it does not come up. */
std::unique_ptr<CRecSim> StartRecorderAt(const std::string &strHost, bool bLogSecrets = false);

class CSdkCallSuite : public CRecSimSuite<NetSdkLogTest> {
protected:
    /* A suite with options of its own hides these and calls StartSuite(options) and StopSuite(). */
    static void SetUpTestSuite() { StartSuite(); }
    static void TearDownTestSuite() { StopSuite(); }
    static void StartSuite(TRecSimOptions tOptions = TRecSimOptions());
    static void StopSuite();
    void SetUp() override;
    void TearDown() override;

    /* A session over HTTP or HTTPS; the recorder's log is emptied behind the login. */
    u32 Login(bool bHttps = false, const char *pszUser = "admin", const char *pszPwd = "Demo@1234");
    /* A session on a recorder of its own at 127.0.0.2 that is stopped behind the login: every call after
     * it meets a closed port (0 with a test failure when it cannot be made). */
    u32 LoginToStoppedRecorder();
    /* Logs out of every session the test opened (before a reset of the recorder, which forgets them). */
    void EndSessions();
    static TConnectParm Target(bool bHttps = false);
    /* The only request that reached that path (a test failure when there were more or none). */
    static nlohmann::json Only(const std::string &strPath);
    /* An answer of the recorder for that path (and request element, when the shipped answer names one),
     * above all others until the next test. */
    static void Answer(const std::string &strPath, const std::string &strBody, const std::string &strElement = "");
    /* The same as LoggedBody and LoggedRequest. */
    static std::string Body(const nlohmann::json &tReq) { return LoggedBody(tReq); }
    static std::string Request(const nlohmann::json &tReq) { return LoggedRequest(tReq); }

    std::vector<u32> m_vecHandles;
};

#endif
