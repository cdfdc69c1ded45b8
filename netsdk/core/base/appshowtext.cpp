/*
 * Collects formatted text in a fixed buffer and passes it on through a callback; a show operation
 * must finish with Flush, or its last lines stay behind.
 */
#include "appshowtext.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

CAppShowText::CAppShowText(PFAppPrint pfnPrint, void *pArg) : m_pfnPrint(pfnPrint), m_pArg(pArg), m_dwLen(0)
{
    m_achBuf[0] = '\0';
}

void CAppShowText::Line(const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(m_achBuf + m_dwLen, kSize - m_dwLen, szFormat, ap);
    va_end(ap);
    if (n > 0) {
        // Measured anew because n is the uncut length; after a cut, adding n would pass kSize.
        m_dwLen = static_cast<uint32_t>(strlen(m_achBuf));
    }
    if (m_dwLen > kHandOver) {
        Flush();
    }
}

void CAppShowText::Flush()
{
    if (m_dwLen == 0) {
        return;
    }
    if (m_pfnPrint != nullptr) {
        m_pfnPrint(m_achBuf, m_pArg);
    }
    m_dwLen = 0;
    m_achBuf[0] = '\0';
}
