/*
 * Exercises shared ownership in CRefPtr and CRefArray. TCounted raises s_nAlive when built and
 * lowers it when destroyed, so a dropped handle can be told from a deleted object. UseCount gives
 * the other half, the number of handles sharing it.
 */
#include <gtest/gtest.h>

#include "mp4/refptr.h"

namespace {

struct TCounted {
    static int s_nAlive;
    TCounted() { s_nAlive++; }
    virtual ~TCounted() { s_nAlive--; }
};
int TCounted::s_nAlive = 0;
struct TDerived : TCounted {};

TEST(RefPtrTest, CopiesShareOneCount)
{
    {
        CRefPtr<TCounted> a(new TDerived());
        EXPECT_EQ(1, a.UseCount());
        {
            CRefPtr<TCounted> b = a;
            CRefPtr<TCounted> c;
            c = b;
            EXPECT_EQ(3, a.UseCount());
            EXPECT_EQ(a.Get(), c.Get());
            c = c; // self-assignment keeps it
            EXPECT_EQ(3, a.UseCount());
        }
        EXPECT_EQ(1, a.UseCount());
        EXPECT_EQ(1, TCounted::s_nAlive);
        // A new object releases the old one first.
        a.Assign(new TCounted());
        EXPECT_EQ(1, TCounted::s_nAlive);
        EXPECT_EQ(1, a.UseCount());
    }
    EXPECT_EQ(0, TCounted::s_nAlive);
    CRefPtr<TCounted> tEmpty;
    // A handle that never held an object tests false, counts 0 users and still accepts Release.
    EXPECT_FALSE(tEmpty);
    EXPECT_EQ(0, tEmpty.UseCount());
    tEmpty.Release();
}

TEST(RefPtrTest, ArraysAreFreedAsArrays)
{
    // Under the sanitizer a mismatched delete is reported.
    CRefArray<u8> a(new u8[100]);
    CRefArray<u8> b = a;
    a.Release();
    // Only b keeps the array alive here, so its last element must still be writable.
    b.Get()[99] = 1;
    EXPECT_EQ(1, b.UseCount());
}

} // namespace
