/*
 * The texts of the SDK's result codes, read at start-up from the SDK's error
 * header carried in the resources (Chinese and English).
 */
#ifndef SCENARA_ERRCODEMGR_H
#define SCENARA_ERRCODEMGR_H

#include <map>
#include <string>

#include <QByteArray>
#include <QObject>

class CErrCodeMgr : public QObject {
    Q_OBJECT
public:
    // Loads both resources; a missing one leaves its table empty.
    static void Init();
    // The Chinese text with its code, such as "...(10)"; for an unknown code
    // "errorcode(N)" in a buffer of the calling thread, valid until its next call.
    static const char *ErrCodeToString(int nErrorCode, const char *pFuncName, int nLine);
    // The English text (empty when unknown).
    static std::string ErrCodeToEnglish(int nErrorCode);

    // Parses a header text (UTF-8) into a table, replacing entries of equal value.
    static void ParseHeader(const QByteArray &byteText, std::map<int, std::string> &mapTable);

private:
    static std::map<int, std::string> s_mapZh;
    static std::map<int, std::string> s_mapEn;
};

#endif
