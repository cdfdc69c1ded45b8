#include "appstyle.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

namespace {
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
    int nNul = byteSheet.indexOf('\0');
    if (nNul >= 0) {
        byteSheet.truncate(nNul);
    }
    QString strSheet = QString::fromUtf8(byteSheet);
    app.setPalette(QPalette(QColor(strSheet.mid(kPaletteColourPos, kPaletteColourLen))));
    app.setStyleSheet(strSheet);
    return true;
}
