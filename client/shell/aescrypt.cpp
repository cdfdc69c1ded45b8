// AES-128-CBC for the tokens that the web bridge and the web page exchange.
#include <string.h>

#include <openssl/evp.h>

#include "commonfunc.h"

namespace {
const size_t kAesBlock = 16;
const size_t kWorkSize = AES_CBC_MAX_IN + kAesBlock;  // 1056: the input and one padding block

// Frees the context on every way out of AesCbcCrypt, the early error returns included.
struct CCipherCtx {
    EVP_CIPHER_CTX *m_pCtx = EVP_CIPHER_CTX_new();
    ~CCipherCtx() { EVP_CIPHER_CTX_free(m_pCtx); }
};
}  // namespace

// Returns 0, or -1 with pOut and *pnOutLen unchanged. *pnOutLen holds the room in pOut on entry
// and the bytes written on return. Key and IV are C strings of exactly 16 characters, so neither
// can contain a zero byte. OpenSSL's default padding always adds 1 to 16 bytes: 16 bytes in give
// 32 out, and empty input gives 16.
int AesCbcCrypt(const char *pIn, int nInLen, const char *pKey, const char *pIv, char *pOut, int *pnOutLen,
                int bEncrypt)
{
    if (pIn == nullptr || pKey == nullptr || pIv == nullptr || pOut == nullptr || pnOutLen == nullptr) {
        return -1;
    }
    if (nInLen < 0 || nInLen > AES_CBC_MAX_IN || *pnOutLen < 0) {
        return -1;
    }
    const EVP_CIPHER *pCipher = EVP_aes_128_cbc();
    if (strlen(pKey) != static_cast<size_t>(EVP_CIPHER_get_key_length(pCipher)) ||
        strlen(pIv) != static_cast<size_t>(EVP_CIPHER_get_iv_length(pCipher))) {
        return -1;
    }
    CCipherCtx tCtx;
    if (tCtx.m_pCtx == nullptr ||
        EVP_CipherInit_ex(tCtx.m_pCtx, pCipher, nullptr, reinterpret_cast<const unsigned char *>(pKey),
                          reinterpret_cast<const unsigned char *>(pIv), bEncrypt ? 1 : 0) != 1) {
        return -1;
    }
    unsigned char abyWork[kWorkSize];
    int nUpdate = 0;
    int nFinal = 0;
    // When decrypting, the final step checks and strips the padding, so a wrong key usually fails
    // here.
    if (EVP_CipherUpdate(tCtx.m_pCtx, abyWork, &nUpdate, reinterpret_cast<const unsigned char *>(pIn), nInLen) != 1 ||
        EVP_CipherFinal_ex(tCtx.m_pCtx, abyWork + nUpdate, &nFinal) != 1) {
        return -1;
    }
    int nTotal = nUpdate + nFinal;
    if (nTotal > *pnOutLen) {
        return -1;
    }
    // No terminator is added; the caller must go by *pnOutLen.
    memcpy(pOut, abyWork, static_cast<size_t>(nTotal));
    *pnOutLen = nTotal;
    return 0;
}
