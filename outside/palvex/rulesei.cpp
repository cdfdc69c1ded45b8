/*
 * Finds analysis rules in a picture's unregistered SEI side data and decodes them into a rule
 * record. FrameRules offers such entries to ParseRuleSei, which checks the UUID and a leading byte
 * of 1, then walks the rules and their shapes. Each shape body is cut out by its own length and
 * read by ReadShape through a separate CReader, so an odd body cannot shift what follows it.
 */
#include "rulesei.h"

#include <string.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace palvex {

namespace {

const uint8_t kRuleUuid[16] = {0x24, 0xd4, 0x1f, 0xc9, 0x20, 0xa8, 0x4e, 0x35,
                               0xa8, 0x88, 0x68, 0x4c, 0x1c, 0x96, 0x5b, 0x9e};
const int kMaxRules = 16;
const int kMaxShapes = 8;
const int kMaxPoints = 16;

// A bounded big-endian reader: every read past the end fails the parse.
class CReader {
public:
    CReader(const uint8_t *p, size_t n) : m_p(p), m_nLeft(n), m_bOk(true) {}
    uint8_t U8()
    {
        if (m_nLeft < 1) {
            // The failure sticks while reads go on returning 0, so a caller can read several
            // fields and ask Ok once at the end.
            m_bOk = false;
            return 0;
        }
        --m_nLeft;
        return *m_p++;
    }
    uint16_t U16()
    {
        // The high byte is read in a statement of its own, because C++ does not fix the order in
        // which the two sides of | are evaluated.
        const uint16_t wHi = U8();
        return static_cast<uint16_t>(wHi << 8 | U8());
    }
    const uint8_t *Take(size_t n)
    {
        if (m_nLeft < n) {
            m_bOk = false;
            return nullptr;
        }
        const uint8_t *p = m_p;
        m_p += n;
        m_nLeft -= n;
        return p;
    }
    bool Ok() const { return m_bOk; }

private:
    const uint8_t *m_p;
    size_t m_nLeft;
    bool m_bOk;
};

void ReadColour(CReader *pIn, uint8_t *pbyR, uint8_t *pbyG, uint8_t *pbyB)
{
    *pbyR = pIn->U8();
    *pbyG = pIn->U8();
    *pbyB = pIn->U8();
}

// One shape body; false for a type the record has no form for.
bool ReadShape(int nType, CReader *pIn, size_t nLen, TDecIntellShape *pShape)
{
    memset(pShape, 0, sizeof(*pShape));
    pShape->nType = nType;
    switch (nType) {
    case 1:
    case 2:
    case 4: {
        TDecIntellFigure &t = pShape->tFigure;
        t.wX1 = pIn->U16();
        t.wY1 = pIn->U16();
        t.wX2 = pIn->U16();
        t.wY2 = pIn->U16();
        ReadColour(pIn, &t.byLineR, &t.byLineG, &t.byLineB);
        t.dwLineWidth = pIn->U8();
        t.bNoFill = pIn->U8() == 0;
        ReadColour(pIn, &t.byFillR, &t.byFillG, &t.byFillB);
        // Four coordinates (8 bytes), line colour (3), width (1), fill flag (1) and fill colour
        // (3) make 16.
        return nLen == 16;
    }
    case 5: {
        TDecIntellText &t = pShape->tText;
        if (nLen < 11) {
            return false;
        }
        t.wX = pIn->U16();
        t.wY = pIn->U16();
        t.wPointSize = pIn->U16();
        t.nWeight = pIn->U16();
        ReadColour(pIn, &t.byR, &t.byG, &t.byB);
        const size_t nText = nLen - 11;
        const uint8_t *p = pIn->Take(nText);
        if (p != nullptr) {
            // At most one byte less than the array is copied, so the zeros set by memset above end
            // the text.
            memcpy(t.szText, p, nText < sizeof(t.szText) ? nText : sizeof(t.szText) - 1);
        }
        return true;
    }
    case 7: {
        TDecIntellPolygon &t = pShape->tPolygon;
        const int nPoints = pIn->U8();
        // The count byte, 4 bytes a point and 8 for line and fill: 3 points need 1 + 12 + 8 = 21
        // bytes.
        if (nLen != 1 + 4u * nPoints + 8) {
            return false;
        }
        for (int i = 0; i < nPoints; ++i) {
            const uint16_t wX = pIn->U16();
            const uint16_t wY = pIn->U16();
            // Points beyond the limit are still read, or the colours after them would be taken
            // from the wrong bytes.
            if (i < kMaxPoints) {
                t.atPoint[i].wX = wX;
                t.atPoint[i].wY = wY;
            }
        }
        t.wPointNum = static_cast<uint16_t>(nPoints < kMaxPoints ? nPoints : kMaxPoints);
        ReadColour(pIn, &t.byLineR, &t.byLineG, &t.byLineB);
        t.dwLineWidth = pIn->U8();
        t.bNoFill = pIn->U8() == 0;
        ReadColour(pIn, &t.byFillR, &t.byFillG, &t.byFillB);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

bool ParseRuleSei(const uint8_t *pData, size_t nSize, TDecIntellRuleInfo *pInfo)
{
    if (pData == nullptr || nSize < sizeof(kRuleUuid) || memcmp(pData, kRuleUuid, sizeof(kRuleUuid)) != 0) {
        return false;
    }
    CReader in(pData + sizeof(kRuleUuid), nSize - sizeof(kRuleUuid));
    if (in.U8() != 1) {
        return false;
    }
    const int nRules = in.U8();
    // The handle belongs to the caller and has to outlive the memset.
    const uint32_t dwHandle = pInfo->dwHandle;
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->dwHandle = dwHandle;
    for (int r = 0; r < nRules && in.Ok(); ++r) {
        // Takes the rules past kMaxRules, so that they are read and checked like the others but
        // not kept.
        TDecIntellRuleItem tDummy;
        TDecIntellRuleItem &tRule = r < kMaxRules ? pInfo->atRule[r] : tDummy;
        tRule.nWidth = in.U16();
        tRule.nHeight = in.U16();
        const int nShapes = in.U8();
        int nKept = 0;
        for (int s = 0; s < nShapes && in.Ok(); ++s) {
            const int nType = in.U8();
            const size_t nLen = in.U8();
            const uint8_t *pBody = in.Take(nLen);
            if (pBody == nullptr) {
                // The failed Take has also marked the reader, so the outer loop stops and the
                // payload is rejected below.
                break;
            }
            TDecIntellShape tShape;
            CReader body(pBody, nLen);
            // A type this record cannot hold is skipped, as the form allows.
            if (ReadShape(nType, &body, nLen, &tShape) && body.Ok() && nKept < kMaxShapes) {
                tRule.atShape[nKept++] = tShape;
            }
        }
        // Counts the shapes kept, not those announced: 3 shapes with one of an unknown type give
        // 2.
        tRule.dwShapeNum = static_cast<uint32_t>(nKept);
    }
    if (!in.Ok()) {
        memset(pInfo->atRule, 0, sizeof(pInfo->atRule));
        return false;
    }
    pInfo->nRuleNum = nRules < kMaxRules ? nRules : kMaxRules;
    return true;
}

bool FrameRules(const AVFrame *pFrame, TDecIntellRuleInfo *pInfo)
{
    for (int i = 0; i < pFrame->nb_side_data; ++i) {
        const AVFrameSideData *pSide = pFrame->side_data[i];
        // A payload with another UUID leaves *pInfo untouched and the search goes on; the first
        // one that parses wins.
        if (pSide->type == AV_FRAME_DATA_SEI_UNREGISTERED && ParseRuleSei(pSide->data, pSide->size, pInfo)) {
            return true;
        }
    }
    return false;
}

}  // namespace palvex
