#ifndef SCENARA_APPSTYLE_H
#define SCENARA_APPSTYLE_H

class QApplication;

// Applies the compiled-in style sheet, and the palette colour named at its
// fixed place in the sheet; false when the sheet cannot be opened.
bool ApplyAppStyleSheet(QApplication &app);

// The application font, "Microsoft Yahei" at 9 points, with that family
// drawn by Noto Sans CJK SC wherever it is asked for (Linux has no Yahei):
// Latin and Chinese then come from one font.
void ApplyAppFont(QApplication &app);

// Qt's own texts (file dialogs, context menus) in Chinese like the rest of the
// client; false when Qt's translations are not installed.
bool LoadQtTranslations(QApplication &app);

#endif
