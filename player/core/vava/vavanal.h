/* NAL units of an Annex B frame, for the picture-header parsers. */
#ifndef RENDIX_CORE_VAVA_VAVANAL_H
#define RENDIX_CORE_VAVA_VAVANAL_H

#include <stddef.h>
#include <stdint.h>

class CVavaNals {
public:
    /* The frame must open with a start code after at least two zero bytes. */
    CVavaNals(const uint8_t *pbyData, size_t nLen);
    bool StartOk() const { return m_bStartOk; }
    /* The next NAL unit (from its header byte to the next start code); false at the end. */
    bool Next(const uint8_t *&pbyNal, size_t &nNal);

private:
    const uint8_t *m_pbyData;
    size_t m_nLen;
    size_t m_nPos = 0;
    bool m_bStartOk = false;
};

/* Copies at most nCapacity bytes of a NAL unit without its emulation
 * prevention bytes; the count copied. Headers need only their start. */
size_t VavaUnescape(const uint8_t *pbyNal, size_t nNal, uint8_t *pbyOut, size_t nCapacity);

#endif
