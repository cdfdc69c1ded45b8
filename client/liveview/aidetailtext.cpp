/*
 * Turns coded values, dates, times and fixed-size fields of AI records into display text.
 * Functions for coded values each hold a static table and hand it through LookUpAi to one linear
 * search, which translates the hit in the caller's context. The alias and time functions take
 * their raw bytes through AiFieldText, so the bounded reading of a field is done in one place.
 */
#include "aidetailtext.h"

#include <string.h>

#include <QCoreApplication>

#include "commonfunc.h"
#include "datamgr.h"
#include "netsdkchn.h"

namespace {

struct TAiValueText {
    int nValue;
    const char *szText;
};

// Codes are compared for equality, not as bit masks: 3 in the plate colour table matches neither
// row 1 nor row 2 and gets the fallback. An empty szOther gives an empty string without asking the
// translator.
QString LookUpAiText(const char *szContext, const TAiValueText *ptTable, int nCount, int nValue,
                     const char *szOther)
{
    for (int i = 0; i < nCount; i++) {
        if (ptTable[i].nValue == nValue) {
            return QCoreApplication::translate(szContext, ptTable[i].szText);
        }
    }
    return szOther[0] != '\0' ? QCoreApplication::translate(szContext, szOther) : QString();
}

// N is deduced from the array, so a new table row needs no count to be kept in step.
template <int N>
QString LookUpAi(const char *szContext, const TAiValueText (&atTable)[N], int nValue, const char *szOther = "")
{
    return LookUpAiText(szContext, atTable, N, nValue, szOther);
}

}  // namespace

QString AiLogAlarmTypeText(const char *szContext, int eType)
{
    static const TAiValueText s_at[] = {{1, "重点人员"}, {2, "陌生人员"}};
    return LookUpAi(szContext, s_at, eType);
}

QString AiSexText(const char *szContext, int eSex)
{
    static const TAiValueText s_at[] = {{1, "男"}, {2, "女"}};
    return LookUpAi(szContext, s_at, eSex, "未知");
}

QString AiIdTypeText(const char *szContext, int eIdType)
{
    static const TAiValueText s_at[] = {{1, "身份证"}, {2, "军官证"}, {4, "护照"}, {8, "其它"}};
    return LookUpAi(szContext, s_at, eIdType, "未知");
}

QString AiPlateColorText(const char *szContext, int eColor)
{
    static const TAiValueText s_at[] = {{1, "黑色"}, {2, "白色"}, {4, "蓝色"}, {8, "黄色"}, {16, "绿色"}, {32, "其他"}};
    return LookUpAi(szContext, s_at, eColor);
}

QString AiVehicleTypeText(const char *szContext, int eType)
{
    static const TAiValueText s_at[] = {{1, "微型车"}, {2, "小型车"}, {4, "中型车"}, {8, "大型车"}, {16, "其他"}};
    return LookUpAi(szContext, s_at, eType);
}

QString AiVehicleColorText(const char *szContext, int eColor)
{
    static const TAiValueText s_at[] = {{1, "白色"},  {2, "灰色"},   {4, "黄色"},   {8, "粉色"},
                                        {16, "红色"}, {32, "紫色"},  {64, "绿色"},  {128, "蓝色"},
                                        {256, "棕色"}, {512, "黑色"}, {1024, "其他"}};
    return LookUpAi(szContext, s_at, eColor);
}

QString AiBirthDateText(int nYear, int nMonth, int nDay)
{
    // Only a date with no usable part is dropped; year 0 with month 5 and day 0 still prints as
    // "0000-05-00".
    if (nYear <= 0 && nMonth == 0 && nDay == 0) {
        return QString();
    }
    return QString::asprintf("%04d-%02d-%02d", nYear, nMonth, nDay);
}

QString AiChnAlias(int nChnId)
{
    TNetNvrChnInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    if (!CDataMgr::GetInstance()->GetChnInfo(nChnId, &tInfo)) {
        return QString();
    }
    return AiFieldText(tInfo.szChnAlias, sizeof(tInfo.szChnAlias));
}

QString AiChnText(int nChnId)
{
    const QString strAlias = AiChnAlias(nChnId);
    // The alias goes in with the last arg call, so a "%1" inside an alias is kept as text and not
    // replaced.
    return strAlias.isEmpty() ? QString("D%1").arg(nChnId) : QString("D%1-%2").arg(nChnId).arg(strAlias);
}

QString AiTimeText(const char *szIsoTime, int nSize)
{
    const QByteArray byteTime = AiFieldText(szIsoTime, nSize).toUtf8();
    // One byte more than the input and zero-filled, so the result stays terminated while
    // TrimIsoTime writes no more than it read; fromUtf8 then stops at the first zero.
    QByteArray byteOut(byteTime.size() + 1, '\0');
    TrimIsoTime(byteTime.constData(), byteOut.data());
    return QString::fromUtf8(byteOut.constData());
}

QString AiFieldText(const char *szField, int nSize)
{
    // A field filled to its last byte has no terminator; strnlen then stops at nSize.
    return QString::fromUtf8(szField, static_cast<int>(strnlen(szField, static_cast<size_t>(nSize))));
}
