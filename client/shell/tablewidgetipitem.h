/*
 * The address cell of the found-device table: IPv4 addresses first, in
 * numeric order, then IPv6 addresses.
 */
#ifndef SCENARA_TABLEWIDGETIPITEM_H
#define SCENARA_TABLEWIDGETIPITEM_H

#include <QObject>
#include <QTableWidgetItem>

enum {
    IPITEM_ROLE_ISIPV4 = Qt::UserRole + 1,
    IPITEM_ROLE_ADDR = Qt::UserRole + 2,
    IPITEM_ROLE_PORT = Qt::UserRole + 3,
};

class CTableWidgetIPItem : public QObject, public QTableWidgetItem {
    Q_OBJECT
public:
    CTableWidgetIPItem(const QString &strAddr, bool bIpv4, int nPort = 80);

    bool operator<(const QTableWidgetItem &tOther) const override;
};

#endif
