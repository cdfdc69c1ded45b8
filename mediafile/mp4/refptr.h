/*
 * The reference-counted pointer through which the MP4 reader and writer hold
 * boxes, tracks, tables and loaded bytes. The count lives in its own small
 * block; the last release destroys the object (an array with delete[] when
 * bArray). Not for sharing across threads: one box tree serves one file.
 */
#ifndef MEDIAFILE_REFPTR_H
#define MEDIAFILE_REFPTR_H

#include <new>

#include "ulx/ulxtypes.h"

template <class T, bool bArray = false>
class CRefPtr {
public:
    CRefPtr() : m_pObject(nullptr), m_pnCount(nullptr) {}
    /* Takes ownership; a failed count allocation destroys the object. */
    explicit CRefPtr(T *pObject) : m_pObject(nullptr), m_pnCount(nullptr) { Assign(pObject); }
    CRefPtr(const CRefPtr &t) : m_pObject(t.m_pObject), m_pnCount(t.m_pnCount)
    {
        if (m_pnCount) {
            ++*m_pnCount;
        }
    }
    ~CRefPtr() { Release(); }
    CRefPtr &operator=(const CRefPtr &t)
    {
        if (this != &t) {
            /* t may live inside the object that the release destroys. */
            T *pObject = t.m_pObject;
            s32 *pnCount = t.m_pnCount;
            if (pnCount) {
                ++*pnCount;
            }
            Release();
            m_pObject = pObject;
            m_pnCount = pnCount;
        }
        return *this;
    }
    /* Releases what it held, then holds pObject with a count of 1. */
    void Assign(T *pObject)
    {
        Release();
        if (!pObject) {
            return;
        }
        m_pnCount = new (std::nothrow) s32(1);
        if (!m_pnCount) {
            Destroy(pObject);
            return;
        }
        m_pObject = pObject;
    }
    void Release()
    {
        T *pObject = m_pObject;
        s32 *pnCount = m_pnCount;
        m_pObject = nullptr;
        m_pnCount = nullptr;
        if (pnCount && --*pnCount == 0) {
            Free(pnCount, pObject);
        }
    }

    T *Get() const { return m_pObject; }
    T *operator->() const { return m_pObject; }
    T &operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    s32 UseCount() const { return m_pnCount ? *m_pnCount : 0; }

private:
    /* Out of line: inlined into a run of releases, the compiler cannot see
     * that a shared count stays above zero and warns of a use after free. */
    __attribute__((noinline)) static void Free(s32 *pnCount, T *pObject)
    {
        delete pnCount;
        Destroy(pObject);
    }
    static void Destroy(T *p)
    {
        if (bArray) {
            delete[] p;
        } else {
            delete p;
        }
    }
    T *m_pObject;
    s32 *m_pnCount;
};

template <class T>
using CRefArray = CRefPtr<T, true>;

#endif
