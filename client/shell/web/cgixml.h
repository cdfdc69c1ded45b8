/*
 * The small XML documents that the recorder's web pages and the client's
 * local WebSocket bridge exchange: answers built into a fixed text, and the
 * login request read into a login record.
 */
#ifndef SCENARA_CGIXML_H
#define SCENARA_CGIXML_H

#include <stdint.h>

#include <string>

#include "netsdklogin.h"

namespace rapidxml {
template <class Ch> class xml_document;
}

// Answers go out as one text of this size, zero included.
enum { CGI_ANSWER_LEN = 512 };

// The errorcode of a bridge answer.
enum ECgiResult {
    CGI_RESULT_SUCCESS = 0,
    CGI_RESULT_UNKNOWN_REQ = 1,
    CGI_RESULT_PARSE_FAILED = 2,
    CGI_RESULT_LOGIN_FAILED = 3,
};

// The shortest Pwd text: key and vector are its first and last 16 characters.
enum { CGI_PWD_MIN_LEN = 16 };

namespace Cgi {
// Each builds its document into dst (at most len - 1 characters and a zero;
// a longer document is cut); false when nothing could be built.
bool BuildXmlVersionReq(char *szDst, int nLen);
bool BuildXmlGetConnectStateReq(char *szDst, int nLen, bool bConnected, TNetLoginInfo tLoginInfo);
bool BuildXmlResponse(char *szDst, int nLen, const char *szName, uint32_t dwType);

// Parses szText (changed in place, as rapidxml does); false, after logging
// where, when it is no XML document.
bool ParseDoc(rapidxml::xml_document<char> &tDoc, char *szText);

// Reads a login request into *ptOut (zeroed first). False for a text that is
// not XML, has no SetLoginInfoReq element or a Pwd shorter than 16
// characters. pstrIpAddr, when given, receives the IpAddr text without its
// brackets, as the request named the recorder.
bool ParseXml(const char *szText, TNetLoginInfo *ptOut, std::string *pstrIpAddr = nullptr);

// The message as a log line may show it: the texts of its Pwd and SessionId
// elements replaced by "***" (to the end when an element is not closed).
std::string MaskSecrets(const std::string &strMsg);
}  // namespace Cgi

#endif
