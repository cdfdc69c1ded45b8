/*
 * XORs the bytes of a text with both key texts in one pass, the same for either direction.
 */
#include "pwdscramble.h"

#include <QByteArray>

// The key texts are build settings (SCENARA_SCRAMBLE_KEY1, 16 characters;
// SCENARA_SCRAMBLE_KEY2, 32 characters).
static_assert(sizeof(SCENARA_SCRAMBLE_KEY1) - 1 == 16, "the first key text has 16 characters");
// sizeof counts the closing zero, hence the - 1; the index limits in the loop rely on these
// lengths.
static_assert(sizeof(SCENARA_SCRAMBLE_KEY2) - 1 == 32, "the second key text has 32 characters");

QString ScramblePwd(QString strText)
{
    static const char s_achKey1[] = SCENARA_SCRAMBLE_KEY1;
    static const char s_achKey2[] = SCENARA_SCRAMBLE_KEY2;
    QByteArray byte = strText.toLatin1();
    for (int i = 0; i < byte.size(); i++) {
        // Byte 20 meets character 4 of the first key and character 20 of the second.
        byte[i] = static_cast<char>(byte[i] ^ s_achKey1[i % 16] ^ s_achKey2[i % 32]);
    }
    return QString::fromLatin1(byte);
}
