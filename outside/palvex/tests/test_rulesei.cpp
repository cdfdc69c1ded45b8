// The rules a stream carries, in the demo recorder's byte form, turned into
// the rule record: every field in its place, the record's limits kept, and
// nothing read from a payload that is short or not ours.
#include <string.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "rulesei.h"

using namespace palvex;

namespace {

const uint8_t kUuid[16] = {0x24, 0xd4, 0x1f, 0xc9, 0x20, 0xa8, 0x4e, 0x35,
                           0xa8, 0x88, 0x68, 0x4c, 0x1c, 0x96, 0x5b, 0x9e};

// Builds a payload the way the demo recorder writes it.
class CRules {
public:
    CRules() : m_v(kUuid, kUuid + 16) { m_v.push_back(1); }
    CRules &Count(int n)
    {
        m_v.push_back(static_cast<uint8_t>(n));
        return *this;
    }
    CRules &Rule(int nW, int nH, int nShapes)
    {
        U16(nW);
        U16(nH);
        m_v.push_back(static_cast<uint8_t>(nShapes));
        return *this;
    }
    CRules &Figure(int nType, int x1, int y1, int x2, int y2, bool bFill)
    {
        Shape(nType, {});
        const size_t nLen = m_v.size();
        U16(x1), U16(y1), U16(x2), U16(y2);
        Bytes({255, 0, 0, 3, static_cast<uint8_t>(bFill ? 1 : 0), 0, 64, 0});
        m_v[nLen - 1] = static_cast<uint8_t>(m_v.size() - nLen);
        return *this;
    }
    CRules &Text(int x, int y, const char *psz)
    {
        Shape(5, {});
        const size_t nLen = m_v.size();
        U16(x), U16(y), U16(12), U16(5);
        Bytes({255, 255, 0});
        m_v.insert(m_v.end(), psz, psz + strlen(psz));
        m_v[nLen - 1] = static_cast<uint8_t>(m_v.size() - nLen);
        return *this;
    }
    CRules &Polygon(int nPoints)
    {
        Shape(7, {});
        const size_t nLen = m_v.size();
        m_v.push_back(static_cast<uint8_t>(nPoints));
        for (int i = 0; i < nPoints; ++i) {
            U16(i * 10), U16(i * 10 + 1);
        }
        Bytes({0, 255, 0, 2, 1, 0, 0, 200});
        m_v[nLen - 1] = static_cast<uint8_t>(m_v.size() - nLen);
        return *this;
    }
    CRules &Unknown(int nType, int nLen)
    {
        Shape(nType, std::vector<uint8_t>(static_cast<size_t>(nLen), 0xAB));
        return *this;
    }
    std::vector<uint8_t> &Bytes() { return m_v; }

private:
    void U16(int n)
    {
        m_v.push_back(static_cast<uint8_t>(n >> 8));
        m_v.push_back(static_cast<uint8_t>(n));
    }
    void Bytes(std::initializer_list<uint8_t> l) { m_v.insert(m_v.end(), l); }
    void Shape(int nType, const std::vector<uint8_t> &vBody)
    {
        m_v.push_back(static_cast<uint8_t>(nType));
        m_v.push_back(static_cast<uint8_t>(vBody.size()));
        m_v.insert(m_v.end(), vBody.begin(), vBody.end());
    }
    std::vector<uint8_t> m_v;
};

std::unique_ptr<TDecIntellRuleInfo> Parsed(const std::vector<uint8_t> &v, bool *pbOk)
{
    std::unique_ptr<TDecIntellRuleInfo> p(new TDecIntellRuleInfo);
    memset(p.get(), 0x5A, sizeof(*p));
    p->dwHandle = 77;
    *pbOk = ParseRuleSei(v.data(), v.size(), p.get());
    return p;
}

TEST(PalvexRules, EveryShapeLandsInItsFields)
{
    CRules r;
    r.Count(2).Rule(704, 576, 4).Figure(1, 10, 20, 300, 200, false).Polygon(3).Text(10, 11, "Gate");
    r.Figure(2, 1, 2, 3, 4, true);
    r.Rule(1920, 1080, 1).Figure(4, 5, 6, 7, 8, false);
    bool bOk = false;
    auto p = Parsed(r.Bytes(), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(77u, p->dwHandle);
    EXPECT_EQ(2, p->nRuleNum);
    const TDecIntellRuleItem &a = p->atRule[0];
    EXPECT_EQ(704, a.nWidth);
    EXPECT_EQ(576, a.nHeight);
    ASSERT_EQ(4u, a.dwShapeNum);
    const TDecIntellFigure &rect = a.atShape[0].tFigure;
    EXPECT_EQ(1, a.atShape[0].nType);
    EXPECT_EQ((std::vector<int>{10, 20, 300, 200, 255, 0, 0, 3, 1, 0, 64, 0}),
              (std::vector<int>{rect.wX1, rect.wY1, rect.wX2, rect.wY2, rect.byLineR, rect.byLineG, rect.byLineB,
                                static_cast<int>(rect.dwLineWidth), rect.bNoFill, rect.byFillR, rect.byFillG,
                                rect.byFillB}));
    const TDecIntellPolygon &poly = a.atShape[1].tPolygon;
    EXPECT_EQ(7, a.atShape[1].nType);
    ASSERT_EQ(3, poly.wPointNum);
    EXPECT_EQ(20, poly.atPoint[2].wX);
    EXPECT_EQ(21, poly.atPoint[2].wY);
    EXPECT_EQ((std::vector<int>{0, 255, 0, 2, 0, 0, 0, 200}),
              (std::vector<int>{poly.byLineR, poly.byLineG, poly.byLineB, static_cast<int>(poly.dwLineWidth),
                                poly.bNoFill, poly.byFillR, poly.byFillG, poly.byFillB}));
    const TDecIntellText &text = a.atShape[2].tText;
    EXPECT_EQ(5, a.atShape[2].nType);
    EXPECT_STREQ("Gate", text.szText);
    EXPECT_EQ((std::vector<int>{10, 11, 12, 5, 255, 255, 0}),
              (std::vector<int>{text.wX, text.wY, text.wPointSize, text.nWeight, text.byR, text.byG, text.byB}));
    EXPECT_EQ(2, a.atShape[3].nType);
    EXPECT_EQ(0, a.atShape[3].tFigure.bNoFill);
    EXPECT_EQ(4, p->atRule[1].atShape[0].nType);
    EXPECT_EQ(8, p->atRule[1].atShape[0].tFigure.wY2);
    // everything else is zero, not what the record held before
    EXPECT_EQ(0, p->atRule[2].nWidth);
    EXPECT_EQ(0u, a.atShape[4].nType);
}

TEST(PalvexRules, CountsAreCutToTheRecordAndUnknownShapesSkipped)
{
    CRules r;
    r.Count(17);
    r.Rule(100, 100, 10).Unknown(3, 5);
    for (int i = 0; i < 9; ++i) {
        r.Figure(1, i, i, i + 1, i + 1, false);
    }
    r.Rule(100, 100, 1).Polygon(20);
    for (int i = 2; i < 17; ++i) {
        r.Rule(i, i, 1).Text(i, i, std::string(80, 'x').c_str());
    }
    bool bOk = false;
    auto p = Parsed(r.Bytes(), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(16, p->nRuleNum);
    ASSERT_EQ(8u, p->atRule[0].dwShapeNum);  // the unknown one skipped, the ninth figure cut
    EXPECT_EQ(0, p->atRule[0].atShape[0].tFigure.wX1);
    EXPECT_EQ(7, p->atRule[0].atShape[7].tFigure.wX1);
    EXPECT_EQ(16, p->atRule[1].atShape[0].tPolygon.wPointNum);
    EXPECT_EQ(150, p->atRule[1].atShape[0].tPolygon.atPoint[15].wX);
    EXPECT_EQ(200, p->atRule[1].atShape[0].tPolygon.byFillB);  // read after all 20 points
    EXPECT_EQ(71u, strlen(p->atRule[15].atShape[0].tText.szText));
    EXPECT_EQ(15, p->atRule[15].nWidth);
}

TEST(PalvexRules, PayloadsNotOursOrShortAreRefused)
{
    CRules good;
    good.Count(1).Rule(10, 10, 2).Figure(1, 1, 1, 2, 2, false).Polygon(4);
    const std::vector<uint8_t> &v = good.Bytes();
    bool bOk = true;
    for (size_t n = 0; n < v.size(); ++n) {
        Parsed(std::vector<uint8_t>(v.begin(), v.begin() + static_cast<long>(n)), &bOk);
        EXPECT_FALSE(bOk) << "cut at " << n;
    }
    Parsed(v, &bOk);
    EXPECT_TRUE(bOk);

    std::vector<uint8_t> vOther = v;
    vOther[3] ^= 1;
    Parsed(vOther, &bOk);
    EXPECT_FALSE(bOk);
    std::vector<uint8_t> vFormat = v;
    vFormat[16] = 2;
    Parsed(vFormat, &bOk);
    EXPECT_FALSE(bOk);
    TDecIntellRuleInfo tInfo;
    EXPECT_FALSE(ParseRuleSei(nullptr, 40, &tInfo));
}

}  // namespace
