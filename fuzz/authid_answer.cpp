// The answers of a login before there is a session: the recorder's and the
// camera's authentication id, and the push channel's access answer. Out
// fields are exactly their size, so the address checker sees any overrun.
#include "api/push/wsaccess.h"
#include "camera/ipcsession.h"
#include "core/xml/netsdkmsg.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::vector<char> vText = FuzzText(pby, n);
    std::vector<char> vId(NETSDK_AUTHID_LEN, '\0');
    if (ParseXmlGetAuthenticationid(vText.data(), vId.data())) {
        FuzzCheckTerminated(vId.data(), vId.size());
    }
    vText = FuzzText(pby, n);
    std::vector<char> vIpcId(IPC_AUTHID_LEN, '\0');
    Analvze_AuthenticationId(vText.data(), vIpcId.data());
    FuzzCheckTerminated(vIpcId.data(), vIpcId.size());
    vText = FuzzText(pby, n);
    std::vector<char> vUrl(WSACCESS_URL_LEN, '\0');
    std::vector<char> vProto(WSACCESS_PROTO_LEN, '\0');
    if (ParseXmlGetWebsocketAccess(vText.data(), vUrl.data(), vProto.data())) {
        FuzzCheckTerminated(vUrl.data(), vUrl.size());
        FuzzCheckTerminated(vProto.data(), vProto.size());
    }
    return 0;
}
