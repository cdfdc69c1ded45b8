// Time-zone texts of the recorder and the camera.
#include "core/xml/nettimezone.h"

#include <string.h>

namespace {

// The position in this list is the index itself, so an entry added or moved in the middle changes
// the meaning of each later index. "+05:45" has to stay at 23, the one slot the basic set hides.
const char *const kTimeZones[NET_TIMEZONE_COUNT] = {
    "-12:00", "-11:00", "-10:00", "-09:00", "-08:00", "-07:00", "-06:00", "-05:00", "-04:30",
    "-04:00", "-03:30", "-03:00", "-02:00", "-01:00", "+00:00", "+01:00", "+02:00", "+03:00",
    "+03:30", "+04:00", "+04:30", "+05:00", "+05:30", "+05:45", "+06:00", "+06:30", "+07:00",
    "+08:00", "+09:00", "+09:30", "+10:00", "+11:00", "+12:00", "+13:00",
};

}  // namespace

const char *NetTimeZoneText(u32 dwIndex, bool bWith0545)
{
    if (dwIndex >= NET_TIMEZONE_COUNT || (dwIndex == NET_TIMEZONE_INDEX_0545 && !bWith0545)) {
        return nullptr;
    }
    return kTimeZones[dwIndex];
}

bool NetTimeZoneIndex(const char *pszText, bool bWith0545, u32 *pdwIndex)
{
    if (pszText == nullptr || pdwIndex == nullptr) {
        return false;
    }
    for (u32 i = 0; i < NET_TIMEZONE_COUNT; i++) {
        // Asking through the other function skips index 23 in the basic set, so "+05:45" gives
        // false there, while "+06:00" is 24 in both sets.
        if (NetTimeZoneText(i, bWith0545) != nullptr && strcmp(kTimeZones[i], pszText) == 0) {
            *pdwIndex = i;
            return true;
        }
    }
    return false;
}
