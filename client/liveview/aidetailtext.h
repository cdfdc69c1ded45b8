/*
 * The texts the AI detail dialogs show for a record's coded values, and the
 * channel's name as the data manager knows it.
 */
#ifndef SCENARA_AIDETAILTEXT_H
#define SCENARA_AIDETAILTEXT_H

#include <QString>

// Each translates in the context of the dialog class that shows it.
QString AiLogAlarmTypeText(const char *szContext, int eType);
QString AiSexText(const char *szContext, int eSex);
QString AiIdTypeText(const char *szContext, int eIdType);
QString AiPlateColorText(const char *szContext, int eColor);
QString AiVehicleTypeText(const char *szContext, int eType);
QString AiVehicleColorText(const char *szContext, int eColor);
// "%04d-%02d-%02d", or empty for a date of all zeros and negative years.
QString AiBirthDateText(int nYear, int nMonth, int nDay);
// The channel's alias, empty for a channel the data manager does not know.
QString AiChnAlias(int nChnId);
// "D<id>-<alias>", or "D<id>" without an alias.
QString AiChnText(int nChnId);
// The ISO time as "yyyy-mm-dd hh:mm:ss".
QString AiTimeText(const char *szIsoTime, int nSize);
// A NUL-terminated text of a fixed-size field.
QString AiFieldText(const char *szField, int nSize);

#endif
