#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QUrl>

// Whether the back office can be reached now. The answer is kept for 10 s per address, so screens may ask
// as often as they like; a changed address is asked again at once.
class CheckConnection {
public:
    static CheckConnection& sharedCheckConnection();

    // True when an address is set and GET <url>/ping answers 200 within 3 s. Blocks the calling thread for
    // at most those 3 s when no fresh answer is kept.
    bool isConnectionEnabledForSynchroUrl();
    // Forgets the kept answer (after the address or the network changed).
    void resetCachedAnswer();

private:
    QMutex m_mutex;
    QUrl m_url;
    bool m_answer = false;
    QDeadlineTimer m_validUntil;
};
