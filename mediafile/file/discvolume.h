/*
 * The optical drive under the encrypted-disc reader. A disc path names a
 * file below the mount point of a burned disc; the drive is the block device
 * mounted there, read raw in 2048-byte sectors. A mount point can also be
 * mapped to an image file, which then serves as the drive (the image of a
 * disc that is not mounted, or a drive in tests).
 */
#ifndef MEDIAFILE_DISCVOLUME_H
#define MEDIAFILE_DISCVOLUME_H

#include <string>

#include "ulx/ulxtypes.h"

/* Raw read access to one disc. */
class IDiscVolume {
public:
    virtual ~IDiscVolume() {}
    /* Bytes read at the absolute byte offset, or -1 (errno set). */
    virtual s64 ReadAt(u64 qwOffset, void *pBuf, u32 dwLen) = 0;
};

enum EDiscDriveResult {
    DISC_DRIVE_OK = 0,
    DISC_DRIVE_NOT_OPTICAL, /* no drive, or not an optical one */
    DISC_DRIVE_NO_MEDIUM,   /* an optical drive without a readable disc */
    DISC_DRIVE_OPEN_FAILED  /* the device could not be opened for reading */
};

/* What the disc reader needs to know about the drive that holds a path. */
struct TDiscDrive {
    std::string strRoot; /* mount point, without a trailing '/' */
    std::string strName; /* the path below the mount point, without a leading '/' */
    IDiscVolume *pVolume = nullptr; /* owned by the caller after a successful open */
};

/* Finds the drive of szPath, checks it and opens its volume. */
EDiscDriveResult DiscDriveOpen(const char *szPath, TDiscDrive *ptDrive);

/* Maps a mount point to an image file that stands for its drive; a null
 * image removes the mapping. FALSE when the table is full. */
BOOL DiscMapImage(const char *szMountPoint, const char *szImageFile);

#endif
