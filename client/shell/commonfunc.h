/*
 * Address and text functions shared across the client. They keep no state;
 * any thread may call them.
 */
#ifndef SCENARA_COMMONFUNC_H
#define SCENARA_COMMONFUNC_H

#include <stdint.h>

#include <string>

class QString;
struct TNetLoginInfo;

// Address family values of this API (Linux's own AF_INET6, 10, is accepted too).
enum {
    ADDR_FAMILY_IPV4 = 2,
    ADDR_FAMILY_IPV6 = 23,
};

// Binary address to text (IPv6 without brackets, zone or port); pDst, or null
// on failure, for another family or when the text and its zero exceed nLen.
const char *inet_ntop_ex(int nFamily, const void *pAddr, char *pDst, int nLen);
// Text to 4 or 16 bytes: 1 on success, -1 otherwise.
int inet_pton_ex(int nFamily, const char *szText, void *pOut);
// Dotted text of an address in network byte order; the string keeps a
// terminating zero as its last character.
void IpV4ToString(std::string &strOut, uint32_t dwIp);
// Four decimal groups, a usable unicast address.
bool IpV4ValidCheck(const char *szIp);
// Hexadecimal groups of at most four digits, at most one "::".
bool IpV6ValidCheck(const char *szIp);
bool IpValidCheck(const char *szIp);
// Fills the address and IP version of *ptOut from an address text or a host
// name; false when nothing was found.
bool DomainNameToIp(const char *szText, TNetLoginInfo *ptOut);

// "2023-07-15T09:30:00.000+08:00" -> "2023-07-15 09:30:00"; null when either
// pointer is null or the text has no "T" (szDst then holds a plain copy).
const char *TrimIsoTime(const char *szSrc, char *szDst);
// nLen letters and digits from the system's random source.
void GetRandomString(QString &strOut, int nLen);
// AES-128-CBC with PKCS#7 padding. *pnOutLen is the capacity of pOut on entry
// and the length written on success. 0, or -1 for a key or IV text of other
// than 16 characters, more than AES_CBC_MAX_IN input bytes, too small an
// output, or a failed cipher (a wrong padding on decryption included).
enum { AES_CBC_MAX_IN = 1040 };
int AesCbcCrypt(const char *pIn, int nInLen, const char *pKey, const char *pIv, char *pOut, int *pnOutLen,
                int bEncrypt);
// Copies at most nLen - 1 bytes and a zero; the count copied, or -1 for null
// pointers or nLen <= 0.
int StrCopyN(char *pDst, int nLen, const char *pSrc);

#endif
