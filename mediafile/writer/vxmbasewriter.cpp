/*
 * Ties the semaphore's lifetime to the writer: construction creates it, destruction deletes it.
 */
#include "writer/vxmbasewriter.h"

CVxmBaseFileWriter::CVxmBaseFileWriter() : m_hSem(nullptr)
{
    UlxSemBCreate(&m_hSem);
}

CVxmBaseFileWriter::~CVxmBaseFileWriter()
{
    UlxSemDelete(m_hSem);
}
