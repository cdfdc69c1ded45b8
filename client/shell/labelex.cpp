/*
 * Keeps the full text apart from the shown one, so that each resize can elide afresh and a widened
 * label regains its text.
 */
#include "labelex.h"

#include <QFontMetrics>

void CLabelEx::SetElidedText(QString strText)
{
    m_strFullText = strText;
    UpdateElidedText();
}

void CLabelEx::UpdateElidedText()
{
    const QString strShown = fontMetrics().elidedText(m_strFullText, Qt::ElideRight, width());
    setText(strShown);
    setToolTip(strShown != m_strFullText ? m_strFullText : QString());
}

void CLabelEx::resizeEvent(QResizeEvent *pEvent)
{
    QLabel::resizeEvent(pEvent);
    UpdateElidedText();
}
