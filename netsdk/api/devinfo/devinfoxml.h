/* Builders and parsers of the capability, language and summer-time queries. */
#ifndef NETSDK_API_DEVINFO_DEVINFOXML_H
#define NETSDK_API_DEVINFO_DEVINFOXML_H

#include <string>

#include "netsdkdevinfo.h"

/* The capability query's path: every asked name with "=true", in the device's order. */
const std::string &NvrCapQueryPath();

/* The answers are parsed in place (the text is changed). */
bool ParseXmlGetNvrCap(char *pszAnswer, TNetNvrCap *ptCap);
bool ParseXmlGetCurLang(char *pszAnswer, TNetGuiLangInfo *ptLang);

/* The summer-time request for nYear with the session's block into a 1024-byte buffer. */
bool BuildXmlGetSummerInfo(char *pszXmlOut, const char *pszAuthInfo, int nYear);
/* Fills the record without clearing it first; false without Begin or End (tBegin may be filled). */
bool ParseXmlGetSummerInfo(char *pszAnswer, TNetSummerInfo *ptSummer);

#endif
