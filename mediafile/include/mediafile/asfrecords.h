/*
 * Constants of the records of the ASF format that cross the reader and writer
 * interfaces (the records are in the public header): the private "qmz" header
 * that the system's own recordings carry in front of the ASF data.
 */
#ifndef MEDIAFILE_ASFRECORDS_H
#define MEDIAFILE_ASFRECORDS_H

#include "mediastowdll.h"
#include "ulx/ulxtypes.h"

#define QMZ_MAGIC 0x465A4D51u /* "QMZF" in file order */
#define QMZ_VERSION 1
#define QMZ_DECODER_ID 3
#define QMZ_FIXED_LENGTH 12
#define QMZ_MAX_EXTRA 1024

#endif
