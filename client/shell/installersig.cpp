/*
 * Checks a file against a detached Ed25519 signature and picks the public key file to check with.
 * The key, the signature and the file are read whole into memory in that order, and the first one
 * that cannot be opened ends the check with false. OpenSSL then parses the key and verifies the
 * bytes in a single call.
 */
#include "installersig.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "clientlog.h"
#include "localcfg.h"

namespace {
const char *const kDefaultKey = ":/keys/keys/upgrade_pub.pem";

// Success is reported apart from the data, because an empty file opens well and also yields an
// empty array.
QByteArray ReadAll(const QString &strPath, bool *pbOk)
{
    QFile tFile(strPath);
    *pbOk = tFile.open(QIODevice::ReadOnly);
    return *pbOk ? tFile.readAll() : QByteArray();
}
}  // namespace

QString UpgradePublicKeyPath()
{
    QString strPath;
    if (!CLocalCfgDataMgr::GetInstance()->GetGroupValue("Upgrade", "pubkey", strPath) || strPath.isEmpty()) {
        return kDefaultKey;
    }
    return strPath;
}

bool VerifyInstallerSignature(const QString &strFile, const QString &strSigFile, const QString &strPubKeyPem)
{
    bool bOk = false;
    const QByteArray byteKey = ReadAll(strPubKeyPem, &bOk);
    if (!bOk) {
        SCENARA_LOG(2, "no upgrade key at %s\n", strPubKeyPem.toUtf8().constData());
        return false;
    }
    const QByteArray byteSig = ReadAll(strSigFile, &bOk);
    if (!bOk) {
        return false;
    }
    const QByteArray byteData = ReadAll(strFile, &bOk);
    if (!bOk) {
        return false;
    }
    // The memory BIO reads byteKey's bytes in place, so the array has to outlive it.
    BIO *pBio = BIO_new_mem_buf(byteKey.constData(), byteKey.size());
    EVP_PKEY *pKey = pBio != nullptr ? PEM_read_bio_PUBKEY(pBio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(pBio);
    // A PEM file may hold another kind of key, so the type is checked too. EVP_PKEY_free accepts
    // the null of a failed parse.
    if (pKey == nullptr || EVP_PKEY_get_id(pKey) != EVP_PKEY_ED25519) {
        SCENARA_LOG(2, "the upgrade key is not an Ed25519 public key\n");
        EVP_PKEY_free(pKey);
        return false;
    }
    EVP_MD_CTX *pCtx = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so the digest argument stays null and the data goes in as one
    // piece. Only a result of 1 means valid; errors may be negative, so a test for non-zero would
    // accept them.
    const bool bValid =
        pCtx != nullptr && EVP_DigestVerifyInit(pCtx, nullptr, nullptr, nullptr, pKey) == 1 &&
        EVP_DigestVerify(pCtx, reinterpret_cast<const unsigned char *>(byteSig.constData()),
                         static_cast<size_t>(byteSig.size()),
                         reinterpret_cast<const unsigned char *>(byteData.constData()),
                         static_cast<size_t>(byteData.size())) == 1;
    EVP_MD_CTX_free(pCtx);
    EVP_PKEY_free(pKey);
    SCENARA_LOG(2, "installer signature %s\n", bValid ? "verified" : "NOT verified");
    return bValid;
}
