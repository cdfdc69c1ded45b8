/* The back-ends under the audio-device layer: ALSA, and files or nothing for
 * tests. The front (audiodev.cpp) keeps the handles, the volume, the
 * loopback taps and the log; a back-end only moves bytes. */
#ifndef SCENARA_PORT_AUDIODEVBACK_H
#define SCENARA_PORT_AUDIODEVBACK_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "audiodev.h"

namespace auddev {

struct TDeviceName {
    std::string strName;
    std::string strDescription;
};

class IOutput {
public:
    virtual ~IOutput() = default;
    /* Opens (or opens again) with six periods of one 10 ms frame. */
    virtual int Open(const TAudDevFormat &tFormat) = 0;
    /* Whole samples, at most one frame, without waiting. */
    virtual int Write(const uint8_t *pby, uint32_t dwBytes) = 0;
    virtual int WaitRoom(uint32_t dwMs) = 0;
    virtual int DrainState(int *pnState) = 0;
    /* Bytes written and not played yet. */
    virtual int Queued(uint32_t *pdwBytes) = 0;
    virtual void Close() = 0;
};

class IInput {
public:
    virtual ~IInput() = default;
    virtual int Open(const TAudDevFormat &tFormat, uint32_t dwBufferBytes) = 0;
    /* Up to dwBytes more; *pdwGot what came; AUDDEV_TIMEOUT when nothing came in dwMs. */
    virtual int Read(uint8_t *pby, uint32_t dwBytes, uint32_t *pdwGot, uint32_t dwMs) = 0;
    virtual void Close() = 0;
};

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual int List(bool bOutput, std::vector<TDeviceName> *patNames) = 0;
    /* Null with *pnResult set when the device does not exist. */
    virtual std::unique_ptr<IOutput> NewOutput(const std::string &strName, int *pnResult) = 0;
    virtual std::unique_ptr<IInput> NewInput(const std::string &strName, int *pnResult) = 0;
    /* The device's channel count in shared mode; AUDDEV_ERR_NO_DEVICE when there is none. */
    virtual int MixChannels(const std::string &strName, bool bOutput, uint16_t *pwChannels) = 0;
};

/* The back-end the setting names; null when the setting is unknown. */
std::unique_ptr<IBackend> MakeBackend();
std::unique_ptr<IBackend> MakeAlsaBackend();
std::unique_ptr<IBackend> MakeFileBackend(const std::string &strFolder, bool bDiscard);

void Log(int nLevel, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
/* Milliseconds of the test clock; false when none is set. */
bool TestClock(uint64_t *pqwMs);
/* A scripted answer due for this device and step, or AUDDEV_OK. SCRIPT_GONE
 * is an input's read that finds nothing more due. */
enum EScriptStep { SCRIPT_CREATE, SCRIPT_OPEN, SCRIPT_WRITE, SCRIPT_READ, SCRIPT_GONE };
int ScriptedAnswer(const std::string &strName, EScriptStep eStep);

/* Bytes of one sample frame (all channels); 0 for a format not supported. */
uint32_t SampleBytes(const TAudDevFormat &tFormat);
/* Bytes of 10 ms. */
uint32_t FrameBytes(const TAudDevFormat &tFormat);

/* "default" for a null or empty name. */
std::string DeviceName(const char *szName);

/* ALSA's global configuration, freed when its last user goes. */
void AlsaUserAdd();
void AlsaUserRelease();

} // namespace auddev

#endif
