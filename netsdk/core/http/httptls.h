/* TLS for the HTTP client: trust anchors, and reads and writes that never raise SIGPIPE. */
#ifndef NETSDK_CORE_HTTP_HTTPTLS_H
#define NETSDK_CORE_HTTP_HTTPTLS_H

typedef struct ssl_st SSL;
typedef struct x509_store_st X509_STORE;

/* Takes the CA settings from the environment where none were set. */
void HttpTlsInitSettings(void);
void HttpTlsReleaseStore(void);
/* The extra CA file of the current settings into pszOut (nSize bytes, "" for none). */
void HttpTlsGetCaFile(char *pszOut, int nSize);
/* The trust store of the current settings, with a reference for the caller; null on failure. */
X509_STORE *HttpTlsGetStore(void);

/* As SSL_write and SSL_read; errors leave a socket error code in *pnErr (a read time-out: WSAETIMEDOUT). */
int HttpTlsWrite(SSL *ptSsl, const void *pData, int nLen, int *pnErr);
int HttpTlsRead(SSL *ptSsl, void *pData, int nLen, int *pnErr);
void HttpTlsShutdown(SSL *ptSsl);

#endif
