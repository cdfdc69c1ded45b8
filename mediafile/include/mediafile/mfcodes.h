/* Result codes of the media file library: one numbering for every module. */
#ifndef MEDIAFILE_MFCODES_H
#define MEDIAFILE_MFCODES_H

enum EMfResult {
    MF_OK = 0,
    MF_ERR_END_OF_FILE = 5,
    MF_ERR_BAD_ARG = 6,       /* bad argument or not open */
    MF_ERR_NO_MEMORY = 9,
    MF_ERR_READ = 10,
    MF_ERR_WRITE = 11,        /* write failure; null handle at the API */
    MF_ERR_SEEK = 12,
    MF_ERR_OPEN = 13,
    MF_ERR_NO_MEDIA_TYPE = 17, /* codec id not mapped */
    MF_ERR_END_OF_DATA = 18,
    MF_ERR_DISK_FULL = 21,
    MF_ERR_STREAM = 23,
    MF_ERR_ASF_NOT_STARTED = 24,
    MF_ERR_REFUSED = 65535     /* path or type refused */
};

#endif
