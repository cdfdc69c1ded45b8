// The upload's session text, boundary and argument checks on their own.
#include <gtest/gtest.h>
#include <string.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "api/analysis/uploadform.h"

namespace {

TEST(UploadForm, SessionTextFollowsTheTagsThatAreThere)
{
    const std::vector<std::pair<const char *, const char *>> vCases = {
        {"<authenticationinfo><username>admin</username><password>x</password>"
         "<authenticationid>abc123</authenticationid></authenticationinfo>",
         "admin:abc123"},
        {"<username>admin</username>", "admin:"},
        {"<username>admin</username><authenticationid>abc", "admin:"},
        {"<username>admin<authenticationid>abc</authenticationid>", "abc"},
        {"<authenticationid>abc</authenticationid>", ""},
        {"", ""},
    };
    for (const auto &t : vCases) {
        SCOPED_TRACE(t.first);
        EXPECT_EQ(t.second, UploadSessionText(t.first));
    }
    EXPECT_EQ("", UploadSessionText(nullptr));
}

TEST(UploadForm, BoundariesAreRandomHex)
{
    const std::regex tShape("^--[0-9a-f]{67}$");
    std::set<std::string> vSeen;
    for (int i = 0; i < 20; i++) {
        const std::string str = UploadBoundary();
        EXPECT_TRUE(std::regex_match(str, tShape)) << str;
        vSeen.insert(str);
    }
    EXPECT_EQ(20u, vSeen.size());
}

TEST(UploadForm, ArgumentsThatCannotGoIntoAHeadAreRefused)
{
    static const char kData[] = "abc";
    struct TCase {
        const char *pszUrl;
        const char *pszName;
        const char *pData;
        int nSize;
        bool bOk;
    };
    const std::vector<TCase> vCases = {
        {"/upload/a", "a.jpg", kData, 3, true},
        {"/upload/a", "a b.jpg", kData, 3, true},
        {"/upload/a", "a.jpg", kData, 0, false},
        {"/upload/a", "a.jpg", kData, -1, false},
        {"/upload/a", "a.jpg", nullptr, 3, false},
        {"", "a.jpg", kData, 3, false},
        {"upload/a", "a.jpg", kData, 3, false},
        {"/upload a", "a.jpg", kData, 3, false},
        {"/upload\x01", "a.jpg", kData, 3, false},
        {"/upload/a", "", kData, 3, false},
        {"/upload/a", "a\r.jpg", kData, 3, false},
        {"/upload/a", "a\n.jpg", kData, 3, false},
        {"/upload/a", "a\".jpg", kData, 3, false},
        {"/upload/a", "a\x1f.jpg", kData, 3, false},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(std::string(t.pszUrl) + " " + t.pszName);
        TNetUploadFile tFile;
        memset(&tFile, 0, sizeof(tFile));
        strcpy(tFile.szUrl, t.pszUrl);
        strcpy(tFile.szFileName, t.pszName);
        tFile.pszFileData = t.pData;
        tFile.nFileSize = t.nSize;
        EXPECT_EQ(t.bOk, UploadArgsOk(tFile));
    }
    // Fields without their terminator.
    TNetUploadFile tFull;
    memset(&tFull, 'a', sizeof(tFull));
    tFull.szUrl[0] = '/';
    tFull.pszFileData = kData;
    tFull.nFileSize = 3;
    EXPECT_FALSE(UploadArgsOk(tFull));
}

}  // namespace
