/* Helpers of the fuzz targets whose parsers read files by path. */
#ifndef FUZZ_FUZZFILE_H
#define FUZZ_FUZZFILE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

/*
 * A file that lives in memory and is opened by path as any other: the input
 * is its whole content, so nothing touches the disk between two inputs.
 */
class CFuzzMemFile {
public:
    CFuzzMemFile()
    {
        m_nFd = memfd_create("fuzzfile", MFD_CLOEXEC);
        if (m_nFd < 0) {
            perror("memfd_create");
            abort();
        }
        m_strPath = "/proc/self/fd/" + std::to_string(m_nFd);
    }
    ~CFuzzMemFile() { close(m_nFd); }
    CFuzzMemFile(const CFuzzMemFile &) = delete;
    CFuzzMemFile &operator=(const CFuzzMemFile &) = delete;

    void Fill(const uint8_t *pby, size_t n)
    {
        if (ftruncate(m_nFd, 0) != 0 || (n > 0 && pwrite(m_nFd, pby, n, 0) != static_cast<ssize_t>(n))) {
            perror("fuzz file");
            abort();
        }
    }
    const char *Path() const { return m_strPath.c_str(); }

private:
    int m_nFd;
    std::string m_strPath;
};

#endif
