// The buffer through which every show operation of the base library hands
// its text to the caller's print callback, in pieces.
#ifndef NETSDK_CORE_BASE_APPSHOWTEXT_H
#define NETSDK_CORE_BASE_APPSHOWTEXT_H

#include <stdint.h>

#include "appbase.h"

class CAppShowText {
public:
    static const uint32_t kSize = 3072;
    static const uint32_t kHandOver = 2048;

    CAppShowText(PFAppPrint pfnPrint, void *pArg);
    // Appends one line (cut when it does not fit); hands the text over once it passes 2048 characters.
    void Line(const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
    // Hands over what was written since the last hand-over.
    void Flush();

private:
    PFAppPrint m_pfnPrint;
    void *m_pArg;
    uint32_t m_dwLen;
    char m_achBuf[kSize];
};

#endif
