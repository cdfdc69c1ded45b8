// A text message from a page to the client's local WebSocket bridge: masked
// for the log, parsed as a login request (XML, address, port, user, the
// password decrypted with the key cut from Pwd), parsed as a document alone,
// and echoed in the answer to an unknown request.
#include <dlfcn.h>
#include <netdb.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "fuzztext.h"
#include "web/cgixml.h"

// A host name in IpAddr is looked up as the client does; the fuzzer's names
// are answered from numeric forms only, so that no query leaves the machine.
extern "C" int getaddrinfo(const char *szNode, const char *szService, const struct addrinfo *ptHints,
                           struct addrinfo **pptResult)
{
    typedef int (*TGetAddrInfo)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const TGetAddrInfo s_pfReal = reinterpret_cast<TGetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    struct addrinfo tHints {};
    if (ptHints != nullptr) {
        tHints = *ptHints;
    }
    tHints.ai_flags |= AI_NUMERICHOST | AI_NUMERICSERV;
    return s_pfReal != nullptr ? s_pfReal(szNode, szService, &tHints, pptResult) : EAI_FAIL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    const std::vector<char> vText = FuzzText(pby, n);
    Cgi::MaskSecrets(std::string(reinterpret_cast<const char *>(pby), n));

    std::unique_ptr<TNetLoginInfo> pInfo(new TNetLoginInfo);
    std::string strIpAddr;
    if (Cgi::ParseXml(vText.data(), pInfo.get(), &strIpAddr)) {
        FuzzCheckTerminated(pInfo->szUserName, sizeof(pInfo->szUserName));
        FuzzCheckTerminated(pInfo->szPassword, sizeof(pInfo->szPassword));
    }

    std::vector<char> vDoc = vText;
    std::unique_ptr<rapidxml::xml_document<char>> pDoc(new rapidxml::xml_document<char>);
    Cgi::ParseDoc(*pDoc, vDoc.data());

    std::unique_ptr<char[]> pAnswer(new char[CGI_ANSWER_LEN]);
    if (Cgi::BuildXmlResponse(pAnswer.get(), CGI_ANSWER_LEN, vText.data(), CGI_RESULT_UNKNOWN_REQ)) {
        FuzzCheckTerminated(pAnswer.get(), CGI_ANSWER_LEN);
    }
    return 0;
}
