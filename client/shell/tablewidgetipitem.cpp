/*
 * Keeps family, address text and port under the item's own data roles, so that sorting reads them
 * from the roles of both cells and not from the text shown.
 */
#include "tablewidgetipitem.h"

#include <QStringList>

namespace {
// "192.168.1.5" -> "192.168.001.005", so that texts compare as numbers.
QString Padded(const QStringList &listParts)
{
    // A positive width fills on the left: "5" becomes "005". The list must hold four parts, which
    // operator< checks before it calls.
    return QString("%1.%2.%3.%4")
        .arg(listParts[0], 3, '0')
        .arg(listParts[1], 3, '0')
        .arg(listParts[2], 3, '0')
        .arg(listParts[3], 3, '0');
}
}  // namespace

CTableWidgetIPItem::CTableWidgetIPItem(const QString &strAddr, bool bIpv4, int nPort) : QTableWidgetItem(strAddr)
{
    setData(IPITEM_ROLE_ISIPV4, bIpv4);
    setData(IPITEM_ROLE_ADDR, strAddr);
    setData(IPITEM_ROLE_PORT, nPort);
}

bool CTableWidgetIPItem::operator<(const QTableWidgetItem &tOther) const
{
    const bool bThisV4 = data(IPITEM_ROLE_ISIPV4).toBool();
    const bool bOtherV4 = tOther.data(IPITEM_ROLE_ISIPV4).toBool();
    if (bThisV4 != bOtherV4) {
        return bThisV4;
    }
    const QString strThis = data(IPITEM_ROLE_ADDR).toString();
    const QString strOther = tOther.data(IPITEM_ROLE_ADDR).toString();
    if (!bThisV4) {
        return strThis > strOther;
    }
    const QStringList listThis = strThis.split('.');
    const QStringList listOther = strOther.split('.');
    if (listThis.size() == 4 && listOther.size() == 4) {
        return Padded(listThis) < Padded(listOther);
    }
    // Texts without four parts on both sides are ordered by their number of parts; with equal
    // counts neither is less.
    return listThis.size() < listOther.size();
}
