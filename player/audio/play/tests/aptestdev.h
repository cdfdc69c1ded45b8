// A scriptable output device for the play stream's tests: it answers what
// the test forces, records every frame, control and query, and plays on a
// virtual clock that the test moves (or takes every frame at once).
#ifndef RENDIX_AUDIO_PLAY_TESTS_APTESTDEV_H
#define RENDIX_AUDIO_PLAY_TESTS_APTESTDEV_H

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "audio/play/apdefs.h"

struct TAPTestFrame {
    bool bNull;
    std::vector<uint8_t> aby; // empty for a null frame
    uint32_t dwLen;
    int nAnswer;
};

struct TAPTestControl {
    int nCode;
    intptr_t nValue;     // volume or thread id
    TAPDevFormat tFormat; // the format control's values
};

class CAPTestDevice {
public:
    CAPTestDevice();
    ~CAPTestDevice();
    // The operations create this device (one at a time).
    static const TAPDevOps *Ops();

    // Forced answers: the next writes take these, then nWriteDefault.
    void ForceWrites(const std::vector<int> &anAnswers);
    void SetWriteDefault(int nAnswer);
    // The drain state answers in turn, then the virtual clock's.
    void ForceDrain(const std::vector<int> &anStates);
    void SetQueryAnswer(int nCode, int nResult);
    // With a virtual clock the device holds six frames and plays them as the clock moves.
    void UseVirtualClock();
    void AdvanceMs(uint32_t dwMs);

    // Waits at most dwMs for the count; false on time-out.
    bool WaitFrames(size_t nFrames, uint32_t dwMs, bool bNullToo = false);
    bool WaitWrites(size_t nWrites, uint32_t dwMs);
    std::vector<TAPTestFrame> Frames();
    // Only the frames written with answer 0 and PCM.
    std::vector<uint8_t> PlayedBytes();
    std::vector<TAPTestControl> Controls();
    size_t Writes();
    size_t DrainQueries();
    bool Created();
    int CreatedVolume();

private:
    friend struct TAPTestDevOps;
    bool Room();
    void Played();

    std::mutex m_tLock;
    std::condition_variable m_tChanged;
    std::deque<int> m_anWrites;
    int m_nWriteDefault = AP_OK;
    std::deque<int> m_anDrain;
    int m_anQueryAnswer[16];
    bool m_bVirtual = false;
    uint64_t m_qwNowUs = 0;
    uint64_t m_qwPlayedToUs = 0; // the end of what was written, in device time
    std::vector<TAPTestFrame> m_atFrames;
    std::vector<TAPTestControl> m_atControls;
    size_t m_nWrites = 0;
    size_t m_nDrainQueries = 0;
    bool m_bCreated = false;
    int m_nCreatedVolume = -1;
    TAPDevFormat m_tFormat = {0, 0, 0, 0};
};

#endif
