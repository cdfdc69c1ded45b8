/* A recording download: the stream (RTSP, or RTP through a relay) read on a
 * thread of its own and written as received into an MP4 file by the local
 * recording's writer. The stream's end or the owner's stop finishes the file. */
#ifndef PALVEX_RECDOWNLOAD_H
#define PALVEX_RECDOWNLOAD_H

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "avsource.h"
#include "decstats.h"
#include "rtprelay.h"
#include "palvex.h"

namespace palvex {

struct TDownloadSpec {
    TAvSourceSpec tSource;
    std::string strPath;
    PFDecRecDownloadCallBack pfCallBack = nullptr;
    void *pUser = nullptr;
    // RTP without RTSP: received through the relay.
    std::shared_ptr<CRtpRelay> pRelay;
};

class CRecDownload {
public:
    CRecDownload(uint32_t dwHandle, const TDownloadSpec &tSpec);
    /* Stops and waits for the thread: the file is finished when it returns. */
    ~CRecDownload();
    CRecDownload(const CRecDownload &) = delete;
    CRecDownload &operator=(const CRecDownload &) = delete;

    bool Start();
    /* The download whose thread the caller runs on (0 elsewhere). */
    static uint32_t CurrentHandle();

private:
    void Run();
    void Emit(uint32_t dwState);

    const uint32_t m_dwHandle;
    const TDownloadSpec m_tSpec;
    std::atomic<bool> m_bStop;
    CDecStats m_stats;
    std::thread m_thread;
};

/* The downloads of the process, by handle (ids shared with the play handles). */
int AddDownload(const TDownloadSpec &tSpec, uint32_t *pdwHandle);
/* 0, DEC_ERR_INVALID_HANDLE, or DEC_ERR_IN_CALLBACK from the download's own callback. */
int StopDownload(uint32_t dwHandle);
/* Every download (not from a download's thread). */
void StopAllDownloads();

}  // namespace palvex

#endif
