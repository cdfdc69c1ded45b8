/* A loopback peer for the fuzz targets of answer readers: it takes one
 * connection per input, reads the request, sends the loaded answer in pieces,
 * ends its side and waits for the client to leave. */
#ifndef FUZZ_ANSWERPEER_H
#define FUZZ_ANSWERPEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

class CAnswerPeer {
public:
    CAnswerPeer()
    {
        m_hListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in tAddr{};
        tAddr.sin_family = AF_INET;
        tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_hListen < 0 || bind(m_hListen, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0 ||
            listen(m_hListen, 16) != 0) {
            abort();
        }
        socklen_t nLen = sizeof(tAddr);
        getsockname(m_hListen, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
        m_wPort = ntohs(tAddr.sin_port);
        std::thread(&CAnswerPeer::Serve, this).detach();
    }

    /* In host order. */
    uint16_t Port() const { return m_wPort; }

    /* The next connection gets this answer, nPiece bytes to a send. */
    void Load(const uint8_t *pby, size_t n, size_t nPiece)
    {
        std::lock_guard<std::mutex> g(m_tLock);
        m_strAnswer.assign(reinterpret_cast<const char *>(pby), n);
        m_nPiece = nPiece;
    }

private:
    void Serve()
    {
        for (;;) {
            const int h = accept4(m_hListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (h < 0) {
                continue;
            }
            std::string strAnswer;
            size_t nPiece;
            {
                std::lock_guard<std::mutex> g(m_tLock);
                strAnswer = m_strAnswer;
                nPiece = m_nPiece;
            }
            ReadRequest(h);
            for (size_t n = 0; n < strAnswer.size(); n += nPiece) {
                const size_t nLen = strAnswer.size() - n < nPiece ? strAnswer.size() - n : nPiece;
                if (send(h, strAnswer.data() + n, nLen, MSG_NOSIGNAL) < 0) {
                    break;
                }
            }
            shutdown(h, SHUT_WR);
            char ach[4096];
            while (recv(h, ach, sizeof(ach), 0) > 0) {
            }
            close(h);
        }
    }

    // Up to the blank line and the announced body, if any.
    static void ReadRequest(int h)
    {
        std::string str;
        char ach[4096];
        for (;;) {
            const size_t nEnd = str.find("\r\n\r\n");
            if (nEnd != std::string::npos) {
                const size_t nCl = str.find("Content-Length:");
                const size_t nBody = nCl != std::string::npos && nCl < nEnd ? strtoul(str.c_str() + nCl + 15, nullptr, 10) : 0;
                if (str.size() >= nEnd + 4 + nBody) {
                    return;
                }
            }
            const ssize_t n = recv(h, ach, sizeof(ach), 0);
            if (n <= 0) {
                return;
            }
            str.append(ach, static_cast<size_t>(n));
        }
    }

    int m_hListen = -1;
    uint16_t m_wPort = 0;
    std::mutex m_tLock;
    std::string m_strAnswer;
    size_t m_nPiece = 1;
};

#endif
