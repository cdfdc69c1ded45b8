// The port's file side: the reader that play control drives while a file plays.
#include "core/proxy/vxdevproxy.h"

void CVXDevProxy::AttachFile(IVXProxyFileReader *pReader)
{
    CAutoLock tFile(&m_tFileLock);
    m_pFile = pReader != nullptr ? pReader : &m_tIdleFile;
    m_bFile = pReader != nullptr ? 1 : 0;
}
