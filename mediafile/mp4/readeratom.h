/*
 * The reading side's view of an MP4 file as a tree of boxes. Children are
 * scanned the first time they are asked for; a box's bytes are in memory
 * only while somebody has loaded it. Every read travels up the tree, adding
 * each box's offset, until it reaches the file, so a box inside a loaded box
 * is read from memory.
 */
#ifndef MEDIAFILE_READERATOM_H
#define MEDIAFILE_READERATOM_H

#include <memory>
#include <vector>

#include "file/zidefile.h"
#include "mp4/refptr.h"

/* Boxes at or above this size are never held in memory. */
#define MP4_LOAD_LIMIT 2147483647ull
/* "VeXa_H264" in front of the file-type box of some recordings. */
#define MP4_PREFIX_LEN 9u

class IReaderAtom {
public:
    virtual ~IReaderAtom() {}
    /* qwOffset counts from the box's first byte; 0 on success. */
    virtual u16 Read(u64 qwOffset, u32 dwLength, void *pDest) = 0;
    virtual u64 GetSize() = 0;
    virtual bool IsLoaded() = 0;
    /* The box's first byte (its header) in memory, or null. */
    virtual u8 *Load() = 0;
    virtual void Unload() = 0;
};

class CReaderAtom : public IReaderAtom {
public:
    CReaderAtom(IReaderAtom *pParent, u64 qwOffset, u64 qwSize, u32 dwType, u32 dwHeaderSize);
    ~CReaderAtom() override;
    CReaderAtom(const CReaderAtom &) = delete;
    CReaderAtom &operator=(const CReaderAtom &) = delete;

    u16 Read(u64 qwOffset, u32 dwLength, void *pDest) override;
    u64 GetSize() override { return m_qwSize; }
    bool IsLoaded() override;
    u8 *Load() override;
    void Unload() override;

    virtual u32 GetType() { return m_dwType; }
    virtual u32 GetHeaderSize() { return m_dwHeaderSize; }
    virtual s32 GetChildCount();
    virtual CReaderAtom *GetChild(s32 nIndex);
    virtual CReaderAtom *FindChild(u32 dwType);
    /* Scans the children from qwStart bytes into the payload; appends them. */
    virtual void ParseChildren(s64 llStart);

    /* The children found so far, without a scan. */
    s32 GetParsedChildCount() const { return (s32)m_apChildren.size(); }
    u64 GetOffset() const { return m_qwOffset; }
    /* The box's absolute position in the file. */
    u64 GetFilePosition() const;

private:
    IReaderAtom *m_pParent;
    u64 m_qwOffset;
    u64 m_qwSize;
    u32 m_dwHeaderSize;
    u32 m_dwType;
    CRefArray<u8> m_pbyBytes;
    s32 m_nLoadCount;
    std::vector<CRefPtr<CReaderAtom>> m_apChildren;
};

/* The file at the root of the tree; it owns its file layer. */
class CReaderFile : public IReaderAtom {
public:
    CReaderFile();
    ~CReaderFile() override;
    /* Opens the recording for reading; the file layer's code. */
    u16 Open(const char *szPath);

    u16 Read(u64 qwOffset, u32 dwLength, void *pDest) override;
    u64 GetSize() override;
    bool IsLoaded() override { return false; }
    u8 *Load() override { return nullptr; }
    void Unload() override {}

    /* Whoever uses the file directly may move or change it. */
    CZideFile &File()
    {
        m_bPosKnown = false;
        m_dwWindow = 0;
        m_qwSizeSeen = 0;
        return *m_pFile;
    }

private:
    u16 ReadFromFile(u64 qwOffset, u32 dwLength, void *pDest);
    bool FillWindow(u64 qwOffset, u32 dwLength);

    CZideFile *m_pFile;
    u64 m_qwPos;      /* where the disc reader stands after the last read */
    bool m_bPosKnown;
    /* Small reads (box headers, sample pieces) come from a window of the
     * file read ahead, so that hopping between tracks costs no system call;
     * so do large ones that it holds whole. Other large reads go straight
     * into their destination. */
    std::unique_ptr<u8[]> m_pbyWindow;
    u64 m_qwWindowStart;
    u32 m_dwWindow;   /* bytes the window holds; 0 when it holds none */
    u64 m_qwSizeSeen; /* the file's size when last asked */
};

/* The fixed fields of a box: loaded while the view lives. */
class CAtomPayload {
public:
    explicit CAtomPayload(CReaderAtom *pAtom);
    ~CAtomPayload();
    CAtomPayload(const CAtomPayload &) = delete;
    CAtomPayload &operator=(const CAtomPayload &) = delete;
    /* The first byte after the header, or null when the box could not be loaded. */
    const u8 *Data() const { return m_pbyBox ? m_pbyBox + m_dwHeader : nullptr; }
    u64 Size() const { return m_qwSize; }

private:
    CReaderAtom *m_pAtom;
    u8 *m_pbyBox;
    u32 m_dwHeader;
    u64 m_qwSize;
};

#endif
