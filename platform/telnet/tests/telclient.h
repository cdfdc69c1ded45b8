// A raw TCP client of the console for tests, and the console task they talk to.
#ifndef ULX_TELNET_TESTS_TELCLIENT_H
#define ULX_TELNET_TESTS_TELCLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/ulxglobal.h"
#include "core/ulxinit.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxtelnet.h"

// The console task of this test process, started once and stopped at exit.
class CConsoleTask {
public:
    static void Start()
    {
        static CConsoleTask s_tTask;
    }

    // The platform stops when the test run ends, while every object it uses
    // still stands. The process then ends at once with the run's verdict: a
    // thread of the engine's platform copy has been seen to outlive the quit
    // and meet statics that exit was destroying ("pure virtual method called").
    class CStop : public testing::Environment {
    public:
        void TearDown() override
        {
            UlxQuit();
            fflush(nullptr);
            _exit(testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        }
    };

private:
    // A started platform: the console and its task come up with it, and the
    // log's screen lines reach the console's client.
    CConsoleTask()
    {
        g_dwUlxQuitPauseMs = 0;
        // Tests of the start-up occupy the loop-back pair's whole port range for
        // a moment; a start that meets them is tried again, within 10 s.
        for (int i = 0; i < 50 && !UlxInit(FALSE, 0, nullptr, 512, 1024); ++i) {
            UlxOsSleep(200);
        }
        // The start-up's own screen lines go out before a client connects;
        // on a busy machine they could fall into the middle of its greeting.
        UlxLogWaitIdle(10000);
        testing::AddGlobalTestEnvironment(new CStop);
    }
};

class CTelClient {
public:
    explicit CTelClient(u16 wPort, const char *szFrom = "127.0.0.1")
    {
        m_s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in tFrom{};
        tFrom.sin_family = AF_INET;
        inet_pton(AF_INET, szFrom, &tFrom.sin_addr);
        bind(m_s, reinterpret_cast<sockaddr *>(&tFrom), sizeof(tFrom));
        sockaddr_in tTo{};
        tTo.sin_family = AF_INET;
        tTo.sin_port = htons(wPort);
        tTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = connect(m_s, reinterpret_cast<sockaddr *>(&tTo), sizeof(tTo)) == 0;
    }
    ~CTelClient()
    {
        close(m_s);
    }
    bool Connected() const { return m_bConnected; }

    void Send(const std::string &str)
    {
        send(m_s, str.data(), str.size(), MSG_NOSIGNAL);
    }

    // Reads until the text received since the last call ends with strEnd, the
    // peer closes, or the time is up; returns that text and consumes it.
    std::string ReadUntil(const std::string &strEnd, int nMs = 5000)
    {
        auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (!EndsWith(m_strPending, strEnd) && !m_bClosed) {
            int nLeft = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - std::chrono::steady_clock::now())
                    .count());
            if (nLeft <= 0) {
                break;
            }
            pollfd tFd{m_s, POLLIN, 0};
            if (poll(&tFd, 1, nLeft) <= 0) {
                continue;
            }
            char ach[4096];
            ssize_t n = recv(m_s, ach, sizeof(ach), 0);
            if (n <= 0) {
                m_bClosed = true;
                break;
            }
            m_strPending.append(ach, static_cast<size_t>(n));
        }
        std::string str;
        str.swap(m_strPending);
        return str;
    }

    // Everything until the peer closes (bounded).
    std::string ReadToClose(int nMs = 5000)
    {
        return ReadUntil(std::string(1, '\0') + "never", nMs);
    }
    bool Closed() const { return m_bClosed; }

    // The greeting up to "Username:" with strPart in it. The negotiation
    // travels through the log task, so it may arrive late or between the
    // banner's pieces; StripNegotiation() takes it out for comparisons.
    std::string ReadGreeting(const std::string &strPart, int nMs = 10000)
    {
        auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        std::string str = ReadUntil("Username:", nMs);
        while (str.find(strPart) == std::string::npos && StripNegotiation(str).find(strPart) == std::string::npos &&
               NegotiationOf(str) != strPart &&
               !m_bClosed && std::chrono::steady_clock::now() < tDeadline) {
            str += ReadUntil(std::string(1, '\0') + "never", 100);
        }
        return str;
    }

    static std::string NegotiationOf(const std::string &str)
    {
        std::string strNeg;
        for (size_t i = 0; i + 2 < str.size(); i++) {
            if (static_cast<unsigned char>(str[i]) == 0xFF) {
                strNeg += str.substr(i, 3);
                i += 2;
            }
        }
        return strNeg;
    }

    static std::string StripNegotiation(const std::string &str)
    {
        std::string strOut;
        for (size_t i = 0; i < str.size(); i++) {
            if (static_cast<unsigned char>(str[i]) == 0xFF && i + 2 < str.size()) {
                i += 2;
                continue;
            }
            strOut += str[i];
        }
        return strOut;
    }

    // Connects, reads the greeting and logs in with two lines; returns the prompt text.
    std::string Login(const std::string &strUser = "", const std::string &strPassword = "")
    {
        ReadUntil("Username:");
        Send(strUser + "\r\n");
        ReadUntil("Password:");
        Send(strPassword + "\r\n");
        return ReadUntil("->");
    }

private:
    static bool EndsWith(const std::string &str, const std::string &strEnd)
    {
        return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
    }

    int m_s = -1;
    bool m_bConnected = false;
    bool m_bClosed = false;
    std::string m_strPending;
};

#endif
