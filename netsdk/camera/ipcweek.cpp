/*
 * Builds the "week" and "time" elements of a week table, and walks such a table while callbacks
 * supplied by the caller handle each element.
 */
#include "camera/ipcweek.h"

#include "camera/ipcrule.h"

TXmlNode *Build_WeekNode(TXmlDoc *ptDoc, TXmlNode *ptParent, s32 nWeek)
{
    TXmlNode *ptWeek = XmlAddNodeStr(ptDoc, ptParent, "week", "information");
    IpcAddAttrInt(ptDoc, ptWeek, "index", nWeek);
    return ptWeek;
}

TXmlNode *IpcAddTimeNode(TXmlDoc *ptDoc, TXmlNode *ptWeek, s32 nSpan)
{
    TXmlNode *ptTime = XmlAddNode(ptDoc, ptWeek, "time");
    IpcAddAttrInt(ptDoc, ptTime, "index", nSpan);
    return ptTime;
}

void IpcReadWeekTable(const TXmlNode *ptList, int nWeeks, int nTimes, const FIpcWeek &fnWeek,
                      const FIpcWeekTime &fnTime)
{
    int nDay = 0;
    // nDay is the element's position; its "index" attribute is not looked at. A null ptList leads
    // to no callback.
    for (const TXmlNode *ptWeek = ptList != nullptr ? ptList->first_node("week") : nullptr;
         ptWeek != nullptr && nDay < nWeeks; ptWeek = ptWeek->next_sibling("week"), nDay++) {
        // Runs before the callbacks of this week's spans, so it can prepare the day.
        fnWeek(nDay, ptWeek);
        int nSpan = 0;
        for (const TXmlNode *ptTime = ptWeek->first_node("time"); ptTime != nullptr && nSpan < nTimes;
             ptTime = ptTime->next_sibling("time"), nSpan++) {
            fnTime(nDay, nSpan, ptTime);
        }
    }
}
