// The MD5 library: the digest of the bytes at the context's data pointer as
// 32 lowercase hex characters.
#include <openssl/evp.h>
#include <stdio.h>
#include <string.h>

#include "rdxdllmanage.h"

// Computes a buffer's MD5 with OpenSSL and leaves it as text in the caller's context: create
// clears the context, the caller sets pData, encode hashes it, delete wipes the digest and drops
// the pointer without freeing the data.
#define MD5_API extern "C" __attribute__((visibility("default")))

MD5_API int H264MD5Create(TRdxMD5Buffer *pt)
{
    if (pt == nullptr) {
        return 1;
    }
    pt->pData = nullptr;
    memset(pt->achDigest, 0, sizeof(pt->achDigest));
    pt->pPriv = nullptr;
    return 0;
}

MD5_API int H264EncoderMD5(TRdxMD5Buffer *pt, int nSize)
{
    if (pt == nullptr || nSize < 0 || (pt->pData == nullptr && nSize > 0)) {
        return 1;
    }
    unsigned char abyDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    if (EVP_Digest(pt->pData, static_cast<size_t>(nSize), abyDigest, &nLen, EVP_md5(), nullptr) != 1 || nLen != 16) {
        return 2;
    }
    for (unsigned i = 0; i < nLen; i++) {
        // Size 3 covers two digits and a terminator, which the next byte overwrites; the last ends
        // at index 32.
        snprintf(pt->achDigest + 2 * i, 3, "%02x", abyDigest[i]);
    }
    return 0;
}

MD5_API void H264MD5Delete(TRdxMD5Buffer *pt)
{
    if (pt != nullptr) {
        memset(pt->achDigest, 0, sizeof(pt->achDigest));
        pt->pData = nullptr;
    }
}
