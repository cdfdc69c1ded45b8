// The status block of an answer: `responsestatus` with its `statuscode`.
#include <stdlib.h>
#include <string.h>

#include <rapidxml/rapidxml.hpp>
#include <vector>

#include "core/httpapp_int.h"
#include "netsdkerrno.h"

namespace {

// Extracts the device's status code from an XML answer body, with the login retry and lock values
// on request. HttpParseStatus parses a private copy, finds the block through TopLevel, which looks
// at root elements only, and reads the children from there. Bad XML, a missing block and an empty
// code all give the same error.
const rapidxml::xml_node<> *TopLevel(const rapidxml::xml_document<> &tDoc, const char *pszName)
{
    for (const rapidxml::xml_node<> *p = tDoc.first_node(); p != nullptr; p = p->next_sibling()) {
        if (p->type() == rapidxml::node_element && strcmp(p->name(), pszName) == 0) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

int HttpParseStatus(const char *pszBody, int nBodyLen, TNetLoginErrInfo *ptErrInfo, int *pnCode)
{
    // The parser writes into its text; the caller still reads the body afterwards.
    std::vector<char> vText(pszBody, pszBody + nBodyLen);
    vText.push_back('\0');
    rapidxml::xml_document<> tDoc;
    try {
        tDoc.parse<0>(vText.data());
    } catch (...) {
        return ERR_NET_PARSE_FAILED;
    }
    const rapidxml::xml_node<> *ptStatus = TopLevel(tDoc, "responsestatus");
    if (ptStatus == nullptr) {
        return ERR_NET_PARSE_FAILED;
    }
    const rapidxml::xml_node<> *ptCode = ptStatus->first_node("statuscode");
    if (ptCode == nullptr || ptCode->value()[0] == '\0') {
        return ERR_NET_PARSE_FAILED;
    }
    // Absent elements leave their fields unchanged, so the caller presets them. On failure neither
    // ptErrInfo nor *pnCode is written, because the checks above come first.
    if (ptErrInfo != nullptr) {
        const rapidxml::xml_node<> *ptRetry = ptStatus->first_node("retrytimes");
        const rapidxml::xml_node<> *ptUnlock = ptStatus->first_node("unlockTime");
        if (ptRetry != nullptr) {
            ptErrInfo->nLoginRetryTimes = atoi(ptRetry->value());
        }
        if (ptUnlock != nullptr) {
            ptErrInfo->nLoginLockedTime = atoi(ptUnlock->value());
        }
    }
    *pnCode = atoi(ptCode->value());
    return NET_OK;
}
