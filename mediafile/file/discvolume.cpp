/*
 * Turns a path on a disc into an open volume plus the path split at its mount point. DiscDriveOpen
 * first searches the image table that DiscMapImage fills; both hold the same mutex while they use
 * it. Without a match it takes the mounted device from the mount table, tests that it is a CD/DVD
 * drive with a disc in, and opens it. Either way the descriptor passes to a new volume object,
 * which the caller owns.
 */
#include "file/discvolume.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/cdrom.h>
#include <mntent.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "file/fdread.h"

namespace {

// Owns the descriptor, so deleting the volume closes the drive or image.
class CFdVolume : public IDiscVolume {
public:
    explicit CFdVolume(int nFd) : m_nFd(nFd) {}
    ~CFdVolume() override { close(m_nFd); }
    s64 ReadAt(u64 qwOffset, void *pBuf, u32 dwLen) override { return FdReadAt(m_nFd, qwOffset, pBuf, dwLen); }

private:
    int m_nFd;
};

struct TImageMap {
    std::string strMount;
    std::string strImage;
};

std::mutex g_tMapLock;
std::vector<TImageMap> g_atMaps;
const size_t MAX_IMAGE_MAPS = 16;

std::string TrimSlashes(std::string str)
{
    // A lone "/" is kept, while "/mnt/disc//" becomes "/mnt/disc".
    while (str.size() > 1 && str.back() == '/') {
        str.pop_back();
    }
    return str;
}

/* The longest of the candidates that is szPath itself or a directory above it. */
bool IsUnder(const std::string &strPath, const std::string &strDir)
{
    // The root already ends in its slash, so the general test below would wrongly look for a
    // second one at index 1.
    if (strDir == "/") {
        return !strPath.empty() && strPath[0] == '/';
    }
    // The slash after the prefix keeps "/mnt/disc2/a" from counting as below "/mnt/disc". A path
    // equal to the directory is not below it either.
    return strPath.size() > strDir.size() && strPath.compare(0, strDir.size(), strDir) == 0 &&
           strPath[strDir.size()] == '/';
}

std::string NameBelow(const std::string &strPath, const std::string &strRoot)
{
    // Needs a path that passed IsUnder. With root "/mnt/disc", 10 characters go and
    // "/mnt/disc/rec/a.mp4" leaves "rec/a.mp4".
    size_t n = strRoot == "/" ? 1 : strRoot.size() + 1;
    return strPath.substr(n);
}

/* sr0 from /dev/sr0; empty when the device is not a block device. */
bool IsOpticalDevice(const std::string &strDev)
{
    struct stat st;
    if (stat(strDev.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return false;
    }
    // Looked up by device number, so the name or symlink in the mount table does not matter.
    char szSys[128];
    snprintf(szSys, sizeof(szSys), "/sys/dev/block/%u:%u/device/type", major(st.st_rdev), minor(st.st_rdev));
    FILE *pf = fopen(szSys, "r");
    if (pf) {
        int nType = -1;
        int n = fscanf(pf, "%d", &nType);
        fclose(pf);
        if (n == 1) {
            return nType == 5; /* SCSI type of CD/DVD devices */
        }
    }
    // Without a type from sysfs the driver itself is asked. O_NONBLOCK lets the open succeed with
    // no disc in.
    int fd = open(strDev.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool bCd = ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
    close(fd);
    return bCd;
}

} // namespace

BOOL DiscMapImage(const char *szMountPoint, const char *szImageFile)
{
    if (!szMountPoint) {
        return FALSE;
    }
    std::string strMount = TrimSlashes(szMountPoint);
    std::lock_guard<std::mutex> tLock(g_tMapLock);
    for (size_t i = 0; i < g_atMaps.size(); i++) {
        // A known mount point is changed in place, so this works even when the table is full.
        if (g_atMaps[i].strMount == strMount) {
            if (szImageFile) {
                g_atMaps[i].strImage = szImageFile;
            } else {
                g_atMaps.erase(g_atMaps.begin() + (long)i);
            }
            return TRUE;
        }
    }
    // Removing a mapping that does not exist counts as success.
    if (!szImageFile) {
        return TRUE;
    }
    if (g_atMaps.size() >= MAX_IMAGE_MAPS) {
        return FALSE;
    }
    g_atMaps.push_back({strMount, szImageFile});
    return TRUE;
}

EDiscDriveResult DiscDriveOpen(const char *szPath, TDiscDrive *ptDrive)
{
    std::string strPath = szPath ? szPath : "";
    if (strPath.empty() || strPath[0] != '/') {
        return DISC_DRIVE_NOT_OPTICAL;
    }

    /* An image mapped to a directory above the path stands for a drive with its disc in. */
    {
        // Held until the image is open, because ptBest points into the table.
        std::lock_guard<std::mutex> tLock(g_tMapLock);
        const TImageMap *ptBest = nullptr;
        for (const TImageMap &t : g_atMaps) {
            if (IsUnder(strPath, t.strMount) && (!ptBest || t.strMount.size() > ptBest->strMount.size())) {
                ptBest = &t;
            }
        }
        if (ptBest) {
            int fd = open(ptBest->strImage.c_str(), O_RDONLY | O_CLOEXEC);
            // A mapped path fails here and does not fall back to the mount table.
            if (fd < 0) {
                return DISC_DRIVE_OPEN_FAILED;
            }
            struct stat st;
            if (fstat(fd, &st) != 0 || st.st_size <= 0) {
                close(fd);
                return DISC_DRIVE_NO_MEDIUM;
            }
            ptDrive->strRoot = ptBest->strMount;
            ptDrive->strName = NameBelow(strPath, ptBest->strMount);
            ptDrive->pVolume = new CFdVolume(fd);
            return DISC_DRIVE_OK;
        }
    }

    /* Otherwise the file system mounted at the deepest mount point above the path. */
    std::string strRoot, strDev;
    FILE *pf = setmntent("/proc/self/mounts", "r");
    if (!pf) {
        return DISC_DRIVE_NOT_OPTICAL;
    }
    struct mntent tEnt;
    char achBuf[4096];
    while (getmntent_r(pf, &tEnt, achBuf, sizeof(achBuf))) {
        std::string strDir = TrimSlashes(tEnt.mnt_dir);
        // With ">=", the later of two mounts on the same directory wins, which is the one on top.
        if (IsUnder(strPath, strDir) && strDir.size() >= strRoot.size()) {
            strRoot = strDir;
            strDev = tEnt.mnt_fsname;
        }
    }
    endmntent(pf);
    if (strRoot.empty() || !IsOpticalDevice(strDev)) {
        return DISC_DRIVE_NOT_OPTICAL;
    }

    // A drive without a disc must still open, so that its status can be asked.
    int fd = open(strDev.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return DISC_DRIVE_OPEN_FAILED;
    }
    if (ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) != CDS_DISC_OK) {
        close(fd);
        return DISC_DRIVE_NO_MEDIUM;
    }
    // Non-blocking mode served only the open and the status query; it is cleared before the volume
    // reads.
    int nFlags = fcntl(fd, F_GETFL);
    if (nFlags >= 0) {
        fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    }
    ptDrive->strRoot = strRoot;
    ptDrive->strName = NameBelow(strPath, strRoot);
    ptDrive->pVolume = new CFdVolume(fd);
    return DISC_DRIVE_OK;
}
