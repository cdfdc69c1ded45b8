/*
 * Sets the look and language of the whole application: style sheet, palette, font and Qt's own
 * translations. The three functions share no state and each acts on the QApplication it is given,
 * which must already exist. Two of them report failure through their result, and the application
 * can run on without what they would have set.
 */
#include "appstyle.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPalette>

namespace {
const char kAppFamily[] = "Microsoft Yahei";
const char kSubstitute[] = "Noto Sans CJK SC";
// The sheet opens with "QPalette{background:#D4D4D4;}": the colour stands here.
const int kPaletteColourPos = 20;
const int kPaletteColourLen = 7;
}  // namespace

bool ApplyAppStyleSheet(QApplication &app)
{
    QFile tFile(":/qss/qss/scenara.css");
    if (!tFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray byteSheet = tFile.readAll();
    // Only the text before the first zero byte is used as the sheet.
    int nNul = byteSheet.indexOf('\0');
    if (nNul >= 0) {
        byteSheet.truncate(nNul);
    }
    QString strSheet = QString::fromUtf8(byteSheet);
    // The colour is cut out by position, characters 20 to 26, so the sheet's opening must keep its
    // exact spelling and spacing.
    app.setPalette(QPalette(QColor(strSheet.mid(kPaletteColourPos, kPaletteColourLen))));
    app.setStyleSheet(strSheet);
    return true;
}

void ApplyAppFont(QApplication &app)
{
    QFont::insertSubstitution(kAppFamily, kSubstitute);
    app.setFont(QFont(kAppFamily, 9));
}

bool LoadQtTranslations(QApplication &app)
{
    // Owned by the application, which only holds a pointer to it.
    auto *pTranslator = new QTranslator(&app);
    // Looks for qtbase_zh_CN first and then for shorter names such as qtbase_zh.
    if (!pTranslator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete pTranslator;
        return false;
    }
    return app.installTranslator(pTranslator);
}
