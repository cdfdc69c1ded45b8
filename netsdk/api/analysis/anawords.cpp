// Word tables of the shared analysis kinds.
#include "api/analysis/anawords.h"

#include "netsdkanalysis.h"

namespace {

// Pairs the words used in messages with the codes of the public enumerations, one table for each
// kind. The arrays are private to this file; other code reaches them through the CApiWords
// constants at the end, which turn a word into its code or a text into a mask of codes. Several
// words occur in more than one table with different codes, so the caller has to pick the table
// that fits the field. The spelling is part of the protocol and is matched as it stands here.
const TApiWord kDetectAlg[] = {{ALGTYPE_FACE, "face"}, {ALGTYPE_CAR, "car"}, {ALGTYPE_PERSON, "person"}};
// The order of rows differs from the slots in AnaReadUploadState, where "ftp" comes before "pad";
// that reader goes by name, so neither order depends on the other.
const TApiWord kUploadType[] = {{UPLOADTYPE_PUBSEC1, "pubsec1"},
                                {UPLOADTYPE_PUBSEC2, "pubsec2"},
                                {UPLOADTYPE_PAD, "pad"},
                                {UPLOADTYPE_FTP, "ftp"}};
// Some words lie inside others. AnaGetBits, which finds words anywhere, would take
// "small_background" as small, background and small_background together, while a lookup of the
// whole word or comma piece gives the last one alone.
const TApiWord kUploadPic[] = {{UPLOADPIC_ALL, "all"},
                               {UPLOADPIC_SMALL, "small"},
                               {UPLOADPIC_BODY, "body"},
                               {UPLOADPIC_BACKGROUND, "background"},
                               {UPLOADPIC_SMALL_BACKGROUND, "small_background"},
                               {UPLOADPIC_SMALL_THUMBNAIL, "small_thumbnail"},
                               {UPLOADPIC_SMALL_GPS, "small_gps"}};
const TApiWord kPicFormat[] = {{PICFORMAT_BMP, "bmp"},
                               {PICFORMAT_JPEG, "jpeg"},
                               {PICFORMAT_PNG, "png"},
                               {PICFORMAT_YUV420, "yuv420"},
                               {PICFORMAT_GIF, "gif"}};
// AnaReadUploadState looks the states of its four slots up here and stores 0 for a word that is
// missing from the table.
const TApiWord kUploadState[] = {{UPLOADSTATE_NOUPLOAD, "noupload"},
                                 {UPLOADSTATE_UPLOADING, "uploading"},
                                 {UPLOADSTATE_UPLOADED, "uploaded"},
                                 {UPLOADSTATE_UPLOADFAIL, "uploadfail"}};
// "male" is contained in "female", so a search anywhere in the text would set both bits for
// "female"; whole-word lookup keeps them apart.
const TApiWord kSex[] = {{SEXTYPE_MALE, "male"}, {SEXTYPE_FEMALE, "female"}, {SEXTYPE_UNLIMITED, "unlimited"}};
// "unlimited" stands here for IDTYPE_UNLIMITED, while the table above gives SEXTYPE_UNLIMITED for
// the same word.
const TApiWord kId[] = {{IDTYPE_ID, "id"},
                        {IDTYPE_OFFICER, "officer"},
                        {IDTYPE_PASSPORT, "passport"},
                        {IDTYPE_OTHER, "other"},
                        {IDTYPE_UNLIMITED, "unlimited"}};
const TApiWord kVehicleType[] = {{VEHICLETYPE_MINI, "mini"},   {VEHICLETYPE_SMALL, "small"},
                                 {VEHICLETYPE_MIDE, "mide"},   {VEHICLETYPE_LARGE, "large"},
                                 {VEHICLETYPE_OTHER, "other"}, {VEHICLETYPE_ALL, "all"}};
// "yellow_green" also contains "yellow" and "green", so it needs whole-word lookup to stay one
// colour. The code of "all" is 65535, the low 16 bits all set.
const TApiWord kPlateColor[] = {{PLATECOLOR_BLACK, "black"}, {PLATECOLOR_WHITE, "white"},
                                {PLATECOLOR_BLUE, "blue"},   {PLATECOLOR_YELLOW, "yellow"},
                                {PLATECOLOR_GREEN, "green"}, {PLATECOLOR_OTHER, "other"},
                                {PLATECOLOR_YELLOW_GREEN, "yellow_green"}, {PLATECOLOR_ALL, "all"}};
// Shares colour words with the plates but has its own codes, and it has no "yellow_green": that
// word finds no code here.
const TApiWord kVehicleColor[] = {{VEHICLECOLOR_WHITE, "white"},   {VEHICLECOLOR_GRAY, "gray"},
                                  {VEHICLECOLOR_YELLOW, "yellow"}, {VEHICLECOLOR_PINK, "pink"},
                                  {VEHICLECOLOR_RED, "red"},       {VEHICLECOLOR_PURPLE, "purple"},
                                  {VEHICLECOLOR_GREEN, "green"},   {VEHICLECOLOR_BLUE, "blue"},
                                  {VEHICLECOLOR_BROWN, "brown"},   {VEHICLECOLOR_BLACK, "black"},
                                  {VEHICLECOLOR_OTHER, "other"},   {VEHICLECOLOR_ALL, "all"}};
// The prefix belongs to the word: "ill_park" is found, "park" alone is not.
const TApiWord kIllegalPark[] = {{ILLPARKEVT_NONE, "none"},
                                 {ILLPARKEVT_PARK, "ill_park"},
                                 {ILLPARKEVT_TRAFFIC, "ill_traffic"},
                                 {ILLPARKEVT_COMBINATION, "ill_combination"},
                                 {ILLPARKEVT_ALL, "all"}};
const TApiWord kCtrlLibType[] = {{CTRLLIBTYPE_FACE, "face"}, {CTRLLIBTYPE_CAR, "car"}};
// Face and car alarms share the same three ALARMLOG codes and differ only in their words. The code
// alone no longer tells which kind it came from, so the caller must know that from the table it
// used.
const TApiWord kFaceAlarm[] = {
    {ALARMLOG_BLACKLIST, "blacklist"}, {ALARMLOG_WHITELIST, "whitelist"}, {ALARMLOG_WHITELOG, "whitelog"}};
const TApiWord kCarAlarm[] = {{ALARMLOG_BLACKLIST, "car_blacklist"},
                              {ALARMLOG_WHITELIST, "car_whitelist"},
                              {ALARMLOG_WHITELOG, "car_whitelog"}};
// "done_err" contains both "done" and "err"; only whole-word lookup tells a finished edit from one
// that finished with errors.
const TApiWord kEditLibState[] = {{EDITCTRLLIB_IDLE, "idle"},         {EDITCTRLLIB_PROCESSING, "processing"},
                                  {EDITCTRLLIB_DONE, "done"},         {EDITCTRLLIB_DONE_ERR, "done_err"},
                                  {EDITCTRLLIB_ERR, "err"},           {EDITCTRLLIB_OVER_SUP_NUM, "over_sup_num"}};
const TApiWord kBatchClient[] = {{BATCHCLIENT_GUI, "gui"}, {BATCHCLIENT_WEB, "web"}};
// "insert" is contained in "uninsert", so these two must be looked up as whole words as well.
const TApiWord kSimStatus[] = {{SIMSTATUS_INSERT, "insert"}, {SIMSTATUS_UNINSERT, "uninsert"}};
// "unknown" is a word with its own code and gets stored. A word outside the table is different:
// AnaGetEnum then leaves the field as it was.
const TApiWord kMobileNet[] = {{MOBILENET_UNKNOWN, "unknown"},
                               {MOBILENET_2G, "2g"},
                               {MOBILENET_3G, "3g"},
                               {MOBILENET_4G, "4g"},
                               {MOBILENET_5G, "5g"}};
const TApiWord kEngine[] = {{ENGINESUPPT_FACE_DETECT, "face_detect"},
                            {ENGINESUPPT_FACE_COMPAR, "face_compar"},
                            {ENGINESUPPT_CAR_DETECT, "car_detect"}};
const TApiWord kDetectMode[] = {{DETECTMODE_LOCAL, "local"}, {DETECTMODE_REMOTE, "remote"}};
const TApiWord kRmRepeat[] = {{RMREPEAT_H_SCORE, "h_score"}, {RMREPEAT_FIRST_OK, "first_ok"}};
const TApiWord kSnapQuality[] = {{SNAPQUALITY_HIGH, "high"}, {SNAPQUALITY_MIDIUM, "midium"}, {SNAPQUALITY_LOW, "low"}};

}  // namespace

// A const at namespace scope is local to its file by default; the extern declarations in
// anawords.h, included above, are what let other files link to these. A new table therefore needs
// its array, a constant here and a declaration there. The arrays are passed without a count, so a
// new row needs no further edit.
const CApiWords kAnaDetectAlgWords(kDetectAlg);
const CApiWords kAnaUploadTypeWords(kUploadType);
const CApiWords kAnaUploadPicWords(kUploadPic);
const CApiWords kAnaPicFormatWords(kPicFormat);
const CApiWords kAnaUploadStateWords(kUploadState);
const CApiWords kAnaSexWords(kSex);
const CApiWords kAnaIdWords(kId);
const CApiWords kAnaVehicleTypeWords(kVehicleType);
const CApiWords kAnaPlateColorWords(kPlateColor);
const CApiWords kAnaVehicleColorWords(kVehicleColor);
const CApiWords kAnaIllegalParkWords(kIllegalPark);
const CApiWords kAnaCtrlLibTypeWords(kCtrlLibType);
const CApiWords kAnaFaceAlarmWords(kFaceAlarm);
const CApiWords kAnaCarAlarmWords(kCarAlarm);
const CApiWords kAnaEditLibStateWords(kEditLibState);
const CApiWords kAnaBatchClientWords(kBatchClient);
const CApiWords kAnaSimStatusWords(kSimStatus);
const CApiWords kAnaMobileNetWords(kMobileNet);
const CApiWords kAnaEngineWords(kEngine);
const CApiWords kAnaDetectModeWords(kDetectMode);
const CApiWords kAnaRmRepeatWords(kRmRepeat);
const CApiWords kAnaSnapQualityWords(kSnapQuality);
