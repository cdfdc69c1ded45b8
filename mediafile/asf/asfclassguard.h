/* The checks every slot of the ASF reader and writer classes makes before it
 * reaches the engine, and the class semaphore held for the slot. */
#ifndef MEDIAFILE_ASFCLASSGUARD_H
#define MEDIAFILE_ASFCLASSGUARD_H

#include <new>

#include "asf/asffile.h"
#include "asf/asflib.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "ulx/ulxos.h"

#define ASF_ERR_NOT_OPENED 3
#define ASF_ERR_NO_ENGINE 15

/* Holds the class semaphore when the class has one. */
class CAsfClassHold {
public:
    explicit CAsfClassHold(ULX_SEM_HANDLE hSem) : m_hSem(hSem)
    {
        if (m_hSem) {
            UlxSemTake(m_hSem);
        }
    }
    ~CAsfClassHold()
    {
        if (m_hSem) {
            UlxSemGive(m_hSem);
        }
    }
    CAsfClassHold(const CAsfClassHold &) = delete;
    CAsfClassHold &operator=(const CAsfClassHold &) = delete;

private:
    ULX_SEM_HANDLE m_hSem;
};

/* 0 when the library is started and the engine exists, else the code. */
inline u16 AsfClassCheck(const CVxvASFFile *pFile, const char *szWhat)
{
    if (!AsfLibStarted()) {
        return MF_ERR_ASF_NOT_STARTED;
    }
    if (!pFile) {
        MfPrint("argument [%s] pointer is null\n", szWhat);
        return ASF_ERR_NO_ENGINE;
    }
    return MF_OK;
}

/* A new engine, or null. */
inline CVxvASFFile *AsfNewEngine(const char *szTrace)
{
    CVxvASFFile *p = new (std::nothrow) CVxvASFFile();
    if (p && g_bAsfMemPrint) {
        MfPrint(szTrace, (int)sizeof(CVxvASFFile), (int)UlxOsTick32());
    }
    return p;
}

#endif
