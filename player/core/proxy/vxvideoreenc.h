/* A port's decoded pictures encoded again through an encoder port of the
 * video encoder module: for a transcoded local record and for the user's
 * re-encode callback. Pictures come on the decode thread, encoded frames on
 * the encoder's thread; configuration runs on the API thread under the
 * port's lock. */
#ifndef RENDIX_CORE_PROXY_VXVIDEOREENC_H
#define RENDIX_CORE_PROXY_VXVIDEOREENC_H

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <mutex>

#include "core/proxy/vxfilerecord.h"
#include "core/proxy/vxtsconv.h"
#include "rdxframe.h"
#include "vxencparam.h"
#include "vxosdconfig.h"

/* Milliseconds, for the encode statistics. */
typedef uint64_t (*PFVxReEncClock)(void);

class CVideoReEncode {
public:
    CVideoReEncode();
    ~CVideoReEncode();
    CVideoReEncode(const CVideoReEncode &) = delete;
    CVideoReEncode &operator=(const CVideoReEncode &) = delete;

    void SetPort(int nPort) { m_nPort = nPort; }
    /* (port, frame record, user data), as the proxy's re-encode callback. */
    void SetCallback(void (*pf)(int, __tVXFrameInfo *, void *), void *pUser);
    /* 0; 1 a value out of range; 47 a type not encodable; or the encoder's code. */
    int ConfigReEncode(const TVEncParam *ptParam);
    /* Parameters follow the pictures again. */
    void SetAutomatic();
    int EnableHwAcceleration(int bOn);
    /* ptPicture: the decode callback's copy, its frame type the port's video media type. */
    int InputVideoData(const __tVXFrameInfo *ptPicture);
    bool NeedTransRecord();
    int StartLocalRecordExt(int nLimitKB, const char *szName, int bFirstVideo);
    int StopLocalRecord();
    bool TransRecording() const { return m_bTransRecord.load() != 0; }
    /* An audio frame for the transcoded record while it runs. */
    void RecordAudio(const tagRawData *ptFrame);
    /* The encoder lost its device with the decoder's. */
    void ResetDevice();
    /* 0 every picture is encoded; 1 pictures are dropped to the measured encode rate. */
    void SetStatisticsMode(int nMode) { m_nStatMode = nMode; }
    /* Null: the engine's millisecond clock. */
    void SetClock(PFVxReEncClock pf);
    /* The OSD burned into the re-encoded pictures: 0, 1 when the record is
     * not for encoding, 11 for a font path over 512 characters, or the
     * encoder's code. */
    int SetOsd(const VX_OSD_MODECONFIG *ptConfig);
    /* A path prefix opens the encoded-frame dump (prefix.dat with the
     * payloads, prefix.txt with their sizes, prefix.info with their 56-byte
     * records); null closes it. 0, or -1 when a file cannot be opened. */
    int SetDump(const char *szPrefix);
    void Reset();
    void Release();

    /* For the tests: the encoder port (-1 none), its parameters, pictures given to it. */
    int EncoderPort() const { return m_nEncPort; }
    TVEncParam Params() const { return m_tParam; }
    uint32_t EncoderInputs() const { return m_dwEncInputsTotal; }
    uint32_t EncodeDecisions() const { return m_dwDecisions; }

private:
    static void pVEncFrameCallBackFun(TVEncOutFrame *ptFrame, TVEncMD5Info *ptMD5, void *pUser);
    /* Whether this picture goes to the encoder. */
    bool EncStatistics();
    void ParamsFromPicture(const __tVXFrameInfo *pt);
    int OpenEncoder(const __tVXFrameInfo *pt);
    void ClearTiming();

    int m_nPort;
    int m_nEncPort;
    TFileRecord m_tFileRecord;
    int m_bRecFirstVideo;
    std::atomic<uint32_t> m_dwFrameCounter;
    /* Encode statistics */
    uint32_t m_dwSeen;
    uint32_t m_dwEncInputs;
    uint32_t m_dwEncInputsTotal;
    uint32_t m_dwEncFull;
    uint32_t m_dwDecisions = 0;
    uint64_t m_qwEncInterval;
    int m_bKeptUp;
    uint64_t m_qwFirst;
    uint64_t m_qwPrev;
    uint64_t m_qwCur;
    uint64_t m_qwLastEnc;
    uint64_t m_qwLastCalc;
    std::atomic<uint32_t> m_dwOutFrameRate;
    PFVxReEncClock m_pfClock;

    void (*m_pfCallback)(int, __tVXFrameInfo *, void *);
    void *m_pUser;
    /* Taken on the encoder's thread only. */
    TVXTsConv m_tTsConv;
    std::mutex m_tOutLock;

    int m_bConfigured;
    int m_bAutomatic;
    int m_bHw;
    std::atomic<int> m_bTransRecord;
    TVEncParam m_tParam;
    int m_nStatMode;
    VX_OSD_MODECONFIG m_tOsd;
    char m_szOsdFont[VX_OSD_FONTPATH_MAX + 1];
    /* Dump files, written on the encoder's thread under the output lock. */
    FILE *m_apfDump[3];
    int m_nLastWidth;
    int m_nLastHeight;
    int m_nLastPixel;
};

#endif
