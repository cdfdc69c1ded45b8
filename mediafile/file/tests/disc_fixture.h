/* Burned-disc stand-ins for the disc reader's tests: an image file mapped to
 * a mount directory that holds the encrypted file list. */
#ifndef MEDIAFILE_DISC_FIXTURE_H
#define MEDIAFILE_DISC_FIXTURE_H

#include <string>
#include <vector>

#include "ulx/ulxtypes.h"

/* A fresh directory below the system's temporary folder, removed with its contents. */
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    const std::string &Path() const { return m_strPath; }
    std::string operator/(const std::string &strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

/* Runs a shell command; its exit status. */
int RunShell(const std::string &strCmd);
bool HaveTool(const char *szTool);

/* Writes the list: each text in a 256-byte record of zeros, encrypted block
 * by block by the openssl command with szKey. FALSE when a record's first
 * encrypted byte is 0 (the reader would take it as the list's end). */
bool WriteBurnlist(const std::string &strFile, const std::vector<std::string> &astrRecords,
                   const char *szKey = "3817265940581726");

/* The byte that the test images hold at absolute offset q. */
inline u8 ImageByte(u64 q)
{
    return (u8)((q * 2654435761u) >> 13);
}
/* An image file of qwSize bytes of ImageByte. */
void WriteImage(const std::string &strFile, u64 qwSize);

#endif
