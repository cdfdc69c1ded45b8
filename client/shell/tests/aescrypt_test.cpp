// AES-128-CBC: round trips, refusals, and the same bytes as openssl enc.
#include <string.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "clienttestenv.h"
#include "commonfunc.h"

namespace {
const char *const kKey = "k3Yv9Qp2Lm8Xz4Ta";
const char *const kIv = "Iv0123456789abcd";

// Runs one call with the fixed key and IV. The result code goes to pnRet, and a failed call gives
// back an empty array, so a test must look at the code to tell failure from an empty plain text.
QByteArray Crypt(const QByteArray &byteIn, bool bEncrypt, int *pnRet, int nCapacity = 2048)
{
    QByteArray byteOut(nCapacity, '\0');
    // Goes in as the room in byteOut and comes back as the number of bytes written, to which the
    // array is then cut.
    int nOutLen = nCapacity;
    *pnRet = AesCbcCrypt(byteIn.constData(), byteIn.size(), kKey, kIv, byteOut.data(), &nOutLen, bEncrypt);
    byteOut.truncate(*pnRet == 0 ? nOutLen : 0);
    return byteOut;
}
}  // namespace

TEST(AesCbcCryptTest, RoundTripsAtBlockEdges)
{
    // At most 1040 bytes go in either way, so 1039 is the longest text whose
    // cipher text (1040 bytes) can be decrypted again.
    for (int nLen : {0, 1, 15, 16, 17, 100, 1039}) {
        QByteArray byteIn(nLen, '\0');
        for (int i = 0; i < nLen; i++) {
            // The factor 7 is odd, so the pattern runs through all 256 byte values before it
            // repeats, zero included (i = 219 gives 1536 = 6 * 256). Code that took the input for
            // a C string would stop there.
            byteIn[i] = static_cast<char>(i * 7 + 3);
        }
        int nRet = -2;
        QByteArray byteCipher = Crypt(byteIn, true, &nRet);
        ASSERT_EQ(nRet, 0) << nLen;
        // Padding adds 1 to 16 bytes, never none: 15 bytes give 16, 16 give 32, and 1039 give 65
        // blocks, which is 1040.
        EXPECT_EQ(byteCipher.size(), (nLen / 16 + 1) * 16) << nLen;
        QByteArray bytePlain = Crypt(byteCipher, false, &nRet);
        ASSERT_EQ(nRet, 0) << nLen;
        EXPECT_EQ(bytePlain, byteIn) << nLen;
    }
    int nRet = -2;
    // 1040 is a multiple of 16, so a whole block of padding follows and the cipher text has 1056
    // bytes. Encryption takes the text, but decryption refuses that cipher text as too long.
    QByteArray byteCipher = Crypt(QByteArray(1040, 'p'), true, &nRet);
    ASSERT_EQ(nRet, 0);
    EXPECT_EQ(byteCipher.size(), 1056);
    Crypt(byteCipher, false, &nRet);
    EXPECT_EQ(nRet, -1);
}

TEST(AesCbcCryptTest, Refusals)
{
    char achOut[2048];
    int nOutLen = sizeof(achOut);
    const char *szIn = "payload";
    // Each refusal below changes one thing in a call that would otherwise succeed.
    const int nIn = 7;
    // Key or IV text of other than 16 characters.
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, "short-key-15chr", kIv, achOut, &nOutLen, 1), -1);
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, "a-key-of-17-chars", kIv, achOut, &nOutLen, 1), -1);
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, kKey, "iv-of-15-chars!", achOut, &nOutLen, 1), -1);
    // An output buffer one byte too small: nothing reported as written.
    nOutLen = 15;
    // Seven bytes pad to one block of 16, so a capacity of 15 must fail and 16 must do.
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, kKey, kIv, achOut, &nOutLen, 1), -1);
    EXPECT_EQ(nOutLen, 15);
    nOutLen = 16;
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, kKey, kIv, achOut, &nOutLen, 1), 0);
    EXPECT_EQ(nOutLen, 16);
    // More input than the work buffer takes.
    QByteArray byteBig(1041, 'x');
    // Full capacity again, so that the refusals that follow cannot come from a buffer that is too
    // small.
    nOutLen = sizeof(achOut);
    EXPECT_EQ(AesCbcCrypt(byteBig.constData(), byteBig.size(), kKey, kIv, achOut, &nOutLen, 1), -1);
    EXPECT_EQ(AesCbcCrypt(szIn, -1, kKey, kIv, achOut, &nOutLen, 1), -1);
    EXPECT_EQ(AesCbcCrypt(nullptr, nIn, kKey, kIv, achOut, &nOutLen, 1), -1);
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, kKey, kIv, nullptr, &nOutLen, 1), -1);
    EXPECT_EQ(AesCbcCrypt(szIn, nIn, kKey, kIv, achOut, nullptr, 1), -1);
    // A cipher text that is no multiple of the block, and one with a wrong padding.
    nOutLen = sizeof(achOut);
    EXPECT_EQ(AesCbcCrypt("0123456789abcdefX", 17, kKey, kIv, achOut, &nOutLen, 0), -1);
    nOutLen = sizeof(achOut);
    // The length is right here, so this call gets as far as decrypting; the refusal comes from the
    // end of the decrypted block, which is no valid padding under this key.
    EXPECT_EQ(AesCbcCrypt("0123456789abcdef", 16, kKey, kIv, achOut, &nOutLen, 0), -1);
}

TEST(AesCbcCryptTest, SameBytesAsOpensslEncBothWays)
{
    QTemporaryDir tDir;
    const QString strPlain = tDir.filePath("plain.bin");
    const QString strCipher = tDir.filePath("cipher.bin");
    const QString strBack = tDir.filePath("back.bin");
    // 23 + 200 + 3 = 226 bytes, two more than 14 blocks, so both sides have to pad, to 240. The
    // last three bytes are above 0x7F.
    QByteArray bytePlain = QByteArray("<SetLoginInfoReq>token ") + QByteArray(200, 'z') + "\xE4\xB8\xAD";
    {
        // The block closes the file, which writes out its buffer before openssl reads it.
        QFile f(strPlain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytePlain);
    }
    // The -K and -iv options take hexadecimal digits: the 16 characters become 32 digits.
    const QString strKeyHex = QByteArray(kKey).toHex();
    const QString strIvHex = QByteArray(kIv).toHex();

    // openssl encrypts; we decrypt; and the reverse.
    ASSERT_EQ(RunCommand(QString("openssl enc -aes-128-cbc -K %1 -iv %2 -in %3 -out %4")
                             .arg(strKeyHex, strIvHex, strPlain, strCipher)),
              0);
    QFile fCipher(strCipher);
    ASSERT_TRUE(fCipher.open(QIODevice::ReadOnly));
    QByteArray byteOpensslCipher = fCipher.readAll();
    int nRet = -2;
    // CBC with a fixed key, IV and padding has just one possible result, so the bytes can be
    // compared directly.
    EXPECT_EQ(Crypt(bytePlain, true, &nRet), byteOpensslCipher);
    EXPECT_EQ(nRet, 0);
    EXPECT_EQ(Crypt(byteOpensslCipher, false, &nRet), bytePlain);

    // This reads openssl's own file. As its bytes were compared with ours above, it also shows
    // that openssl can read what we encrypt.
    ASSERT_EQ(RunCommand(QString("openssl enc -d -aes-128-cbc -K %1 -iv %2 -in %3 -out %4")
                             .arg(strKeyHex, strIvHex, strCipher, strBack)),
              0);
    QFile fBack(strBack);
    ASSERT_TRUE(fBack.open(QIODevice::ReadOnly));
    EXPECT_EQ(fBack.readAll(), bytePlain);
}
