// The record and snapshot event tables: one place for every call that names events.
#include "api/record/recxml.h"

#include <string.h>

namespace {

// Pairs event codes with the words used in the XML, separately for recordings and snapshots, and
// publishes the pairs as CApiWords tables. The full tables hold the collective words too, while
// the offer tables hold single events only, split into a basic and an intelligent set.
// User-defined events are numbered and have no table entry; RecReadUsrDef picks them out of the
// same kind of comma-separated text. The intelligent words are macros, so the tables that need
// them expand one list and cannot drift apart.
#define REC_SMART_WORDS                                                                                        \
    {NET_RECEVENT_COVER_IMAGE, "cover_image"}, {NET_RECEVENT_TRIP_LINE, "trip_line"},                          \
        {NET_RECEVENT_DEFOCUS, "defocus"}, {NET_RECEVENT_SCENE_CHANGE, "scene_change"},                        \
        {NET_RECEVENT_REGION_INVASION, "region_invasion"}, {NET_RECEVENT_REGION_LEAVING, "region_leaving"},    \
        {NET_RECEVENT_OBJECT_TAKEN, "object_taken"}, {NET_RECEVENT_OBJECT_LEFT, "object_left"},                \
        {NET_RECEVENT_PEOPLE_GATHER, "people_gather"}, {NET_RECEVENT_AUDIO_ABNORMAL, "audio_abnormal"},        \
        {NET_RECEVENT_REGION_ENTER, "region_enter"}, {NET_RECEVENT_FACE_DETECT, "face_detect"},                \
        {NET_RECEVENT_IMP_PERSON, "imp_person"}, {NET_RECEVENT_STRANGE_PERSON, "strange_person"},              \
        {NET_RECEVENT_PERSON_DETECT, "person_detect"}, {NET_RECEVENT_ACCESS_PROTECT, "access_protect"},        \
        {NET_RECEVENT_PTZ_TRACK, "ptz_track"}, {NET_RECEVENT_HUMAN_DETECT, "human_detect"}

// Kept apart from the record list because the words differ as well as the codes: snapshots say
// "region_entering", "detect_face" and "shade" where recordings say "region_enter", "face_detect"
// and "cover_image". Like the other macro it ends without a comma, so the table using it supplies
// one when more entries follow.
#define SNAP_SMART_WORDS                                                                                       \
    {NET_SNAPEVENT_TRIP_LINE, "trip_line"}, {NET_SNAPEVENT_REGION_INVASION, "region_invasion"},                \
        {NET_SNAPEVENT_REGION_ENTERING, "region_entering"}, {NET_SNAPEVENT_REGION_LEAVING, "region_leaving"},  \
        {NET_SNAPEVENT_OBJECT_LEFT, "object_left"}, {NET_SNAPEVENT_OBJECT_TAKEN, "object_taken"},              \
        {NET_SNAPEVENT_PEOPLE_GATHER, "people_gather"}, {NET_SNAPEVENT_DETECT_FACE, "detect_face"},            \
        {NET_SNAPEVENT_SHADE, "shade"}, {NET_SNAPEVENT_DEFOCUS, "defocus"},                                    \
        {NET_SNAPEVENT_SCENE_CHANGE, "scene_change"}, {NET_SNAPEVENT_AUDIO_ABNORMAL, "audio_abnormal"},        \
        {NET_SNAPEVENT_IMP_PERSON, "imp_person"}, {NET_SNAPEVENT_STRANGE_PERSON, "strange_person"},            \
        {NET_SNAPEVENT_PERSON_DETECT, "person_detect"}, {NET_SNAPEVENT_ACCESS_PROTECT, "access_protect"},      \
        {NET_SNAPEVENT_PTZ_TRACK, "ptz_track"}, {NET_SNAPEVENT_HUMAN_DETECT, "human_detect"}

// Code 0 also has a word here, "record", so zero is a valid code in this table and not a sign of a
// failed lookup.
const TApiWord kRecEvent[] = {
    {0, "record"},
    {NET_RECEVENT_ALL, "all_event"},
    {NET_RECEVENT_PIN, "pin"},
    {NET_RECEVENT_MOTIVE, "motive"},
    {NET_RECEVENT_MANUAL, "manual"},
    {NET_RECEVENT_TIMER, "timer"},
    REC_SMART_WORDS,
    {NET_RECEVENT_ALL_SMART, "all_smart_evt"},
    {NET_RECEVENT_LOCKED, "locked"},
    {NET_RECEVENT_UNLOCKED, "unlocked"},
};

const TApiWord kSnapEvent[] = {
    {NET_SNAPEVENT_ALL, "all_event"},
    {NET_SNAPEVENT_MANUAL, "manual"},
    {NET_SNAPEVENT_TIMER, "timer"},
    {NET_SNAPEVENT_MD, "md"},
    {NET_SNAPEVENT_PIN, "pin"},
    {NET_SNAPEVENT_ALL_SMART, "all_smart_evt"},
    SNAP_SMART_WORDS,
};

// The offer tables leave out "all_event" and "all_smart_evt": those stand for groups, and a mask
// built from an offer should carry single events.
const TApiWord kRecBaseOffer[] = {{NET_RECEVENT_PIN, "pin"}, {NET_RECEVENT_MOTIVE, "motive"}};
const TApiWord kRecSmartOffer[] = {REC_SMART_WORDS};
const TApiWord kSnapBaseOffer[] = {{NET_SNAPEVENT_MANUAL, "manual"},
                                   {NET_SNAPEVENT_TIMER, "timer"},
                                   {NET_SNAPEVENT_MD, "md"},
                                   {NET_SNAPEVENT_PIN, "pin"}};
const TApiWord kSnapSmartOffer[] = {SNAP_SMART_WORDS};
const TApiWord kSnapFound[] = {{NET_SNAPEVENT_ALL, "all_event"},
                               {NET_SNAPEVENT_MANUAL, "manual"},
                               {NET_SNAPEVENT_TIMER, "timer"},
                               {NET_SNAPEVENT_MD, "md"},
                               {NET_SNAPEVENT_PIN, "pin"},
                               SNAP_SMART_WORDS};

}  // namespace

// These objects get external linkage from the extern declarations in recxml.h; a namespace-scope
// const is otherwise local to its file, and other users would fail to link.
const CApiWords kRecEventWords(kRecEvent);
const CApiWords kSnapEventWords(kSnapEvent);
const CApiWords kRecBaseOfferWords(kRecBaseOffer);
const CApiWords kRecSmartOfferWords(kRecSmartOffer);
const CApiWords kSnapBaseOfferWords(kSnapBaseOffer);
const CApiWords kSnapSmartOfferWords(kSnapSmartOffer);
const CApiWords kSnapFoundWords(kSnapFound);

// Walks the text piece by piece and only ever sets entries to 1, so the caller must clear abUsrDef
// beforehand. Event n is stored at index n - 1: "pin,usrdef_3" skips the first piece and sets
// abUsrDef[2]. A null or empty text changes nothing.
void RecReadUsrDef(const char *pszOpt, u32 *abUsrDef)
{
    const size_t nPrefix = strlen(REC_USRDEF_PREFIX);
    const char *p = pszOpt;
    while (p != nullptr && *p != '\0') {
        const char *pEnd = strchr(p, ',');
        const size_t nLen = pEnd != nullptr ? static_cast<size_t>(pEnd - p) : strlen(p);
        // The prefix may start anywhere in the piece, but at least one character must follow it.
        // The strict bound also keeps strncmp and the digit scan from running into the next piece.
        for (size_t i = 0; i + nPrefix < nLen; i++) {
            if (strncmp(p + i, REC_USRDEF_PREFIX, nPrefix) != 0) {
                continue;
            }
            const char *pDigits = p + i + nPrefix;
            long nNum = 0;
            size_t nDigits = 0;
            // at most two digits count: "usrdef_160" is no event of the sixteen
            while (i + nPrefix + nDigits < nLen && pDigits[nDigits] >= '0' && pDigits[nDigits] <= '9' && nNum <= 16) {
                nNum = nNum * 10 + (pDigits[nDigits] - '0');
                nDigits++;
            }
            // The digit loop stops once the number exceeds 16, which keeps nNum small however many
            // digits follow. "usrdef_160" reaches 160 and "usrdef_17" stops at 17, so both fail
            // here, as do "usrdef_0" and a prefix without digits.
            if (nDigits > 0 && nNum >= 1 && nNum <= NET_MAX_USRDEF_EVENT_NUM) {
                abUsrDef[nNum - 1] = 1;
            }
            // Only the first prefix in a piece counts, whether or not its number was accepted.
            break;
        }
        p = pEnd != nullptr ? pEnd + 1 : nullptr;
    }
}
