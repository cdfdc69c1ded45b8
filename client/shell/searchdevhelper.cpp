/*
 * Searches the local networks for devices by sending probes and collecting the replies in a map.
 * Start empties the map and sends a probe from each address of the running interfaces, loopback
 * aside; the two sockets bound in the constructor receive the answers. OnUdpReadyReadyRead filters
 * datagrams by size, tag and message id, ParseReply decodes the fields, and ParseBroadcastPackage
 * files the record under its address text and emits SignalListChange. The map is read and changed
 * under m_tMutex, and datagrams are ignored while m_bRunning is false.
 */
#include "searchdevhelper.h"

#include <stdio.h>
#include <string.h>

#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QStringList>
#include <QUdpSocket>

#include "clientlog.h"
#include "commonfunc.h"

namespace {
// The message id occupies bytes 16 and 17, so 18 bytes is the least that can be told apart as a
// reply.
const int kMinDatagram = 18;
const int kMaxDatagram = 2048;
const uint16_t kTagActivated = 0xF7F7;
const uint16_t kTagExtended = 0xF7F8;

// Reads of a reply, each checked against its length first.
class CReply {
public:
    // Keeps a reference, not a copy: the byte array must outlive the reader.
    explicit CReply(const QByteArray &byte) : m_byte(byte) {}
    // Subtracting from the size avoids a sum that could overflow. In 18 bytes, Has(16, 2) holds
    // because 16 <= 16, and Has(17, 2) does not. The readers below do not check, so a caller asks
    // this first.
    bool Has(int nPos, int nLen) const { return nPos >= 0 && nLen >= 0 && nPos <= m_byte.size() - nLen; }
    uint8_t U8(int nPos) const { return static_cast<uint8_t>(m_byte[nPos]); }
    // Numbers are big-endian: the bytes 0x00 0x02 give 2.
    uint16_t U16(int nPos) const { return static_cast<uint16_t>(U8(nPos) << 8 | U8(nPos + 1)); }
    // The text of a field, up to its first zero.
    QByteArray Text(int nPos, int nLen) const
    {
        QByteArray byte = m_byte.mid(nPos, nLen);
        int nZero = byte.indexOf('\0');
        return nZero >= 0 ? byte.left(nZero) : byte;
    }
    const char *Raw(int nPos) const { return m_byte.constData() + nPos; }

private:
    const QByteArray &m_byte;
};

// Cuts the text to nSize - 1 bytes and closes it with a zero; nSize must be at least 1, or the
// subtraction wraps around.
void CopyText(char *pDst, size_t nSize, const QByteArray &byte)
{
    size_t nLen = qMin(static_cast<size_t>(byte.size()), nSize - 1);
    memcpy(pDst, byte.constData(), nLen);
    pDst[nLen] = '\0';
}

// The address is not compared, since the caller has already found the record by its address key.
bool SameDevice(const TSearchDevInfo &a, const TSearchDevInfo &b)
{
    return strcmp(a.szDevName, b.szDevName) == 0 && strcmp(a.szDevModel, b.szDevModel) == 0 &&
           strcmp(a.szSoftVer, b.szSoftVer) == 0 && a.dwActiveState == b.dwActiveState;
}
}  // namespace

CSearchDevHelper::CSearchDevHelper(QObject *pParent) : QObject(pParent)
{
    qRegisterMetaType<TSDHIpAddr>("TSDHIpAddr");
    m_RcvIpv4UDPSock = new QUdpSocket(this);
    m_RcvIpv6UDPSock = new QUdpSocket(this);
    // The port must be shared, because Start binds its sending sockets to the same port while this
    // one stays open.
    m_RcvIpv4UDPSock->bind(QHostAddress::Any, PORT_IPV4, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    m_RcvIpv6UDPSock->bind(QHostAddress::AnyIPv6, PORT_IPV6, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    // Both sockets use one slot, which tells them apart through sender().
    connect(m_RcvIpv4UDPSock, SIGNAL(readyRead()), this, SLOT(OnUdpReadyReadyRead()));
    connect(m_RcvIpv6UDPSock, SIGNAL(readyRead()), this, SLOT(OnUdpReadyReadyRead()));
}

QByteArray CSearchDevHelper::BuildProbe(const QString &strHardwareAddress)
{
    // Layout: tag at 0, hardware address at 4 to 9, message id at 16 and 17, version text with its
    // closing zero at 18 to 25. The other bytes stay zero.
    QByteArray byteProbe(PROBE_SIZE, '\0');
    QStringList listParts = strHardwareAddress.split(':');
    if (listParts.size() != 6) {
        listParts = strHardwareAddress.split('-');
    }
    if (listParts.size() != 6) {
        return byteProbe;  // no usable address: all zero, still sent
    }
    memcpy(byteProbe.data(), "NDT1", 4);
    for (int i = 0; i < 6; i++) {
        // Reads the part as hexadecimal, so "1F" becomes 31; a part that is not a number becomes
        // 0.
        byteProbe[4 + i] = static_cast<char>(listParts[i].toUInt(nullptr, 16));
    }
    byteProbe[17] = 1;  // message id 1, big-endian at 16
    memcpy(byteProbe.data() + 18, "1.3.0.0", 8);
    return byteProbe;
}

void CSearchDevHelper::Start()
{
    {
        QMutexLocker tLocker(&m_tMutex);
        m_mapDev.clear();
        // Stays set when the probes are turned off below: only the sending is skipped, and replies
        // that arrive are still taken in.
        m_bRunning = true;
    }
    // The probes go to every network the machine is on; a run that must stay
    // on this machine (a demo, a test) turns them off.
    if (qEnvironmentVariable("SCENARA_LAN_SEARCH") == QLatin1String("off")) {
        SCENARA_LOG(3, "SCENARA_LAN_SEARCH=off: no probes sent\n");
        return;
    }
    for (const QNetworkInterface &tIf : QNetworkInterface::allInterfaces()) {
        if (!(tIf.flags() & QNetworkInterface::IsRunning) || (tIf.flags() & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        SCENARA_LOG(5, "hardwareAddress:%s\n", qPrintable(tIf.hardwareAddress()));
        const QByteArray byteProbe = BuildProbe(tIf.hardwareAddress());
        for (const QNetworkAddressEntry &tEntry : tIf.addressEntries()) {
            // A socket for this one address, closed again at the end of the loop pass; answers are
            // read from the two member sockets.
            QUdpSocket tSock;
            bool bRet = tSock.bind(tEntry.ip(), PORT_IPV4, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
            SCENARA_LOG(5, "bRet:%d, ip:%s\n", bRet, qPrintable(tEntry.ip().toString()));
            // Each destination suits one family; the other would only fail.
            if (tEntry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                tSock.writeDatagram(byteProbe, QHostAddress(QHostAddress::Broadcast), PORT_IPV4);
            } else {
                // Linux sends link-local multicast only on the interface named.
                QHostAddress tAllNodes("ff02::1");
                tAllNodes.setScopeId(tIf.name());
                tSock.writeDatagram(byteProbe, tAllNodes, PORT_IPV6);
            }
        }
    }
}

// The receiving sockets stay bound, so a later Start need not open them again. Neither Start nor
// Stop emits SignalListChange, although both empty the map.
void CSearchDevHelper::Stop()
{
    SCENARA_LOG(4, "start\n");
    {
        QMutexLocker tLocker(&m_tMutex);
        m_mapDev.clear();
        m_bRunning = false;
    }
    SCENARA_LOG(4, "end\n");
}

QMap<QString, TSearchDevInfo> CSearchDevHelper::GetDevList()
{
    QMutexLocker tLocker(&m_tMutex);
    return m_mapDev;
}

void CSearchDevHelper::OnUdpReadyReadyRead()
{
    // Null when the slot is called directly rather than through a signal.
    QUdpSocket *pSock = qobject_cast<QUdpSocket *>(sender());
    if (pSock == nullptr) {
        return;
    }
    const bool bIsIpv4 = pSock == m_RcvIpv4UDPSock;
    if (m_bRunning) {
        SCENARA_LOG(3, "bIsIpv4:%d, m_RcvIpv4UDPSock:%p, m_RcvIpv6UDPSock:%p\n", bIsIpv4,
                    static_cast<void *>(m_RcvIpv4UDPSock), static_cast<void *>(m_RcvIpv6UDPSock));
    }
    while (pSock->hasPendingDatagrams()) {
        // pendingDatagramSize() and readDatagram() give -1 on failure; raised to 0, this leaves an
        // empty array that the size test drops.
        QByteArray byteRecvData(static_cast<int>(qMax<qint64>(pSock->pendingDatagramSize(), 0)), '\0');
        qint64 nRead = pSock->readDatagram(byteRecvData.data(), byteRecvData.size());
        byteRecvData.truncate(static_cast<int>(qMax<qint64>(nRead, 0)));
        if (byteRecvData.size() < kMinDatagram || byteRecvData.size() > kMaxDatagram) {
            continue;
        }
        // The datagram has been taken off the socket by now, so one that arrives while stopped is
        // dropped.
        if (!m_bRunning) {
            return;
        }
        SCENARA_LOG(3, "byteRecvData.data():%s\n", byteRecvData.constData());
        if (!byteRecvData.startsWith("NDT1") && !byteRecvData.startsWith("NDT2")) {
            continue;
        }
        CReply tReply(byteRecvData);
        const uint16_t wMsgId = tReply.U16(16);
        SCENARA_LOG(3, "tHeader.wMsgID:%u\n", wMsgId);
        if (wMsgId != 2) {
            continue;  // our own probes come back with id 1
        }
        char achMac[32];
        snprintf(achMac, sizeof(achMac), "%02X-%02X-%02X-%02X-%02X-%02X", tReply.U8(4), tReply.U8(5), tReply.U8(6),
                 tReply.U8(7), tReply.U8(8), tReply.U8(9));
        SCENARA_LOG(3, "strMac:%s\n", achMac);
        ParseBroadcastPackage(byteRecvData, bIsIpv4);
    }
}

// *ptInfo is cleared once the message id has been accepted and may be partly filled when a later
// check fails, so its contents count only when the result is true.
bool CSearchDevHelper::ParseReply(const QByteArray &byteDatagram, bool bIsIpv4, TSearchDevInfo *ptInfo)
{
    CReply tReply(byteDatagram);
    SCENARA_LOG(3, "bytePkg:%u\n", static_cast<unsigned>(byteDatagram.size()));
    if (!tReply.Has(0, kMinDatagram) || tReply.U16(16) != 2) {
        return false;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    // Every field is checked against the length before it is read; a reply
    // whose fields run past its end is dropped.
    if (!tReply.Has(112, 4)) {
        SCENARA_LOG(3, "not Support!!!\n");
        return false;
    }
    const uint8_t byNameFlag = tReply.U8(112);
    const uint8_t byModelFlag = tReply.U8(113);
    const uint8_t byBlockFlag = tReply.U8(115);
    // nPos walks over the optional parts to the tag. With none of them the tag is at 120; with
    // name, model and block it is at 164 + 33 + 15 = 212.
    int nPos = 120;
    if (byNameFlag == 0) {
        CopyText(ptInfo->szDevName, sizeof(ptInfo->szDevName), "-");
    } else {
        if (!tReply.Has(120, 32)) {
            SCENARA_LOG(3, "not Support!!!\n");
            return false;
        }
        QByteArray byteName = tReply.Text(120, 32);
        // With flag 2 the bytes are taken as UTF-8 already; otherwise they are converted from
        // Latin-1. That at most doubles 32 bytes to 64, which szDevName can hold.
        if (byNameFlag != 2) {
            byteName = QString::fromLatin1(byteName).toUtf8();
        }
        CopyText(ptInfo->szDevName, sizeof(ptInfo->szDevName), byteName);
        nPos = 164;
    }
    // With another flag value the model stays empty from the memset, and nPos does not move.
    if (byModelFlag == 1) {
        if (!tReply.Has(nPos, 33)) {
            SCENARA_LOG(3, "not Support!!!\n");
            return false;
        }
        CopyText(ptInfo->szDevModel, sizeof(ptInfo->szDevModel), tReply.Text(nPos, 32));
        nPos += 33;
    }
    if (byBlockFlag == 1) {
        nPos += 15;
    }
    // The 66 bytes are the tag and 64 bytes of software version. Has comes first because U16 does
    // not check the length; an unknown tag where the walk ended drops the reply.
    if (!tReply.Has(nPos, 66) || (tReply.U16(nPos) != kTagActivated && tReply.U16(nPos) != kTagExtended)) {
        SCENARA_LOG(3, "not Support!!!\n");
        return false;
    }
    const uint16_t wTag = tReply.U16(nPos);
    CopyText(ptInfo->szSoftVer, sizeof(ptInfo->szSoftVer), tReply.Text(nPos + 2, 64));
    uint8_t abyIpv6[16] = {};
    if (wTag == kTagActivated) {
        ptInfo->dwActiveState = SEARCHDEV_ACTIVATED;
    } else {
        // This one check covers the state at 66, the version at 100 and the IPv6 address at 182 to
        // 197, counted from the tag. With the tag at 212 the reply needs 450 bytes.
        if (!tReply.Has(nPos, 238)) {
            SCENARA_LOG(3, "not Support!!!\n");
            return false;
        }
        const uint16_t wState = tReply.U16(nPos + 66);
        ptInfo->dwActiveState = wState == 0        ? SEARCHDEV_NOT_ACTIVATED
                                : wState == 1      ? SEARCHDEV_ACTIVATED
                                : wState == 0xFFFF ? SEARCHDEV_ABNORMAL
                                                   : SEARCHDEV_UNKNOWN;
        const QByteArray byteVer = tReply.Text(nPos + 100, 16);
        // Numbers missing from the text stay 0, so "1.2" is read as 1.2.0.0.
        int anVer[4] = {0, 0, 0, 0};
        sscanf(byteVer.constData(), "%d.%d.%d.%d", &anVer[0], &anVer[1], &anVer[2], &anVer[3]);
        if (anVer[0] == 1 && anVer[1] < 3) {
            SCENARA_LOG(3, "verCur[%s] not Support!!!\n", byteVer.constData());
            return false;
        }
        memcpy(abyIpv6, tReply.Raw(nPos + 182), 16);
    }
    ptInfo->tIpAddr.eIpVersion = bIsIpv4 ? 0 : 1;
    if (bIsIpv4) {
        // Copied byte for byte, which keeps network order. Offset 20 lies well within the length
        // that the check at 112 has established.
        memcpy(&ptInfo->tIpAddr.dwIPv4, tReply.Raw(20), 4);
    } else {
        memcpy(ptInfo->tIpAddr.abyIPv6, abyIpv6, 16);
    }
    return true;
}

// The map key is the address given inside the reply, not the sender's, so repeated answers for one
// address share a record.
void CSearchDevHelper::ParseBroadcastPackage(QByteArray byteDatagram, bool bIsIpv4)
{
    TSearchDevInfo tInfo;
    if (!ParseReply(byteDatagram, bIsIpv4, &tInfo)) {
        return;
    }
    QString strKey;
    if (bIsIpv4) {
        std::string strIp;
        IpV4ToString(strIp, tInfo.tIpAddr.dwIPv4);
        strKey = QString::fromUtf8(strIp.c_str());
    } else {
        char achIp[64] = "";
        inet_ntop_ex(ADDR_FAMILY_IPV6, tInfo.tIpAddr.abyIPv6, achIp, sizeof(achIp));
        strKey = QString::fromUtf8(achIp);
    }
    {
        QMutexLocker tLocker(&m_tMutex);
        auto it = m_mapDev.constFind(strKey);
        // A repeat with the same details ends here without a signal; a changed name, model,
        // version or state replaces the record.
        if (it != m_mapDev.constEnd() && SameDevice(it.value(), tInfo)) {
            SCENARA_LOG(3, "The same already exists %s: %s\n", bIsIpv4 ? "ipv4" : "ipv6", qPrintable(strKey));
            return;
        }
        m_mapDev.insert(strKey, tInfo);
    }
    // Emitted after the lock is released: a directly connected slot may call GetDevList, which
    // takes the same non-recursive mutex and would otherwise block forever.
    emit SignalListChange();
}
