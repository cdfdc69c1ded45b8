// MD5 digest as hex text, computed by the system's crypto library.
#include <openssl/evp.h>
#include <stdio.h>

#include "apputil.h"

uint32_t AppMD5(const uint8_t *pbyData, uint32_t dwLen, char *szDigest)
{
    if (pbyData == nullptr || szDigest == nullptr) {
        return APP_ERR_FAILED;
    }
    unsigned char aby[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    if (EVP_Digest(pbyData, dwLen, aby, &nLen, EVP_md5(), nullptr) != 1 || nLen != 16) {
        return APP_ERR_FAILED;
    }
    for (unsigned int i = 0; i < nLen; i++) {
        snprintf(szDigest + 2 * i, 3, "%02x", aby[i]);
    }
    return APP_OK;
}
