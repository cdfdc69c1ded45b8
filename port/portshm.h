/*
 * The two port tables that every client process of one user shares: which
 * local ports are taken ("vexanor_portmanager", 65535 bytes) and when each
 * was last handed out ("vexanor_porttime", 65535 32-bit ticks). They are
 * POSIX shared memory named with the user id, mode 0600. The first segment
 * starts with a small head: a robust process-shared lock that guards both
 * tables, and the processes attached. The last process to detach removes
 * both, so the marks vanish with it; tables left by processes that died
 * without detaching are cleared by the next one to attach.
 */
#ifndef SCENARA_PORT_PORTSHM_H
#define SCENARA_PORT_PORTSHM_H

#include <stdint.h>

#include <string>

class CPortShm {
public:
    enum { PORT_COUNT = 65535 };

    CPortShm() = default;
    ~CPortShm();
    CPortShm(const CPortShm &) = delete;
    CPortShm &operator=(const CPortShm &) = delete;

    // False when the tables cannot be had (the caller then works alone).
    bool Attach();
    void Detach();
    bool IsAttached() const { return m_pHead != nullptr; }

    // Both tables; valid while attached, changed only under Lock.
    uint8_t *UsedTable() const { return m_pbyUsed; }
    uint32_t *TimeTable() const { return m_pdwTime; }
    void Lock();
    void Unlock();

    // Segment names, "/vexanor_portmanager.<uid>" and "/vexanor_porttime.<uid>".
    static std::string UsedTableName();
    static std::string TimeTableName();
    // Tests keep their tables apart from a running client's with a tag
    // appended to the names.
    static void SetNameTagForTest(const std::string &strTag);

    struct THead;

private:
    bool TryAttach(bool *pbRetry);

    THead *m_pHead = nullptr;
    uint8_t *m_pbyUsed = nullptr;
    uint32_t *m_pdwTime = nullptr;
    int m_nSlot = -1;
};

#endif
