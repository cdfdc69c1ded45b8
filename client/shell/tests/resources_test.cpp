// The compiled-in resources: the icon font under the offscreen platform (with
// a sheet of its glyphs kept as an artefact), the images and the style sheet.
#include <set>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMovie>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "iconfont.h"

namespace {
struct TGlyph {
    const char *szName;
    uint nCode;
};
const TGlyph kGlyphs[] = {
#define SCENARA_GLYPH_ROW(name, code) {#name, code},
    SCENARA_ICONFONT_GLYPHS(SCENARA_GLYPH_ROW)
#undef SCENARA_GLYPH_ROW
};

class ResourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
    }
};

// A glyph drawn black on white in a square cell.
QImage DrawGlyph(uint nCode, int nCell)
{
    QImage tImage(nCell, nCell, QImage::Format_RGB32);
    tImage.fill(Qt::white);
    QPainter tPainter(&tImage);
    QFont tFont = GetIconFont();
    tFont.setPixelSize(nCell * 3 / 4);
    tPainter.setFont(tFont);
    tPainter.setPen(Qt::black);
    tPainter.drawText(tImage.rect(), Qt::AlignCenter, QString::fromUcs4(&nCode, 1));
    tPainter.end();
    return tImage;
}

int InkOf(const QImage &tImage)
{
    int nInk = 0;
    for (int y = 0; y < tImage.height(); y++) {
        for (int x = 0; x < tImage.width(); x++) {
            nInk += qGray(tImage.pixel(x, y)) < 128;
        }
    }
    return nInk;
}
}  // namespace

TEST_F(ResourcesTest, IconFontLoadsWithEveryNamedGlyph)
{
    ASSERT_TRUE(LoadIconFont());
    EXPECT_EQ(GetIconFont().family(), "scenara");
    QFontMetrics tMetrics(GetIconFont());
    std::set<QByteArray> setShapes;
    for (const TGlyph &t : kGlyphs) {
        EXPECT_TRUE(tMetrics.inFontUcs4(t.nCode)) << t.szName;
        QImage tImage = DrawGlyph(t.nCode, 48);
        EXPECT_GT(InkOf(tImage), 20) << t.szName;  // a shape, not a blank
        setShapes.insert(QByteArray(reinterpret_cast<const char *>(tImage.constBits()), tImage.sizeInBytes()));
    }
    EXPECT_EQ(setShapes.size(), std::size(kGlyphs));  // each code point has its own shape
    EXPECT_FALSE(tMetrics.inFontUcs4(0xE801));

    // The sheet: each glyph large, with its name and code point beneath.
    const int nCols = 6, nCellW = 150, nCellH = 130;
    const int nRows = (static_cast<int>(std::size(kGlyphs)) + nCols - 1) / nCols;
    QImage tSheet(nCols * nCellW, nRows * nCellH, QImage::Format_RGB32);
    tSheet.fill(QColor("#F3F4F8"));
    QPainter tPainter(&tSheet);
    for (size_t i = 0; i < std::size(kGlyphs); i++) {
        QRect tCell(static_cast<int>(i % nCols) * nCellW, static_cast<int>(i / nCols) * nCellH, nCellW, nCellH);
        QFont tFont = GetIconFont();
        tFont.setPixelSize(64);
        tPainter.setFont(tFont);
        tPainter.setPen(QColor("#232740"));
        tPainter.drawText(tCell.adjusted(0, 8, 0, -40), Qt::AlignCenter, QString::fromUcs4(&kGlyphs[i].nCode, 1));
        tPainter.setFont(QApplication::font());
        tPainter.drawText(tCell.adjusted(0, nCellH - 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                          QString("%1\n0x%2").arg(kGlyphs[i].szName, QString::number(kGlyphs[i].nCode, 16).toUpper()));
    }
    tPainter.end();
    EXPECT_TRUE(tSheet.save(ArtefactPath("iconfont-sheet.png")));
}

namespace {
// The first column (from the left) that holds ink in each row; -1 for none.
std::vector<int> LeftEdges(const QImage &tImage)
{
    std::vector<int> vec(tImage.height(), -1);
    for (int y = 0; y < tImage.height(); y++) {
        for (int x = 0; x < tImage.width() && vec[y] < 0; x++) {
            if (qGray(tImage.pixel(x, y)) < 128) {
                vec[y] = x;
            }
        }
    }
    return vec;
}
}  // namespace

// Arrows point where their names say: a left arrow's tip, at mid height, lies
// left of its ends; mirrored for the right ones, turned for up and down.
TEST_F(ResourcesTest, ArrowGlyphsPointTheirWay)
{
    ASSERT_TRUE(LoadIconFont());
    enum EWay { LEFT, RIGHT, UP, DOWN };
    const struct {
        uint nCode;
        EWay eWay;
    } atArrows[] = {
        {ICONFONT_ArrowLeft, LEFT},        {ICONFONT_ArrowRight, RIGHT},     {ICONFONT_DoubleArrowLeft, LEFT},
        {ICONFONT_DoubleArrowRight, RIGHT}, {ICONFONT_CaretLeft, LEFT},        {ICONFONT_CaretRight, RIGHT},
        {ICONFONT_ArrowUp, UP},            {ICONFONT_ArrowDown, DOWN},
    };
    for (const auto &t : atArrows) {
        QImage tImage = DrawGlyph(t.nCode, 96);
        QTransform tTurn;
        if (t.eWay == RIGHT) {
            tImage = tImage.mirrored(true, false);
        } else if (t.eWay != LEFT) {
            tImage = tImage.transformed(tTurn.rotate(t.eWay == UP ? -90 : 90));
        }
        // Now every arrow should point left.
        std::vector<int> vecLeft = LeftEdges(tImage);
        std::vector<int> vecRows;
        for (int y = 0; y < static_cast<int>(vecLeft.size()); y++) {
            if (vecLeft[y] >= 0) {
                vecRows.push_back(y);
            }
        }
        ASSERT_GT(vecRows.size(), 10u) << std::hex << t.nCode;
        const int nTop = vecLeft[vecRows[vecRows.size() / 8]];
        const int nMid = vecLeft[vecRows[vecRows.size() / 2]];
        const int nBottom = vecLeft[vecRows[vecRows.size() * 7 / 8]];
        EXPECT_LT(nMid + 8, nTop) << std::hex << t.nCode;
        EXPECT_LT(nMid + 8, nBottom) << std::hex << t.nCode;
    }
}

TEST_F(ResourcesTest, FcQueryListsExactlyTheNamedCodePoints)
{
    QTemporaryDir tDir;
    const QString strFont = tDir.filePath("scenara.ttf");
    ASSERT_TRUE(QFile::copy(":/image/image/scenara.ttf", strFont));
    QString strOut;
    ASSERT_EQ(RunCommand(QString("fc-query --format='%{family}|%{charset}' '%1'").arg(strFont), &strOut), 0);
    QString strFamily = strOut.section('|', 0, 0);
    EXPECT_EQ(strFamily, "scenara");
    std::set<uint> setListed;
    for (const QString &strRange : strOut.section('|', 1).split(' ', Qt::SkipEmptyParts)) {
        uint nFirst = strRange.section('-', 0, 0).toUInt(nullptr, 16);
        uint nLast = strRange.contains('-') ? strRange.section('-', 1, 1).toUInt(nullptr, 16) : nFirst;
        for (uint n = nFirst; n <= nLast; n++) {
            setListed.insert(n);
        }
    }
    std::set<uint> setNamed;
    for (const TGlyph &t : kGlyphs) {
        setNamed.insert(t.nCode);
    }
    EXPECT_EQ(setListed, setNamed) << qPrintable(strOut);
}

TEST_F(ResourcesTest, ImagesLoad)
{
    for (const char *sz : {":/image/image/scenara.png", ":/image/image/pv_toolbar_tip_success.png",
                           ":/image/image/pv_toolbar_tip_error.png", ":/image/image/down_arrow.png"}) {
        EXPECT_FALSE(QPixmap(sz).isNull()) << sz;
    }
    EXPECT_EQ(QPixmap(":/image/image/scenara.png").size(), QSize(64, 64));
    EXPECT_EQ(QPixmap(":/image/image/pv_toolbar_tip_success.png").size(), QSize(16, 16));
    EXPECT_EQ(QPixmap(":/image/image/down_arrow.png").size(), QSize(15, 15));
    QIcon tIcon(":/image/image/scenarapro.ico");
    EXPECT_FALSE(tIcon.isNull());
    QMovie tMovie(":/image/image/wait.gif");
    EXPECT_TRUE(tMovie.isValid());
    EXPECT_GT(tMovie.frameCount(), 1);
}

TEST_F(ResourcesTest, StyleSheetSetsThePaletteFromItsFixedPlace)
{
    QFile tFile(":/qss/qss/scenara.css");
    ASSERT_TRUE(tFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(tFile.readAll().mid(20, 7), "#D4D4D4");

    QApplication *pApp = qobject_cast<QApplication *>(QApplication::instance());
    ASSERT_NE(pApp, nullptr);
    ASSERT_TRUE(ApplyAppStyleSheet(*pApp));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#D4D4D4"));
    EXPECT_TRUE(pApp->styleSheet().startsWith("QPalette{background:#D4D4D4;}"));
    pApp->setStyleSheet(QString());
}
