/*
 * The writing side's boxes. A box writes its 8-byte header when it is
 * created, passes its payload up to its parent at the parent's end, counts
 * its length, and writes its real size into its header when it closes. The
 * file at the top seeks to every position it writes, so sizes go to their
 * absolute places whatever was written since.
 */
#ifndef MEDIAFILE_WRITERATOM_H
#define MEDIAFILE_WRITERATOM_H

#include <memory>

#include "file/zidefile.h"
#include "mp4/refptr.h"

class IWriterAtom {
public:
    virtual ~IWriterAtom() {}
    /* Bytes written into the box so far, header included. */
    virtual u64 GetLength() = 0;
    /* Raises the length to qwValue when that is larger; never lowers it. */
    virtual void SetLength(u64 qwValue) = 0;
    /* The absolute file position of the box's first byte. */
    virtual u64 GetBaseOffset() = 0;
    /* Writes at qwPosition counted from the box's first byte. */
    virtual s32 Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount) = 0;
    /* Appends at the box's end. */
    virtual s32 Write(const u8 *pbyData, u32 dwCount) = 0;
    virtual void Hook() {}
    virtual s32 Open(const char *szPath) { (void)szPath; return 0; }
    virtual s32 SeekToMoovBegin(u64 qwPosition) { (void)qwPosition; return 0; }
    virtual s32 Close() { return 0; }
    virtual s32 Flush() { return 0; }
    virtual s32 ResetLength() { return 0; }
};

class CWriterAtom : public IWriterAtom {
public:
    /* qwDeclaredSize 0: the real size goes into the header at close.
     * qwCapacity 0: unbuffered. */
    CWriterAtom(IWriterAtom *pParent, u64 qwStart, u64 qwDeclaredSize, u32 dwType, u64 qwCapacity);
    ~CWriterAtom() override;
    CWriterAtom(const CWriterAtom &) = delete;
    CWriterAtom &operator=(const CWriterAtom &) = delete;

    u64 GetLength() override { return m_qwLength; }
    void SetLength(u64 qwValue) override;
    u64 GetBaseOffset() override;
    s32 Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount) override;
    s32 Write(const u8 *pbyData, u32 dwCount) override;
    /* Writes the size (or flushes the buffer); -1 for a box of 4 GiB or more.
     * A buffered box answers the first failure its parent reported. */
    s32 Close();

    bool IsClosed() const { return m_bClosed; }
    u64 GetDeclaredSize() const { return m_qwDeclaredSize; }
    /* Passes what the buffer holds to the parent now; the first failure. */
    s32 PushBuffered();
    /* A box with a declared size that must grow: the new size goes into its
     * header at once. */
    s32 SetDeclaredSize(u64 qwSize);

    s32 WriteU8(u8 by) { return Write(&by, 1); }
    s32 WriteU16(u16 w);
    s32 WriteU32(u32 dw);
    s32 WriteU64(u64 qw);

private:
    s32 FlushBuffer();

    IWriterAtom *m_pParent;
    bool m_bClosed;
    u64 m_qwStart;
    u64 m_qwLength;
    u64 m_qwDeclaredSize;
    u64 m_qwBuffered;
    u64 m_qwCapacity;
    u8 *m_pBlocks;
    s32 m_nFirstError;
};

/* An unbuffered box of type dwType at pParent's end. */
CRefPtr<CWriterAtom> CreateAtom(IWriterAtom *pParent, u32 dwType);

/* The file at the root of the tree. */
class CWriterFile : public IWriterAtom {
public:
    CWriterFile();
    ~CWriterFile() override;

    u64 GetLength() override { return m_qwLength; }
    void SetLength(u64 qwValue) override;
    u64 GetBaseOffset() override { return 0; }
    s32 Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount) override;
    s32 Write(const u8 *pbyData, u32 dwCount) override;
    /* Creates (or truncates) the file; the file layer's code. */
    s32 Open(const char *szPath) override;
    s32 SeekToMoovBegin(u64 qwPosition) override;
    s32 Close() override;
    /* Pushes the stream's buffer out: 0, 21 disk full, 11 other failure. */
    s32 Flush() override;
    s32 ResetLength() override;

    CZideFile &File()
    {
        m_qwStreamPos = ~0ull;
        return *m_pFile;
    }
    /* The first failure of a write since the last ClearError. */
    s32 FirstError() const { return m_nFirstError; }
    void ClearError() { m_nFirstError = 0; }

private:
    u64 m_qwLength;
    CZideFile *m_pFile;
    s32 m_nFirstError;
    /* Where the stream stands after our last write (~0: not known); a write
     * there needs no seek, and a seek would flush the stream's buffer. */
    u64 m_qwStreamPos;
};

/* A box tree assembled in memory: sizes written at close patch the image
 * rather than moving a file back and forth, and the whole image then goes
 * out in one write. Its storage is kept from one image to the next. */
class CWriterImage : public IWriterAtom {
public:
    CWriterImage() : m_qwLength(0), m_qwCapacity(0) {}
    CWriterImage(const CWriterImage &) = delete;
    CWriterImage &operator=(const CWriterImage &) = delete;

    u64 GetLength() override { return m_qwLength; }
    void SetLength(u64 qwValue) override;
    u64 GetBaseOffset() override { return 0; }
    s32 Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount) override;
    s32 Write(const u8 *pbyData, u32 dwCount) override;
    s32 ResetLength() override
    {
        m_qwLength = 0;
        return 0;
    }
    /* Gives the storage back. */
    void Release();
    /* Writes the image at pTarget's end: its first failure, or 0. */
    s32 WriteTo(IWriterAtom *pTarget) const;

private:
    bool Reserve(u64 qwNeed);

    std::unique_ptr<u8[]> m_pbyImage;
    u64 m_qwLength;
    u64 m_qwCapacity;
};

#endif
