// Post-processing in ordinary memory: crop and scale, rate doubling by
// averaging neighbours, denoise, detail and colour adjustment.
#ifndef OUTSIDE_MFX_MFXVPP_H
#define OUTSIDE_MFX_MFXVPP_H

#include "mfxlib.h"

class CMfxVpp {
public:
    mfxStatus Init(mfxSession s, const mfxVideoParam &t);
    mfxStatus Run(mfxSession s, mfxFrameSurface1 *pIn, mfxFrameSurface1 *pOut, mfxSyncPoint *pSync);
    const mfxVideoParam &Param() const { return m_tPar; }

private:
    void Filter(TMfxPicture &t) const;

    mfxVideoParam m_tPar{};
    bool m_bDouble = false;
    int m_nDenoise = 0; // 0..100
    int m_nDetail = 0;  // 0..100
    bool m_bAmp = false;
    double m_dBrightness = 0, m_dContrast = 1, m_dHue = 0, m_dSaturation = 1;
    TMfxPicture m_tPrev;
    bool m_bPrev = false;
    bool m_bSecond = false; // the input's second picture is due
};

#endif
