// The recorder's channel answers: the channel list (also read for the
// aliases), the composite-channel capabilities, the groups and a channel
// text's number. The list's entry array is exactly as long as the caller
// says, so the address checker sees a parser that writes past it.
#include "api/channels/chnxml.h"
#include "fuzztext.h"

namespace {

const u16 kEntries = 4;

void CheckEntry(const TNetNvrChnInfo &t)
{
    FuzzCheckTerminated(t.szChnAlias, sizeof(t.szChnAlias));
    FuzzCheckTerminated(t.szDevIp, sizeof(t.szDevIp));
    FuzzCheckTerminated(t.szDevModel, sizeof(t.szDevModel));
    FuzzCheckTerminated(t.szManufacturer, sizeof(t.szManufacturer));
    FuzzCheckTerminated(t.szDevVer, sizeof(t.szDevVer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    for (u32 dwNeed : {static_cast<u32>(NET_CHNLIST_NEED_ALL), static_cast<u32>(NET_CHNLIST_NEED_ALIAS)}) {
        std::vector<char> vText = FuzzText(pby, n);
        std::vector<TNetNvrChnInfo> vEntries(kEntries);
        TNetNvrChnList tList;
        tList.wChnNum = kEntries;
        tList.ptChnInfo = vEntries.data();
        ParseXmlGetNvrChnList(vText.data(), &tList, dwNeed);
        for (const TNetNvrChnInfo &t : vEntries) {
            CheckEntry(t);
        }
    }

    std::vector<char> vText = FuzzText(pby, n);
    TNetCompositeChnCap tCap;
    if (ParseXmlGetNvrCompositeChnCap(vText.data(), &tCap) && tCap.wChnNum > NET_MAX_COMPOSITE_CHN_NUM) {
        abort();
    }

    vText = FuzzText(pby, n);
    TNetChnAliasList tAliases;
    memset(&tAliases, 0, sizeof(tAliases));
    if (ParseXmlGetChnAlias(vText.data(), &tAliases)) {
        if (tAliases.wChnNum > NET_MAX_CHN_ALIAS_NUM) {
            abort();
        }
        for (const TNetChnAliasInfo &t : tAliases.atChnAlias) {
            FuzzCheckTerminated(t.szChnAlias, sizeof(t.szChnAlias));
        }
    }

    vText = FuzzText(pby, n);
    TNetChnGroupList tGroups;
    if (ParseXmlGetChnGroupList(vText.data(), &tGroups)) {
        if (tGroups.wGroupNum > NET_MAX_CHN_GROUP_NUM) {
            abort();
        }
        for (u16 i = 0; i < tGroups.wGroupNum; ++i) {
            FuzzCheckTerminated(tGroups.atGroup[i].szGroupAlias, sizeof(tGroups.atGroup[i].szGroupAlias));
            if (tGroups.atGroup[i].wChnNum > NET_MAX_GROUP_CHN_NUM) {
                abort();
            }
        }
    }

    vText = FuzzText(pby, n);
    s32 nChnId = 0;
    ParseXmlChnStr2ChnId(vText.data(), &nChnId);
    return 0;
}
