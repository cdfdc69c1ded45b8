/* The fixed fields of a box, gathered big-endian and written in one piece. */
#ifndef MEDIAFILE_MP4BOXBYTES_H
#define MEDIAFILE_MP4BOXBYTES_H

#include <string.h>

#include <vector>

#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/writeratom.h"

class CBoxBytes {
public:
    CBoxBytes &U8(u8 by)
    {
        m_aby.push_back(by);
        return *this;
    }
    CBoxBytes &U16(u16 w) { return U8((u8)(w >> 8)).U8((u8)w); }
    CBoxBytes &U24(u32 dw) { return U8((u8)(dw >> 16)).U16((u16)dw); }
    CBoxBytes &U32(u32 dw) { return U16((u16)(dw >> 16)).U16((u16)dw); }
    CBoxBytes &U64(u64 qw) { return U32((u32)(qw >> 32)).U32((u32)qw); }
    CBoxBytes &Zeros(size_t n)
    {
        m_aby.insert(m_aby.end(), n, 0);
        return *this;
    }
    /* The bytes of szText and, with bZero, its terminating zero. */
    CBoxBytes &Text(const char *szText, bool bZero)
    {
        m_aby.insert(m_aby.end(), szText, szText + strlen(szText) + (bZero ? 1 : 0));
        return *this;
    }
    /* The unity transformation of movie and track headers. */
    CBoxBytes &Matrix()
    {
        return U32(0x00010000).U32(0).U32(0).U32(0).U32(0x00010000).U32(0).U32(0).U32(0).U32(0x40000000);
    }
    /* Appends the bytes to pBox. */
    s32 WriteTo(IWriterAtom *pBox) const { return pBox->Write(m_aby.data(), (u32)m_aby.size()); }
    /* A complete child box of pParent holding the bytes. */
    s32 WriteBox(IWriterAtom *pParent, const char (&szType)[5]) const
    {
        CRefPtr<CWriterAtom> pBox = CreateAtom(pParent, Mp4Type(szType));
        if (!pBox) {
            return MF_ERR_NO_MEMORY;
        }
        s32 nRet = WriteTo(pBox.Get());
        s32 nClose = pBox->Close();
        return nRet ? nRet : nClose;
    }
    size_t Size() const { return m_aby.size(); }

private:
    std::vector<u8> m_aby;
};

#endif
