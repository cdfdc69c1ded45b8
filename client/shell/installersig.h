/*
 * The downloaded installer is started only when its detached Ed25519
 * signature verifies against the upgrade public key (setting
 * Upgrade/pubkey, a PEM file; the project's key in the resources by default).
 */
#ifndef SCENARA_INSTALLERSIG_H
#define SCENARA_INSTALLERSIG_H

#include <QString>

// The PEM file of the key that signs installers.
QString UpgradePublicKeyPath();
// True only when the signature file holds a valid signature of the whole
// installer by the key in the PEM file.
bool VerifyInstallerSignature(const QString &strFile, const QString &strSigFile, const QString &strPubKeyPem);

#endif
