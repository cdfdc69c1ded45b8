/*
 * Builders and parsers of the comparison-library calls: libraries, edit
 * tasks, members and the picture fetch. Builders write the whole message into
 * a buffer of nBufLen bytes and return 1, or 0 when it cannot be written;
 * parsers read the answer in place and return 1, or 0 when it is not usable.
 * No parser clears the caller's record first.
 */
#ifndef NETSDK_API_ANALYSIS_CTRLLIBXML_H
#define NETSDK_API_ANALYSIS_CTRLLIBXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "core/xml/xmlhelper.h"
#include "netsdkctrllib.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetCtrlLibList; /* the envelope alone */
extern const TApiOp kOpCreateCtrlLib;
extern const TApiOp kOpDelCtrlLib;
extern const TApiOp kOpCreateEditCtrlLibTask;
extern const TApiOp kOpGetEditCtrlLibState;
extern const TApiOp kOpDestroyEditCtrlLibTask;
extern const TApiOp kOpSearchCtrlLib;
extern const TApiOp kOpAddPerson; /* own zero-filled heap block */
extern const TApiOp kOpEditPerson;
extern const TApiOp kOpAddCar;
extern const TApiOp kOpEditCar;
extern const TApiOp kOpDelMember;
extern const TApiOp kOpDelAllMember;
extern const TApiOp kOpGetPicData; /* built in the caller's buffer */

extern const CApiWords kEgiWords;
extern const CApiWords kMemberAddWords;

/* A device text that is not converted (times, numbers, paths) into a field of nFieldSize bytes, cut on a
 * character boundary; the field is unchanged without the child. */
void CtrlLibRawText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize);

/* Libraries. pszSrcLibName null: the creation request, else the edit task's. */
int BuildXmlCtrlLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszSrcLibName,
                    const TNetCtrlLibInfo *ptInfo);
int BuildXmlDelCtrlLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName);
/* The progress and destroy requests of an edit task (tOp names which). */
int BuildXmlEditCtrlLibTaskId(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);
int ParseXmlGetCtrlLibList(char *pszAnswer, TNetCtrlLibList *ptList);
int ParseXmlCreateEditCtrlLibTask(char *pszAnswer, s32 *pnTaskId);
int ParseXmlGetEditCtrlLibState(char *pszAnswer, TNetEditCtrlLibState *ptState);

/* Members. */
int BuildXmlSearchPersonLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPersonSearchCond *ptCond);
int BuildXmlSearchCarLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarSearchCond *ptCond);
int ParseXmlSearchPersonLib(char *pszAnswer, TNetPersonSearchResult *ptResult);
int ParseXmlSearchCarLib(char *pszAnswer, TNetCarSearchResult *ptResult);
/* bAdd: the add request (AddType last), else the edit (PrimaryKey first). 0 for a null library name. */
int BuildXmlPersonMember(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName,
                         const TNetPersonInfo *ptInfo, bool bAdd);
int BuildXmlCarMember(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName,
                      const TNetCarInfo *ptInfo, bool bAdd);
int ParseXmlAddMember(char *pszAnswer);
int BuildXmlDelPerson(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDelMemberList *ptList);
int BuildXmlDelAllPerson(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName);
int BuildXmlGetPicData(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszPicPath);

#endif
