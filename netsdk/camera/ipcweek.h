/*
 * Week tables of the camera's documents (guard times, PTZ time tasks): seven
 * "week" elements, each holding its "time" spans.
 */
#ifndef NETSDK_CAMERA_IPCWEEK_H
#define NETSDK_CAMERA_IPCWEEK_H

#include <functional>

#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

#define IPC_WEEK_DAYS 7

/*
 * Appends "week" with the attribute "index" and the value "information",
 * which is printed only while the week holds no "time".
 */
TXmlNode *Build_WeekNode(TXmlDoc *ptDoc, TXmlNode *ptParent, s32 nWeek);
/* Appends "time" with the attribute "index" to the week. */
TXmlNode *IpcAddTimeNode(TXmlDoc *ptDoc, TXmlNode *ptWeek, s32 nSpan);

/*
 * Walks a week table: the first "week" under ptList and the "week" elements
 * after it, at most nWeeks, and in each its first "time" and the "time"
 * elements after it, at most nTimes. Days and spans count from 0; a table
 * that ends early ends the walk there.
 */
typedef std::function<void(int nDay, const TXmlNode *ptWeek)> FIpcWeek;
typedef std::function<void(int nDay, int nSpan, const TXmlNode *ptTime)> FIpcWeekTime;
void IpcReadWeekTable(const TXmlNode *ptList, int nWeeks, int nTimes, const FIpcWeek &fnWeek,
                      const FIpcWeekTime &fnTime);

#endif
