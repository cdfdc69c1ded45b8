#ifndef SCENARA_APPSTYLE_H
#define SCENARA_APPSTYLE_H

class QApplication;

// Applies the compiled-in style sheet, and the palette colour named at its
// fixed place in the sheet; false when the sheet cannot be opened.
bool ApplyAppStyleSheet(QApplication &app);

#endif
