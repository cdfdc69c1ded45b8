// The recorder's answers of the backup calls: created tasks, total sizes and
// the progress of recordings and pictures. Each record sits alone on the
// heap; counts must stay within the records and time texts terminated.
#include <memory>

#include "api/record/recbackupxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<s32> pnTask(new s32(0));
        std::unique_ptr<u64> pqwSize(new u64(0));
        ParseXmlBackUpCreateTask(vText.data(), pnTask.get(), pqwSize.get());
    }
    FuzzParseAlone(pby, n, ParseXmlBackUpAddSection);
    FuzzParseAlone(pby, n, ParseXmlImgBackUpCreateTask);
    std::unique_ptr<TNetRecBackupProgress> pProg;
    if (FuzzParseKept(pby, n, ParseXmlBackUpQueryProg, &pProg, false) != nullptr) {
        if (pProg->nNum < 0 || pProg->nNum > NET_MAX_BACKUP_SEC_NUM) {
            abort();
        }
        for (const TNetRecBackupSecState &t : pProg->atSecState) {
            FuzzCheckTerminated(t.szSysTime, sizeof(t.szSysTime));
        }
    }
    std::unique_ptr<TNetPicBackupState> pPic;
    if (FuzzParseKept(pby, n, ParseXmlImgBackUpQueryProg, &pPic, false) != nullptr &&
        (pPic->nNum < 0 || pPic->nNum > NET_MAX_BACKUP_PIC_NUM)) {
        abort();
    }
    return 0;
}
