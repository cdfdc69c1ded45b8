/* The file transfer of a recording from the recorder's download service: one
 * HTTP GET of the span, written as "<name>.part" into the caller's folder and
 * renamed once whole. The file's name is made here from channel, start and
 * end; nothing the peer sends goes into a path. One transfer at a time. */
#ifndef PALVEX_FTPDOWNLOAD_H
#define PALVEX_FTPDOWNLOAD_H

#include <stdint.h>

#include <string>

#include "palvex.h"

namespace palvex {

/* Status codes (callback and state). */
enum EFtpStatus : uint32_t {
    FTP_FIRST_BYTES = 1,
    FTP_NO_CONNECT = 2,
    FTP_REFUSED = 3,
    FTP_CONNECTING = 4,
    FTP_REQUEST_SENT = 5,
    FTP_HEAD = 6,
    FTP_PROGRESS = 7,
    FTP_WRITE_FAILED = 9,
    FTP_DONE = 10,
    FTP_DONE_UNSIZED = 11,
    FTP_BROKEN = 12,
    FTP_NO_RECORDING = 13,
    FTP_STOPPED = 14,
};

/* "<chn>_<start>_<end>.mp4" */
std::string FtpFileName(int nChnId, uint32_t dwStart, uint32_t dwEnd);

/* 0, DEC_ERR_BUSY while one runs, DEC_ERR_INVALID_PARAM, DEC_ERR_NO_RESOURCE. */
int StartFtpDownload(const TDecRecDownloadFtpParam &tParam, const std::string &strFolder);
/* The last status (0 before any start). */
uint32_t FtpDownloadState();
/* Ends the transfer and waits for it: no callback after the return; a partial
 * file is removed. DEC_ERR_IN_CALLBACK from the transfer's own callback. */
int StopFtpDownload();
/* Whether the caller runs inside the transfer's callback. */
bool InFtpCallBack();

}  // namespace palvex

#endif
