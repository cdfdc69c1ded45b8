/* The open file as a port's play control drives it: the reader's play rate,
 * one frame forward or back, and what the reading side knows of the file.
 * The proxy calls it under its file lock. Results are 0 or a code. */
#ifndef RENDIX_CORE_PROXY_VXPROXYFILEREADER_H
#define RENDIX_CORE_PROXY_VXPROXYFILEREADER_H

#include <stdint.h>

class IVXProxyFileReader {
public:
    virtual ~IVXProxyFileReader() {}

    /* A media file reader is open on the file (a WAV file plays without one). */
    virtual bool HasReader() = 0;
    /* The file's only stream is audio. */
    virtual bool IsAudioOnly() = 0;
    /* The read position in milliseconds, and whether it is the file's end. */
    virtual int64_t Position() = 0;
    virtual bool AtEnd() = 0;
    /* nDirection 0 normal, 1 fast, 2 slow; nFactor 1, 2, 4, 8 or 16. */
    virtual void SetPlayRate(int nDirection, int nFactor) = 0;
    /* Reads the next frame and hands it to the port. */
    virtual int ReadNextFrame() = 0;
    /* Reads again up to the frame at llMs, so that the decoder shows it. */
    virtual int ReadBackTo(int64_t llMs) = 0;
};

/* No file is open: nothing to read, and every action does nothing. */
class CVXIdleFileReader : public IVXProxyFileReader {
public:
    bool HasReader() override { return false; }
    bool IsAudioOnly() override { return false; }
    int64_t Position() override { return 0; }
    bool AtEnd() override { return false; }
    void SetPlayRate(int, int) override {}
    int ReadNextFrame() override { return 0; }
    int ReadBackTo(int64_t) override { return 0; }
};

#endif
