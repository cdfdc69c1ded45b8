// Another program under the same display that drags a channel record, as a
// foreign drag source for the play grid's tests: it shows a small window at
// the given place, prints "ready", and on the first drag out of it prints the
// action the target took. It ends after the drag, or after 30 s.
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include "dragchninfo.h"

namespace {

class CDragSource : public QLabel {
public:
    explicit CDragSource(int nChnId) : m_nChnId(nChnId) { setText("drag me"); }

protected:
    void mousePressEvent(QMouseEvent *pEvent) override { m_bPressed = pEvent->button() == Qt::LeftButton; }
    void mouseMoveEvent(QMouseEvent *) override
    {
        if (!m_bPressed) {
            return;
        }
        m_bPressed = false;
        TDragChnInfo tInfo;
        tInfo.nChnId = m_nChnId;
        tInfo.nBitstreamId = 1;
        auto *pMime = new QMimeData;
        pMime->setData(g_szDragChnMime, DragChnInfoToBytes(tInfo));
        QDrag tDrag(this);
        tDrag.setMimeData(pMime);
        const Qt::DropAction eAction = tDrag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        printf("action=%d\n", static_cast<int>(eAction));
        fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    int m_nChnId;
    bool m_bPressed = false;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        fprintf(stderr, "usage: %s X Y CHANNEL\n", argv[0]);
        return 2;
    }
    CDragSource tSource(atoi(argv[3]));
    tSource.setGeometry(atoi(argv[1]), atoi(argv[2]), 160, 100);
    tSource.show();
    QTimer::singleShot(500, &tSource, []() {
        printf("ready\n");
        fflush(stdout);
    });
    QTimer::singleShot(30000, &app, &QApplication::quit);
    return app.exec();
}
