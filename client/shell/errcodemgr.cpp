/*
 * Turns #define lines of an error header into tables from result code to text, and looks codes up
 * in them. Init reads both resources through LoadResource, ParseHeader cuts the text into lines,
 * and ParseLine takes name, value and remark from each. The tables have no lock, so Init must be
 * finished before other threads look codes up.
 */
#include "errcodemgr.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <QFile>
#include <QTextStream>

#include "clientlog.h"

std::map<int, std::string> CErrCodeMgr::s_mapZh;
std::map<int, std::string> CErrCodeMgr::s_mapEn;

namespace {
const char *const kSeparators = " \t=+/<";
// Text and value stay below this with the value appended in parentheses.
const size_t kTextLimit = 254;

bool IsSeparator(char c)
{
    // strchr also finds the terminator of the separator list, so a zero character has to be
    // excluded first.
    return c != '\0' && strchr(kSeparators, c) != nullptr;
}

// The next token of the line from nPos, which moves past it; empty at the end.
std::string NextToken(const std::string &strLine, size_t &nPos)
{
    while (nPos < strLine.size() && IsSeparator(strLine[nPos])) {
        nPos++;
    }
    const size_t nStart = nPos;
    while (nPos < strLine.size() && !IsSeparator(strLine[nPos])) {
        nPos++;
    }
    return strLine.substr(nStart, nPos - nStart);
}

// A line "#define NAME 10 ///< no reply" is stored under 10 as "no reply(10)". Lines without a
// name, a value or a remark are skipped.
void ParseLine(const std::string &strLine, std::map<int, std::string> &mapTable)
{
    if (strLine.size() < 5) {
        return;
    }
    size_t nPos = 0;
    if (NextToken(strLine, nPos) != "#define") {
        return;
    }
    const std::string strName = NextToken(strLine, nPos);
    const std::string strValue = NextToken(strLine, nPos);
    while (nPos < strLine.size() && IsSeparator(strLine[nPos])) {
        nPos++;
    }
    std::string strText = strLine.substr(nPos);
    if (strName.empty() || strValue.empty() || strText.empty()) {
        return;
    }
    // Lengths count UTF-8 bytes. A value of 2 and a text of 251 make 253, so the value is added
    // and the result is 255 bytes long; one byte more and the text is stored without it.
    if (strValue.size() + strText.size() < kTextLimit) {
        strText += "(" + strValue + ")";
    }
    // atoi reads plain decimal, so values must be written that way in the header. A later line
    // with the same value replaces the earlier text.
    mapTable[atoi(strValue.c_str())] = strText;
}

void LoadResource(const char *szPath, std::map<int, std::string> &mapTable)
{
    QFile tFile(szPath);
    if (!tFile.open(QIODevice::ReadOnly)) {
        SCENARA_LOG(2, "cannot open %s\n", szPath);
        return;
    }
    QTextStream tStream(&tFile);
    // The file's bytes are decoded from GB2312 and handed on as UTF-8, the encoding the tables
    // hold.
    tStream.setCodec("GB2312");
    CErrCodeMgr::ParseHeader(tStream.readAll().toUtf8(), mapTable);
}
}  // namespace

void CErrCodeMgr::ParseHeader(const QByteArray &byteText, std::map<int, std::string> &mapTable)
{
    // Lines of any length are taken whole.
    const std::string strText = byteText.toStdString();
    size_t nPos = 0;
    while (nPos < strText.size()) {
        // Either character ends a line, so "\r\n" produces an empty piece between the two, which
        // the length check below drops.
        size_t nEnd = strText.find_first_of("\r\n", nPos);
        if (nEnd == std::string::npos) {
            nEnd = strText.size();
        }
        if (nEnd > nPos) {
            ParseLine(strText.substr(nPos, nEnd - nPos), mapTable);
        }
        nPos = nEnd + 1;
    }
}

void CErrCodeMgr::Init()
{
    LoadResource(":/errorcode/errorcode/netsdkerrno.h", s_mapZh);
    LoadResource(":/errorcode/errorcode/netsdkerrno_en.h", s_mapEn);
}

const char *CErrCodeMgr::ErrCodeToString(int nErrorCode, const char *pFuncName, int nLine)
{
    SCENARA_LOG(5, "nErrorCode=%d, pFuncName=%s, nLine=%d\n", nErrorCode, pFuncName != nullptr ? pFuncName : "",
                nLine);
    auto it = s_mapZh.find(nErrorCode);
    if (it != s_mapZh.end()) {
        // Points into the table's own string, so it stays valid only as long as that entry is not
        // replaced.
        return it->second.c_str();
    }
    // Callers on several threads convert the text at once; each has its own buffer.
    static thread_local char s_achFallback[64];
    // snprintf cuts a long translation to 63 bytes and always terminates it.
    snprintf(s_achFallback, sizeof(s_achFallback), "%s",
             tr("errorcode(%1)").arg(nErrorCode).toUtf8().constData());
    return s_achFallback;
}

std::string CErrCodeMgr::ErrCodeToEnglish(int nErrorCode)
{
    auto it = s_mapEn.find(nErrorCode);
    return it != s_mapEn.end() ? it->second : std::string();
}
