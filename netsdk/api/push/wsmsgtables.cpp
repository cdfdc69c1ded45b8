// The recorder's texts for the enumerated fields of pushed messages; each
// text is compared exactly, and any other text stands for 0.
#include "api/push/wsmsgread.h"

// New rows go before the null text that ends the search. Case matters: "JPEG" is not found, and
// neither is "jpg".
const TWsMsgTextValue g_atWsPicFormat[] = {
    {"bmp", PIC_FORMAT_BMP}, {"jpeg", PIC_FORMAT_JPEG}, {"png", PIC_FORMAT_PNG},
    {"yuv420", PIC_FORMAT_YUV420}, {"gif", PIC_FORMAT_GIF}, {nullptr, 0}};

// XmlGetUploadState looks here with an old value of 0, so an unknown text leaves a present target
// with state 0.
const TWsMsgTextValue g_atWsUploadState[] = {
    {"noupload", UPLOAD_STATE_NOUPLOAD}, {"uploading", UPLOAD_STATE_UPLOADING},
    {"uploaded", UPLOAD_STATE_UPLOADED}, {"uploadfail", UPLOAD_STATE_UPLOADFAIL}, {nullptr, 0}};

const TWsMsgTextValue g_atWsSexType[] = {
    {"male", SEX_TYPE_MALE}, {"female", SEX_TYPE_FEMALE}, {"unlimited", SEX_TYPE_UNLIMITED}, {nullptr, 0}};

// The text "unlimited" also stands in the sex table with another constant, so a lookup has to name
// the right table.
const TWsMsgTextValue g_atWsIdType[] = {
    {"id", ID_TYPE_ID}, {"officer", ID_TYPE_OFFICER}, {"passport", ID_TYPE_PASSPORT},
    {"other", ID_TYPE_OTHER}, {"unlimited", ID_TYPE_UNLIMITED}, {nullptr, 0}};

// "mide" is the spelling that is matched; changing it would stop that text from being found.
const TWsMsgTextValue g_atWsVehicleType[] = {
    {"mini", VEHICLE_TYPE_MINI}, {"small", VEHICLE_TYPE_SMALL}, {"mide", VEHICLE_TYPE_MIDE},
    {"large", VEHICLE_TYPE_LARGE}, {"other", VEHICLE_TYPE_OTHER}, {"all", VEHICLE_TYPE_ALL}, {nullptr, 0}};

// Whole texts are compared, so "yellow_green" is never taken for "yellow", whatever the row order.
const TWsMsgTextValue g_atWsPlateColor[] = {
    {"black", PLATE_COLOR_BLACK}, {"white", PLATE_COLOR_WHITE}, {"blue", PLATE_COLOR_BLUE},
    {"yellow", PLATE_COLOR_YELLOW}, {"green", PLATE_COLOR_GREEN}, {"other", PLATE_COLOR_OTHER},
    {"yellow_green", PLATE_COLOR_YELLOW_GREEN}, {"all", PLATE_COLOR_ALL}, {nullptr, 0}};

// Shares many texts with the plate colors but yields VEHICLE_COLOR constants, so the two tables
// are not interchangeable.
const TWsMsgTextValue g_atWsVehicleColor[] = {
    {"white", VEHICLE_COLOR_WHITE}, {"gray", VEHICLE_COLOR_GRAY}, {"yellow", VEHICLE_COLOR_YELLOW},
    {"pink", VEHICLE_COLOR_PINK}, {"red", VEHICLE_COLOR_RED}, {"purple", VEHICLE_COLOR_PURPLE},
    {"green", VEHICLE_COLOR_GREEN}, {"blue", VEHICLE_COLOR_BLUE}, {"brown", VEHICLE_COLOR_BROWN},
    {"black", VEHICLE_COLOR_BLACK}, {"other", VEHICLE_COLOR_OTHER}, {"all", VEHICLE_COLOR_ALL}, {nullptr, 0}};
