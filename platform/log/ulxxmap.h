/*
 * The log's own chained hash map. Nodes come from a free list that grows in
 * batches, and the table is rebuilt once the nodes outgrow the buckets, so a
 * lookup stays a short chain walk.
 */
#ifndef ULX_LOG_ULXXMAP_H
#define ULX_LOG_ULXXMAP_H

#include <stdlib.h>
#include <string.h>

#include <new>

#include "ulx/ulxtypes.h"

// Maps keys to values through an array of buckets, each the head of a linked chain of nodes.
// FindOrInsert is the single way in: it enlarges the table if needed, walks the key's chain and
// otherwise takes a node from the free list, which MakeBatch refills. Nodes are relinked but never
// moved, so a pointer to a value stays valid until RemoveAll, which Assign and the destructor also
// run. Entries cannot be removed singly. The map takes no lock, and a key type needs its own
// CHashFunctor specialization or a hash class passed as H.
template <class K>
struct CHashFunctor;

template <>
struct CHashFunctor<u8> {
    // Key 0 gives 257 and key 1 gives 260, which fall into buckets 23 and 26 of the first 78.
    u32 operator()(u8 k) const { return (static_cast<u32>(k) * 5u + 256u) ^ 1u; }
};

// Names hash over their characters taken as signed bytes.
inline u32 UlxHashName(const char *sz)
{
    u32 h = 0;
    for (; *sz != '\0'; sz++) {
        // The casts fix the sign, so a name with bytes above 0x7F hashes alike whether plain char
        // is signed or not. "AB" gives 65 * 33 + 66 = 2211.
        h = h * 33u + static_cast<u32>(static_cast<s32>(static_cast<s8>(*sz)));
    }
    return h;
}

template <class K>
struct CEqualFunctor {
    bool operator()(const K &a, const K &b) const { return a == b; }
};

template <class K, class V, class H = CHashFunctor<K>, class E = CEqualFunctor<K>>
class CXMap {
public:
    static const u32 kInitBuckets = 78;

    struct TNode {
        TNode *pNext;
        u32 dwBucket;
        K tKey;
        V tValue;
    };

    CXMap() = default;
    CXMap(const CXMap &) = delete;
    CXMap &operator=(const CXMap &) = delete;
    virtual ~CXMap() { RemoveAll(); }

    // Copy of the value; false when the key is absent.
    bool Lookup(const K &tKey, V &tValue) const
    {
        const TNode *p = Find(tKey);
        if (p == nullptr) {
            return false;
        }
        tValue = p->tValue;
        return true;
    }

    // The stored value, or null.
    const V *Peek(const K &tKey) const
    {
        const TNode *p = Find(tKey);
        return p == nullptr ? nullptr : &p->tValue;
    }

    // The value under the key, a new default one when absent; null only when
    // memory ran out (nothing changed then).
    V *FindOrInsert(const K &tKey)
    {
        // Counts free nodes too, so the table grows ahead of its use. The first 64 nodes in 78
        // buckets give 0.82 and pass; after the second batch, 128 nodes give 1.64 and the next
        // call grows to 156 buckets. This must come before the bucket is computed, since growing
        // changes the divisor.
        if (m_pBuckets != nullptr && static_cast<double>(m_dwNodesMade) / m_dwBucketNum > 0.87) {
            Grow(static_cast<u32>(m_dwNodesMade * 1.22));
        }
        if (m_pBuckets == nullptr) {
            m_pBuckets = static_cast<TNode **>(calloc(m_dwBucketNum, sizeof(TNode *)));
            if (m_pBuckets == nullptr) {
                return nullptr;
            }
        }
        u32 dwBucket = H()(tKey) % m_dwBucketNum;
        for (TNode *p = m_pBuckets[dwBucket]; p != nullptr; p = p->pNext) {
            if (E()(p->tKey, tKey)) {
                return &p->tValue;
            }
        }
        // Reached only when the key is absent, so looking up an existing key never allocates
        // nodes.
        if (m_pFree == nullptr && !MakeBatch()) {
            return nullptr;
        }
        TNode *p = m_pFree;
        m_pFree = p->pNext;
        m_dwFreeNum--;
        p->tKey = tKey;
        p->tValue = V();
        p->dwBucket = dwBucket;
        // New nodes go to the head of the chain, where the next search meets them first.
        p->pNext = m_pBuckets[dwBucket];
        m_pBuckets[dwBucket] = p;
        m_dwCount++;
        return &p->tValue;
    }

    void RemoveAll()
    {
        if (m_pBuckets != nullptr) {
            for (u32 i = 0; i < m_dwBucketNum; i++) {
                FreeChain(m_pBuckets[i]);
            }
            free(m_pBuckets);
            m_pBuckets = nullptr;
        }
        // Unused nodes are in no bucket and have to be freed separately.
        FreeChain(m_pFree);
        m_pFree = nullptr;
        m_dwFreeNum = 0;
        m_dwCount = 0;
        m_dwNodesMade = 0;
        // Back to the first size, because FindOrInsert allocates the next array from this number.
        m_dwBucketNum = kInitBuckets;
    }

    // Bucket by bucket, chain by chain.
    template <class F>
    void Walk(F fn) const
    {
        // There is no array before the first insertion. fn must not insert into this map, as
        // growing frees the array being walked.
        if (m_pBuckets == nullptr) {
            return;
        }
        for (u32 i = 0; i < m_dwBucketNum; i++) {
            for (const TNode *p = m_pBuckets[i]; p != nullptr; p = p->pNext) {
                fn(p->tKey, p->tValue);
            }
        }
    }

    bool Assign(const CXMap &tOther)
    {
        // Without this test, assigning a map to itself would empty it before the copy.
        if (&tOther == this) {
            return true;
        }
        RemoveAll();
        bool bOk = true;
        tOther.Walk([&](const K &k, const V &v) {
            // Walk cannot be stopped, so after a failure the remaining entries are skipped. The
            // entries copied until then stay in the map.
            V *p = bOk ? FindOrInsert(k) : nullptr;
            if (p == nullptr) {
                bOk = false;
                return;
            }
            *p = v;
        });
        return bOk;
    }

    u32 Count() const { return m_dwCount; }
    u32 BucketNum() const { return m_dwBucketNum; }
    u32 NodesMade() const { return m_dwNodesMade; }

private:
    const TNode *Find(const K &tKey) const
    {
        if (m_pBuckets == nullptr) {
            return nullptr;
        }
        for (const TNode *p = m_pBuckets[H()(tKey) % m_dwBucketNum]; p != nullptr; p = p->pNext) {
            if (E()(p->tKey, tKey)) {
                return p;
            }
        }
        return nullptr;
    }

    static void FreeChain(TNode *p)
    {
        while (p != nullptr) {
            TNode *pNext = p->pNext;
            delete p;
            p = pNext;
        }
    }

    // As many nodes as the map holds (64 when empty); all or nothing.
    bool MakeBatch()
    {
        // Doubles the number of nodes each time: 64, then 64 more, then 128, then 256.
        u32 dwWant = m_dwCount == 0 ? 64 : m_dwCount;
        TNode *pBatch = nullptr;
        for (u32 i = 0; i < dwWant; i++) {
            TNode *p = new (std::nothrow) TNode();
            if (p == nullptr) {
                FreeChain(pBatch);
                m_dwNodesMade -= m_dwFreeNum;
                FreeChain(m_pFree);
                m_pFree = nullptr;
                m_dwFreeNum = 0;
                return false;
            }
            p->pNext = pBatch;
            pBatch = p;
        }
        // Replaces the list without looking at it, so this may be called only when the free list
        // is empty, as FindOrInsert makes sure.
        m_pFree = pBatch;
        m_dwFreeNum = dwWant;
        m_dwNodesMade += dwWant;
        return true;
    }

    void Grow(u32 dwBuckets)
    {
        TNode **pNew = static_cast<TNode **>(calloc(dwBuckets, sizeof(TNode *)));
        if (pNew == nullptr) {
            return;  // keep the old table; chains just get longer
        }
        for (u32 i = 0; i < m_dwBucketNum; i++) {
            TNode *p = m_pBuckets[i];
            // pNext is saved first, because linking the node into its new chain overwrites it.
            while (p != nullptr) {
                TNode *pNext = p->pNext;
                p->dwBucket = H()(p->tKey) % dwBuckets;
                p->pNext = pNew[p->dwBucket];
                pNew[p->dwBucket] = p;
                p = pNext;
            }
        }
        free(m_pBuckets);
        m_pBuckets = pNew;
        m_dwBucketNum = dwBuckets;
    }

    // Null until the first insertion, so an unused map allocates nothing.
    TNode **m_pBuckets = nullptr;
    u32 m_dwBucketNum = kInitBuckets;
    u32 m_dwCount = 0;
    TNode *m_pFree = nullptr;
    u32 m_dwFreeNum = 0;
    // Equals m_dwCount plus m_dwFreeNum between calls.
    u32 m_dwNodesMade = 0;
};

#endif
