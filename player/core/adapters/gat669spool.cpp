// Play by file: the input stream goes through a spool file of the engine's
// own, and a reader thread hands it on frame by frame at the library's pace.
// Each frame is a 4-byte length (host order) and the data.
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/adapters/gat669proxy.h"
#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "rdxlog.h"

namespace {
// Turns a live input stream into a file that a second thread plays back. StartPlayByFile creates
// the spool, opens it once for appending and once for reading, then starts Read2DecTask;
// Input2File appends frames and the reader takes them off in order. The two sides share the FILE
// pointers under m_tSpoolLock and the finish flag m_bReadThreadFinish. StopPlayByFile ends the
// thread first and only then closes and removes the file.
const uint32_t kMaxFrame = 1048576;
// Twice kMaxFrame, so a frame that passes the length check fits the one buffer the reader reuses.
const size_t kReadBuffer = 2 * 1048576;
const int kRetries = 12;

// The writer must create the file itself: O_EXCL fails on a name that exists, so the writer has to
// be opened before the reader. Mode 0600 keeps the file to its owner. Returns null on failure;
// otherwise the caller owns the stream.
FILE *OpenPrivate(const std::string &sName, bool bWriter)
{
    const int nFlags = bWriter ? O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                               : O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = open(sName.c_str(), nFlags, 0600);
    if (fd < 0) {
        return nullptr;
    }
    FILE *p = fdopen(fd, bWriter ? "ab" : "rb");
    // Without a stream the descriptor still belongs to this function; after success fclose closes
    // it.
    if (p == nullptr) {
        close(fd);
    }
    return p;
}

void SleepMs(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}
}  // namespace

bool CGat669Proxy::OpenSpoolFiles()
{
    m_pFileWrite = OpenPrivate(m_sSpoolName, true);
    if (m_pFileWrite == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "CDhProxy.StartPlayByFile open m_pFileWrite:%s error",
                    m_sSpoolName.c_str());
        return false;
    }
    m_pFileRead = OpenPrivate(m_sSpoolName, false);
    if (m_pFileRead == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "CDhProxy.StartPlayByFile open m_pFileRead:%s error",
                    m_sSpoolName.c_str());
        // The half-open pair is undone, file included, so a failed start leaves nothing behind and
        // m_pFileWrite is null again.
        fclose(m_pFileWrite);
        m_pFileWrite = nullptr;
        unlink(m_sSpoolName.c_str());
        return false;
    }
    return true;
}

void CGat669Proxy::CloseSpoolFiles()
{
    if (m_pFileWrite != nullptr) {
        fclose(m_pFileWrite);
        m_pFileWrite = nullptr;
    }
    if (m_pFileRead != nullptr) {
        fclose(m_pFileRead);
        m_pFileRead = nullptr;
    }
}

int CGat669Proxy::StartPlayByFile()
{
    // The thread stays joinable until StopPlayByFile joins it, so a second start counts as success
    // and keeps the running spool.
    if (m_tReader.joinable()) {
        return 1;
    }
    const std::string sDir = RdxDebugDir();
    if (sDir.empty()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "CDhProxy.StartPlayByFile open m_pFileWrite:%s error", "");
        return 0;
    }
    char achTime[32];
    const time_t t = time(nullptr);
    struct tm tTm;
    localtime_r(&t, &tTm);
    strftime(achTime, sizeof(achTime), "%Y%m%d%H%M%S", &tTm);
    char achName[64];
    snprintf(achName, sizeof(achName), "gat669_playbyfile_%d_%s.dat", m_nPort, achTime);
    m_sSpoolName = sDir + "/" + achName;
    {
        // Input2File tests and uses m_pFileWrite under this lock, possibly from another thread, so
        // the pointers change only while it is held.
        std::lock_guard<std::mutex> tGuard(m_tSpoolLock);
        if (!OpenSpoolFiles()) {
            return 0;
        }
    }
    // Must come before the thread starts, or its loop would end at the first test.
    m_bReadThreadFinish = false;
    try {
        m_tReader = std::thread(&CGat669Proxy::Read2DecTask, this);
    } catch (...) {
        // std::thread throws when no thread can be made; with the flag set again and the files
        // closed, Input2File refuses data.
        m_bReadThreadFinish = true;
        std::lock_guard<std::mutex> tGuard(m_tSpoolLock);
        CloseSpoolFiles();
        unlink(m_sSpoolName.c_str());
        return 0;
    }
    return 1;
}

void CGat669Proxy::StopPlayByFile()
{
    if (!m_tReader.joinable()) {
        return;
    }
    m_bReadThreadFinish = true;
    // Joined without m_tSpoolLock, because the reader takes that lock on each pass and a join that
    // held it could wait forever.
    m_tReader.join();
    std::lock_guard<std::mutex> tGuard(m_tSpoolLock);
    CloseSpoolFiles();
    unlink(m_sSpoolName.c_str());
}

int CGat669Proxy::Input2File(const unsigned char *pData, int nLength)
{
    std::lock_guard<std::mutex> tGuard(m_tSpoolLock);
    // An empty frame is valid, even with a null pointer; a negative length, or a null pointer with
    // data announced, is refused.
    if (m_pFileWrite == nullptr || m_bReadThreadFinish || nLength < 0 || (pData == nullptr && nLength > 0)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "CGat669Proxy.Input2File m_pFileWrite:%d,m_bReadThreadFinish:%d\n",
                    m_pFileWrite != nullptr ? 1 : 0, m_bReadThreadFinish ? 1 : 0);
        return 0;
    }
    const uint32_t dwLen = static_cast<uint32_t>(nLength);
    fwrite(&dwLen, 1, sizeof(dwLen), m_pFileWrite);
    fwrite(pData, 1, dwLen, m_pFileWrite);
    // The reader has its own stream on the file and sees nothing that still sits in this one's
    // buffer.
    fflush(m_pFileWrite);
    return 1;
}

void CGat669Proxy::Read2DecTask()
{
    static const char *const kName = "CGat669Proxy::Read2DecTask";
    std::vector<unsigned char> tBuf(kReadBuffer);
    while (!m_bReadThreadFinish) {
        uint32_t dwLen = 0;
        bool bFrame = false;
        {
            std::lock_guard<std::mutex> tGuard(m_tSpoolLock);
            FILE *p = m_pFileRead;
            if (p != nullptr) {
                // The start of the frame is remembered so that an incomplete read can go back to
                // its length word.
                const long nAt = ftell(p);
                if (fread(&dwLen, 1, sizeof(dwLen), p) == sizeof(dwLen)) {
                    if (dwLen > kMaxFrame) {
                        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "gat669[%d]<%s> size:0x%x > 0x%x", m_nPort, kName,
                                    dwLen, kMaxFrame);
                        // Its payload is skipped whole, so that the next length word is read as one.
                        struct stat tStat;
                        // Skipped only once the file holds all of it: a frame of 1048577 bytes at
                        // offset 0 needs 1048581 bytes, and reading resumes there.
                        if (fstat(fileno(p), &tStat) == 0 &&
                            tStat.st_size >= nAt + static_cast<long>(sizeof(dwLen)) + static_cast<long>(dwLen)) {
                            fseek(p, nAt + static_cast<long>(sizeof(dwLen)) + static_cast<long>(dwLen), SEEK_SET);
                            continue;
                        }
                    } else if (fread(tBuf.data(), 1, dwLen, p) == dwLen) {
                        bFrame = true;
                    }
                }
                if (!bFrame) {
                    // At the end of the data, or in the middle of a frame, the end-of-file mark is
                    // cleared and the position put back, so the next pass sees what was appended
                    // since.
                    clearerr(p);
                    fseek(p, nAt, SEEK_SET);
                }
            }
        }
        if (!bFrame) {
            SleepMs(100);
            continue;
        }
        // Up to 13 tries with waits of 10, 20 and so on to 120 ms, 780 ms in all, after which the
        // frame is dropped. The spool lock is free here, so a slow library does not hold up
        // Input2File, and a stop ends the tries early.
        for (int i = 0; i <= kRetries && !m_bReadThreadFinish; i++) {
            if (i > 0) {
                // The reader's own text: the port thread may be formatting the shared one.
                char achError[512];
                LibraryError(achError, sizeof(achError));
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "gat669[%d]<%s>buf:%u size:%u error:%s reput:%d", m_nPort,
                            kName, static_cast<unsigned>(reinterpret_cast<uintptr_t>(tBuf.data())), dwLen, achError,
                            i);
                SleepMs(10 * i);
            }
            if (m_tLoader.pfGAT669_InputVideoData != nullptr &&
                m_tLoader.pfGAT669_InputVideoData(m_nPort, tBuf.data(), static_cast<int>(dwLen)) == 1) {
                break;
            }
        }
    }
}
