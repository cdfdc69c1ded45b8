/* The parts of a file upload that come from the session and the caller: the session text of the cookie,
 * the random boundary, and the check of the caller's record. */
#ifndef NETSDK_API_ANALYSIS_UPLOADFORM_H
#define NETSDK_API_ANALYSIS_UPLOADFORM_H

#include <string>

#include "netsdkctrltask.h"

#define UPLOAD_BOUNDARY_HEX_LEN 67
#define UPLOAD_MAX_SESSION_TEXT_LEN 255

/* "user:authid" cut from a session's authentication block: "" without "<username>", the id alone when
 * only the user name's end tag is missing, "user:" when the id or its end tag is missing. */
std::string UploadSessionText(const char *pszAuthInfo);
/* "--" and 67 random lower-case hex digits from a generator seeded by std::random_device. */
std::string UploadBoundary();
/* Data behind a positive size, a path that starts with "/" and holds no blank or control byte, and a file
 * name that holds no CR, LF, '"' or control byte; both terminated within their fields and not empty. */
bool UploadArgsOk(const TNetUploadFile &t);

#endif
