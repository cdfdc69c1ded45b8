/*
 * The data manager's message thread: the SDK's state thread queues what it
 * saw (session lost, channels changed, channel list to redraw) and this thread
 * turns each item into a signal for the pages, refetching channels on the way.
 */
#ifndef SCENARA_MSGQUEUE_H
#define SCENARA_MSGQUEUE_H

#include <stdint.h>

#include <mutex>

#include <QList>
#include <QString>
#include <QThread>

enum EMsgType : uint16_t {
    MSGTYPE_NVR_DISCONNECTED = 1000,
    MSGTYPE_CHNLIST_CHANGE = 1001,
    MSGTYPE_CHNLIST_REFRESH = 1002,
};

struct TMsgItem {
    uint32_t dwHandle;
    uint16_t wMsgType;
    char *pBuf;        // a copy of the text, or null
    uint32_t dwBufLen; // its length with the terminating zero
};

// malloc filled with zero bytes; null when malloc fails.
void *SLOTALLOC(int nSize);

class CMsgQueue : public QThread {
    Q_OBJECT
public:
    CMsgQueue();
    ~CMsgQueue() override;

    bool Push(uint32_t dwHandle, uint16_t wMsgType);
    // False, queuing nothing, for a null text or when no copy can be had.
    bool Push(uint32_t dwHandle, uint16_t wMsgType, const char *szText);

    // Ends the thread; it may sleep up to a second before it sees the request.
    void StopThread();
    // Items waiting (tests).
    int PendingCount();

signals:
    void SignalDisconnected();
    void SignalChnListChange(QString strChnId);

protected:
    void run() override;
    virtual void UpdateNvrChnList(const char *szChnId);
    // False when the notice is about another session than the current one
    // (a late notice of an earlier login): nothing is signalled then.
    virtual bool OnDisconnect(uint32_t dwHandle);

private:
    void Handle(const TMsgItem &tItem);

    QList<TMsgItem *> m_listMsg;
    std::mutex m_tListLock;
};

#endif
