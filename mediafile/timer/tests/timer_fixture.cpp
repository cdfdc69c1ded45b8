/*
 * Gives the timer tests real UDP sockets to work against: it occupies runs of loopback ports,
 * sends datagrams from a separate process and reads back the addresses the system lists for a
 * port. Sending and listing run shell commands and wait for them to end. Descriptors of held ports
 * stay in the caller's vector until ReleasePorts closes them.
 */
#include "timer_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

u16 HoldPorts(u32 dwCount, std::vector<int> *panSocks)
{
    for (u32 dwFirst = 23100; dwFirst < 30000; dwFirst += dwCount) {
        bool bAll = true;
        for (u32 i = 0; i < dwCount && bAll; i++) {
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in t;
            memset(&t, 0, sizeof(t));
            t.sin_family = AF_INET;
            t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            t.sin_port = htons((u16)(dwFirst + i));
            if (bind(s, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0) {
                close(s);
                bAll = false;
            } else {
                panSocks->push_back(s);
            }
        }
        if (bAll) {
            return (u16)dwFirst;
        }
        // One taken port spoils the whole run: with a count of 3, 23100 to 23102 is dropped and
        // 23103 to 23105 tried next. This closes everything in the vector, so callers pass it
        // empty.
        ReleasePorts(panSocks);
    }
    return 0;
}

void ReleasePorts(std::vector<int> *panSocks)
{
    for (int s : *panSocks) {
        close(s);
    }
    panSocks->clear();
}

// The bytes are a Python expression inside a double-quoted shell argument, so they may hold single
// quotes but no double ones.
bool SendForeign(u16 wPort, const std::string &strPythonBytes)
{
    std::string strCmd = "/usr/bin/python3 -c \"import socket,struct; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); "
                         "s.sendto(" + strPythonBytes + ", ('127.0.0.1', " + std::to_string(wPort) + "))\"";
    return system(strCmd.c_str()) == 0;
}

std::vector<std::string> LocalAddressesOf(u16 wPort)
{
    std::vector<std::string> astr;
    std::string strCmd = "ss -uanH 'sport = :" + std::to_string(wPort) + "' 2>/dev/null";
    FILE *pf = popen(strCmd.c_str(), "r");
    if (!pf) {
        return astr;
    }
    char achLine[512];
    while (fgets(achLine, sizeof(achLine), pf)) {
        char achState[64], achLocal[128];
        unsigned uRecv, uSend;
        if (sscanf(achLine, "%63s %u %u %127s", achState, &uRecv, &uSend, achLocal) == 4) {
            astr.push_back(achLocal);
        }
    }
    pclose(pf);
    return astr;
}
