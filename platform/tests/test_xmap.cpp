// The log's hash map: agreement with std::map across growths, and its hashes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "log/ulxlogcfg.h"

TEST(CXMapTest, AgreesWithStdMapAcrossGrowths)
{
    CXMap<TUlxLogModName, u32> tMap;
    std::map<std::string, u32> tRef;
    std::mt19937 tRng(12345);
    u32 dwGrowths = 0;
    u32 dwLastBuckets = tMap.BucketNum();
    for (int i = 0; i < 10000; i++) {
        // 10000 draws from 6000 names repeat many keys, so FindOrInsert is tried both as an insert
        // and as an overwrite.
        std::string sKey = "m" + std::to_string(tRng() % 6000);
        // Read before the insert, which may itself make a new batch of nodes and hide the figure
        // the rebuild used.
        u32 dwNodesBefore = tMap.NodesMade();
        u32 *p = tMap.FindOrInsert(TUlxLogModName(sKey.c_str()));
        ASSERT_NE(p, nullptr);
        *p = static_cast<u32>(i);
        tRef[sKey] = static_cast<u32>(i);
        if (tMap.BucketNum() != dwLastBuckets) {
            // Rebuilt before the insert, from the nodes made so far.
            EXPECT_EQ(tMap.BucketNum(), static_cast<u32>(dwNodesBefore * 1.22));
            // With 78 buckets the limit is 67.86 nodes, so the first batch of 64 (load 0.82) must
            // not cause a rebuild.
            EXPECT_GT(static_cast<double>(dwNodesBefore) / dwLastBuckets, 0.87);
            dwLastBuckets = tMap.BucketNum();
            dwGrowths++;
        }
        std::string sProbe = "m" + std::to_string(tRng() % 6000);
        u32 dwGot = 0;
        auto it = tRef.find(sProbe);
        ASSERT_EQ(tMap.Lookup(TUlxLogModName(sProbe.c_str()), dwGot), it != tRef.end()) << sProbe;
        if (it != tRef.end()) {
            EXPECT_EQ(dwGot, it->second);
        }
    }
    EXPECT_GE(dwGrowths, 3u);
    EXPECT_EQ(tMap.Count(), tRef.size());
    size_t nWalked = 0;
    // at() throws on a key the reference lacks, and the count below catches a node skipped or
    // visited twice.
    tMap.Walk([&](const TUlxLogModName &k, const u32 &v) {
        nWalked++;
        EXPECT_EQ(tRef.at(k.achName), v);
    });
    EXPECT_EQ(nWalked, tRef.size());

    CXMap<TUlxLogModName, u32> tCopy;
    ASSERT_TRUE(tCopy.Assign(tMap));
    EXPECT_EQ(tCopy.Count(), tRef.size());
    // Emptying the source after the copy shows that the copy holds nodes of its own.
    tMap.RemoveAll();
    EXPECT_EQ(tMap.Count(), 0u);
    EXPECT_EQ(tMap.BucketNum(), 78u);
    u32 dw = 0;
    EXPECT_FALSE(tMap.Lookup(TUlxLogModName("m1"), dw));
    EXPECT_TRUE(tCopy.Lookup(TUlxLogModName(tRef.begin()->first.c_str()), dw));
}

TEST(CXMapTest, FirstBatchAndHashes)
{
    CXMap<u8, u32> tMap;
    EXPECT_EQ(tMap.BucketNum(), 78u);
    EXPECT_EQ(tMap.NodesMade(), 0u);
    *tMap.FindOrInsert(7) = 1;
    EXPECT_EQ(tMap.NodesMade(), 64u);  // a batch of 64 when empty
    // Both values fit (v * 5 + 256) ^ 1: 0 gives 256, then 257; 255 gives 1531, then 1530.
    EXPECT_EQ(CHashFunctor<u8>()(0), 257u);
    EXPECT_EQ(CHashFunctor<u8>()(255), (255u * 5u + 256u) ^ 1u);
    // Characters count as signed bytes.
    EXPECT_EQ(UlxHashName("AB"), 65u * 33u + 66u);
    // The byte 0xff is -1, which wraps to 4294967295; read as unsigned it would give 255.
    EXPECT_EQ(UlxHashName("\xff"), static_cast<u32>(-1));
    EXPECT_EQ(UlxHashName(""), 0u);
}
