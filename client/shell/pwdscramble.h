/*
 * The password scrambler of older settings files: a self-inverse XOR with two
 * fixed key texts. Nothing is stored with it any more (the keyring holds the
 * remembered password); it stays for reading such texts.
 */
#ifndef SCENARA_PWDSCRAMBLE_H
#define SCENARA_PWDSCRAMBLE_H

#include <QString>

// Latin-1 in, Latin-1 out: every byte round-trips, so applying it twice gives
// back the text for any password of Latin-1 characters.
QString ScramblePwd(QString strText);

#endif
