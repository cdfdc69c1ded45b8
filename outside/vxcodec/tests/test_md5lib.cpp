// The MD5 library against md5sum of the same bytes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "testpaths.h"

// Loads the MD5 library by path, resolves three entry points by name and compares the digest text
// it writes with what the system's md5sum prints for a temporary file of the same bytes. Empty
// input, null data and a null record are then tried with the library still loaded.
TEST(Md5Library, DigestEqualsMd5sum)
{
    void *h = dlopen(BinaryPath("player/libMD5Win32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    auto pfCreate = reinterpret_cast<int (*)(TRdxMD5Buffer *)>(dlsym(h, "H264MD5Create"));
    auto pfDigest = reinterpret_cast<int (*)(TRdxMD5Buffer *, int)>(dlsym(h, "H264EncoderMD5"));
    auto pfDelete = reinterpret_cast<void (*)(TRdxMD5Buffer *)>(dlsym(h, "H264MD5Delete"));
    ASSERT_TRUE(pfCreate && pfDigest && pfDelete);

    // The length is no multiple of MD5's 64-byte block (100003 = 1562 * 64 + 35), so the padding
    // of a partly filled last block is exercised too.
    std::vector<uint8_t> aby(100003);
    for (size_t i = 0; i < aby.size(); i++) {
        aby[i] = static_cast<uint8_t>((i * 131) ^ (i >> 7));
    }
    char achPath[] = "/tmp/md5lib.XXXXXX";
    int fd = mkstemp(achPath);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(aby.size()), write(fd, aby.data(), aby.size()));
    close(fd);
    FILE *p = popen((std::string("md5sum ") + achPath).c_str(), "r");
    char achSum[64] = {0};
    ASSERT_NE(nullptr, fgets(achSum, sizeof(achSum), p));
    pclose(p);
    unlink(achPath);

    TRdxMD5Buffer t;
    ASSERT_EQ(0, pfCreate(&t));
    t.pData = aby.data();
    ASSERT_EQ(0, pfDigest(&t, static_cast<int>(aby.size())));
    // md5sum prints the 32 hex digits first and the file name after them.
    EXPECT_EQ(std::string(achSum, 32), std::string(t.achDigest));
    EXPECT_EQ(32u, strlen(t.achDigest));
    ASSERT_EQ(0, pfDigest(&t, 0));
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", t.achDigest);  // no bytes
    t.pData = nullptr;
    EXPECT_NE(0, pfDigest(&t, 5));
    EXPECT_NE(0, pfCreate(nullptr));
    pfDelete(&t);
    dlclose(h);
}
