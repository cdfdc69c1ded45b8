/* Stream addresses: what a caller may hand in, the form given to the RTSP
 * client (credentials inside), and the form that may be written anywhere
 * (no user information, no authorization values). */
#ifndef PALVEX_URLTEXT_H
#define PALVEX_URLTEXT_H

#include <stddef.h>

#include <string>

namespace palvex {

/* The text of a fixed field: up to its first NUL; false when the field has
 * none (an unterminated field is refused, not cut). */
bool FieldText(const char *pField, size_t nSize, std::string *pstrText);

/* rtsp://host[:port][/path] with an optional user@ part: a host, digits for a
 * port, no blank, control character or quote. */
bool IsRtspUrl(const std::string &strUrl);

/* The address with user and password as its user information, each
 * percent-encoded; an empty user keeps the address's own user information. */
std::string UrlWithCredentials(const std::string &strUrl, const std::string &strUser, const std::string &strPassword);

/* Any text with the user information of every address in it removed and the
 * value of every Authorization header replaced by "***". */
std::string MaskSecrets(const std::string &strText);

}  // namespace palvex

#endif
