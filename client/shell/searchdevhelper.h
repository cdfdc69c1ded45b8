/*
 * Finds recorders and cameras on the local networks: a probe broadcast from
 * every running interface (IPv4 to 255.255.255.255:5513, IPv6 to
 * ff02::1:5514), one record per device address from the replies. Runs on the
 * GUI thread.
 */
#ifndef SCENARA_SEARCHDEVHELPER_H
#define SCENARA_SEARCHDEVHELPER_H

#include <stdint.h>

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

class QUdpSocket;

// The address head of a found device.
typedef struct TSDHIpAddr {
    uint32_t eIpVersion;  // 0: the reply came on the IPv4 socket, 1: on the IPv6 socket
    uint32_t dwReserved;  // left 0
    uint32_t dwIPv4;      // network byte order (IPv4 replies)
    uint8_t abyIPv6[16];  // IPv6 replies
} TSDHIpAddr;
Q_DECLARE_METATYPE(TSDHIpAddr)

enum ESearchDevActiveState {
    SEARCHDEV_ACTIVATED = 1,
    SEARCHDEV_NOT_ACTIVATED = 2,
    SEARCHDEV_ABNORMAL = 3,
    SEARCHDEV_UNKNOWN = 4,
};

typedef struct TSearchDevInfo {
    TSDHIpAddr tIpAddr;
    char szDevName[257];   // UTF-8, or "-"
    char szDevModel[257];
    uint32_t dwActiveState;  // ESearchDevActiveState
    char szSoftVer[256];
    uint32_t dwReserved;   // left 0
} TSearchDevInfo;

class CSearchDevHelper : public QObject {
    Q_OBJECT

public:
    enum { PORT_IPV4 = 5513, PORT_IPV6 = 5514, PROBE_SIZE = 34 };

    explicit CSearchDevHelper(QObject *pParent = nullptr);

    void Start();
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // A copy of the device map (key: the device's address text), taken under the lock.
    QMap<QString, TSearchDevInfo> GetDevList();

    // The probe an interface with this hardware address text sends.
    static QByteArray BuildProbe(const QString &strHardwareAddress);
    // Reads one reply into *ptInfo; false for a reply that is dropped.
    static bool ParseReply(const QByteArray &byteDatagram, bool bIsIpv4, TSearchDevInfo *ptInfo);
    void ParseBroadcastPackage(QByteArray byteDatagram, bool bIsIpv4);

signals:
    void SignalListChange();

private slots:
    void OnUdpReadyReadyRead();

private:
    bool m_bRunning = false;
    QUdpSocket *m_RcvIpv4UDPSock = nullptr;
    QUdpSocket *m_RcvIpv6UDPSock = nullptr;
    QMutex m_tMutex;
    QMap<QString, TSearchDevInfo> m_mapDev;
};

#endif
