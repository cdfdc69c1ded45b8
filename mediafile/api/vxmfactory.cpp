// The only place that names the concrete readers and writers: chosen by the
// file name's extension or by a type number.
#include <string.h>
#include <strings.h>

#include <new>

#include "asf/asffilereader.h"
#include "asf/asffilewriter.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/vxmmp4reader.h"
#include "mp4/vxmmp4writer.h"

namespace {

enum EVxmFileKind { KIND_REFUSED, KIND_ASF, KIND_MP4 };

// Judges the name alone; the file is not touched and need not exist. Null, too short, dotless and
// unknown names all end as KIND_REFUSED, which Make turns into MF_ERR_REFUSED.
EVxmFileKind KindOfPath(const char *szPath)
{
    if (!szPath) {
        return KIND_REFUSED;
    }
    // A bare ".mp4" has 4 characters and is refused, while "a.mp4" with 5 goes on.
    if (strlen(szPath) <= 4) {
        MfPrint("[mediastow]file path [%s] too short\n", szPath);
        return KIND_REFUSED;
    }
    // The last dot counts, so "a.b.mp4" gives ".mp4". A dot in a directory name is found too:
    // "/rec.d/clip" gives ".d/clip", which matches nothing below.
    const char *szDot = strrchr(szPath, '.');
    if (!szDot) {
        MfPrint("[mediastow]file path [%s] has no dot\n", szPath);
        return KIND_REFUSED;
    }
    // Case is ignored and just four characters are compared, so ".ASF" and also ".asfx" match. A
    // shorter tail such as ".as" differs at its terminator and does not match.
    if (strncasecmp(szDot, ".asf", 4) == 0) {
        return KIND_ASF;
    }
    if (strncasecmp(szDot, ".mp4", 4) == 0 || strncasecmp(szDot, ".m4a", 4) == 0 ||
        strncasecmp(szDot, ".aac", 4) == 0) {
        return KIND_MP4;
    }
    return KIND_REFUSED;
}

EVxmFileKind KindOfType(u32 dwType)
{
    // 0 selects ASF and 1 selects MP4; 2 and above are refused.
    return dwType == 0 ? KIND_ASF : dwType == 1 ? KIND_MP4 : KIND_REFUSED;
}

// Writes *pp on success alone, so the callers clear it beforehand and a failure leaves them a null
// pointer. The caller owns the new object.
template <class I, class TAsf, class TMp4> u16 Make(EVxmFileKind eKind, I **pp)
{
    if (eKind == KIND_REFUSED) {
        return MF_ERR_REFUSED;
    }
    // The cast gives both branches the common type I*, which the conditional needs because TAsf
    // and TMp4 are different classes. The nothrow form turns a failed allocation into null, which
    // the next test reports as a code.
    I *p = eKind == KIND_ASF ? static_cast<I *>(new (std::nothrow) TAsf()) : new (std::nothrow) TMp4();
    if (!p) {
        return MF_ERR_NO_MEMORY;
    }
    *pp = p;
    return MF_OK;
}

} // namespace

u16 IVxmFileWriter::CreateNew(const char *szPath, IVxmFileWriter **ppWriter)
{
    if (!ppWriter) {
        return MF_ERR_REFUSED;
    }
    *ppWriter = nullptr;
    // The null test here protects the print alone; a null path still goes on to KindOfPath, which
    // refuses it.
    if (szPath && g_bVxmFileDebug) {
        MfPrint("IVxmFileWriter CreateNew from path: %s\n", szPath);
    }
    return Make<IVxmFileWriter, CVxvASFFileWriter, CVxmMp4FileWriter>(KindOfPath(szPath), ppWriter);
}

// No file name is involved, so this serves files whose extension says nothing about their format.
u16 IVxmFileWriter::CreateNewByType(u32 dwType, IVxmFileWriter **ppWriter)
{
    if (!ppWriter) {
        return MF_ERR_REFUSED;
    }
    *ppWriter = nullptr;
    return Make<IVxmFileWriter, CVxvASFFileWriter, CVxmMp4FileWriter>(KindOfType(dwType), ppWriter);
}

u16 IVxmFileReader::CreateNew(const char *szPath, IVxmFileReader **ppReader)
{
    if (!ppReader) {
        return MF_ERR_REFUSED;
    }
    *ppReader = nullptr;
    if (szPath && g_bVxmFileDebug) {
        MfPrint("IVxmFileReader CreateNew from path: %s\n", szPath);
    }
    return Make<IVxmFileReader, CVxvASFFileReader, CVxmMp4FileReader>(KindOfPath(szPath), ppReader);
}

u16 IVxmFileReader::CreateNewByType(u32 dwType, IVxmFileReader **ppReader)
{
    if (!ppReader) {
        return MF_ERR_REFUSED;
    }
    *ppReader = nullptr;
    return Make<IVxmFileReader, CVxvASFFileReader, CVxmMp4FileReader>(KindOfType(dwType), ppReader);
}
