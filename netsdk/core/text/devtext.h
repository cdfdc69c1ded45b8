/* Texts between a caller and a device: the device speaks UTF-8, the caller the encoding setting's form. */
#ifndef NETSDK_CORE_TEXT_DEVTEXT_H
#define NETSDK_CORE_TEXT_DEVTEXT_H

#include <string>

#include "ulx/ulxtypes.h"

/* Caller text in the form the device takes: UTF-8 when the encoding setting is GBK or bForce is set. */
bool NetSdkTextToDevice(const char *pszText, std::string *pstrOut, BOOL bForce = FALSE);
/* Device text in the caller's form, in place: GBK when the encoding setting is GBK or bForce is set.
 * False only when the text is not UTF-8. */
bool NetSdkTextFromDevice(std::string *pstrText, BOOL bForce = FALSE);

#endif
