/*
 * Holds the process-wide text encoding setting, which starts as GBK.
 */
#include "core/netsdkglobal.h"

int g_eCharacterEncode = CHARACTER_ENCODE_GBK;
