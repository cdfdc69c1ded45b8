/* Analysis rules carried in the video stream: a user-data SEI message whose
 * payload is a 16-byte UUID and the rules in a compact big-endian form (see
 * tools/recsim/README.md, "Rules in the stream"), turned into the rule
 * record that the rule callback delivers. */
#ifndef PALVEX_RULESEI_H
#define PALVEX_RULESEI_H

#include <stddef.h>
#include <stdint.h>

#include "palvex.h"

struct AVFrame;

namespace palvex {

/* The rules of one SEI payload (UUID first) into *pInfo (handle left as it
 * was). false when the payload is not ours or is malformed; nothing is read
 * beyond nSize, and counts beyond the record's room are cut. */
bool ParseRuleSei(const uint8_t *pData, size_t nSize, TDecIntellRuleInfo *pInfo);

/* The rules a decoded picture carries; false when it carries none. */
bool FrameRules(const AVFrame *pFrame, TDecIntellRuleInfo *pInfo);

}  // namespace palvex

#endif
