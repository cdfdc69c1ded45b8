/*
 * Word tables of the kinds that many analysis calls share (exact words; the
 * tables with "contains" tests of single calls live with those calls).
 */
#ifndef NETSDK_API_ANALYSIS_ANAWORDS_H
#define NETSDK_API_ANALYSIS_ANAWORDS_H

#include "api/frame/apiwords.h"

extern const CApiWords kAnaDetectAlgWords;    /* face car person */
extern const CApiWords kAnaUploadTypeWords;   /* pubsec1 pubsec2 pad ftp */
extern const CApiWords kAnaUploadPicWords;    /* all small body background small_background ... */
extern const CApiWords kAnaPicFormatWords;    /* bmp jpeg png yuv420 gif */
extern const CApiWords kAnaUploadStateWords;  /* noupload uploading uploaded uploadfail */
extern const CApiWords kAnaSexWords;          /* male female unlimited */
extern const CApiWords kAnaIdWords;           /* id officer passport other unlimited */
extern const CApiWords kAnaVehicleTypeWords;  /* mini small mide large other all */
extern const CApiWords kAnaPlateColorWords;   /* black ... yellow_green, all (65535) */
extern const CApiWords kAnaVehicleColorWords; /* white gray ... other all */
extern const CApiWords kAnaIllegalParkWords;  /* none ill_park ill_traffic ill_combination all */
extern const CApiWords kAnaCtrlLibTypeWords;  /* face car */
extern const CApiWords kAnaFaceAlarmWords;    /* blacklist whitelist whitelog */
extern const CApiWords kAnaCarAlarmWords;     /* car_blacklist car_whitelist car_whitelog */
extern const CApiWords kAnaEditLibStateWords; /* idle processing done done_err err over_sup_num */
extern const CApiWords kAnaBatchClientWords;  /* gui web */
extern const CApiWords kAnaSimStatusWords;    /* insert uninsert */
extern const CApiWords kAnaMobileNetWords;    /* unknown 2g 3g 4g 5g */
extern const CApiWords kAnaEngineWords;       /* face_detect face_compar car_detect */
extern const CApiWords kAnaDetectModeWords;   /* local remote */
extern const CApiWords kAnaRmRepeatWords;     /* h_score first_ok */
extern const CApiWords kAnaSnapQualityWords;  /* high midium low */

#endif
