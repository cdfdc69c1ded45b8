// What the disk calls share beside the frame: a path that carries a number.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/disk/diskframe.h"

TEST(DiskFrame, NumberedPathsStayWithinSixtyThreeCharacters)
{
    const TApiOp kOpNumbered = {"/nvrcgi/disk/Init/Start/%lld", nullptr, 1024, nullptr};
    const struct {
        // The second and third rows belong together: cut to a signed 32-bit number, 4294967295
        // would print as -1, so both rows pass only if the full signed value reaches the path.
        s64 llNumber;
        const char *pszWant;
    } atCase[] = {
        {3, "/nvrcgi/disk/Init/Start/3"},
        {4294967295LL, "/nvrcgi/disk/Init/Start/4294967295"},
        {-1, "/nvrcgi/disk/Init/Start/-1"},
    };
    for (const auto &tCase : atCase) {
        CDiskNumberedOp cOp(kOpNumbered, tCase.llNumber);
        EXPECT_STREQ(tCase.pszWant, cOp.Op().pszPath);
        EXPECT_EQ(kOpNumbered.dwBufSize, cOp.Op().dwBufSize);
    }
    // Prefix (13), fill (48) and slash make 62 characters, so only the first digit of 123456 still
    // fits.
    const std::string strLong = "/nvrcgi/disk/" + std::string(48, 'x') + "/%lld";
    const TApiOp kOpLong = {strLong.c_str(), nullptr, 1024, nullptr};
    CDiskNumberedOp cOp(kOpLong, 123456);
    EXPECT_EQ(63u, strlen(cOp.Op().pszPath));
    EXPECT_EQ(strLong.substr(0, 62) + "1", cOp.Op().pszPath);
}
