/*
 * Keeps at most one resend packet of this scheduler outstanding. The timer and outside callers
 * both go through queuePacket(), which sets m_pending; the observer clears it when the
 * synchroniser's notification carries this packet's status, and passes two of its error codes on
 * as signals.
 */
#include "retail/einvoicing/EInvoicingResendScheduler.h"

#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"

#include <cmath>
#include <algorithm>

EInvoicingResendScheduler::EInvoicingResendScheduler(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { queuePacket(); });
    NotificationCenter::defaultCenter().addObserver(this, SYNC_POST_NOTIF, [this](const Notification& n) {
        const auto status = SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_SEND_API_EINVOICING, n);
        if (!status)
            return;
        // Cleared before the signals go out, so a slot called directly can already queue the next
        // packet.
        m_pending = false;
        if (status->synchroHasError && status->error_code == EInvoicingPacket::AnswersNotStoredCode)
            emit answersNotStored(status->error_text);
        // Every run says it again in its status; the cashier hears it once.
        if (status->synchroHasError && status->error_code == EInvoicingPacket::JournalUnusableCode && !m_toldJournalUnusable) {
            m_toldJournalUnusable = true;
            emit journalUnusable(status->error_text);
        }
    });
}

EInvoicingResendScheduler::~EInvoicingResendScheduler()
{
    // The observer's lambda captures this, so it must not outlive the object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

int EInvoicingResendScheduler::resendIntervalMilliseconds()
{
    bool ok = false;
    const double minutes = SettingsBundle::readFromSettingsValueForKey(ResendMinutesKey, 5).toDouble(&ok);
    if (!ok || !std::isfinite(minutes) || minutes <= 0)
        return 0;
    // Capped at a day, 86400000 ms, which fits an int; 0.5 minutes gives 30000.
    return int(std::min(minutes, 24.0 * 60.0) * 60000.0);
}

void EInvoicingResendScheduler::start()
{
    // A moment after start-up, so the first screen is drawn before the synchroniser takes the database.
    QTimer::singleShot(FirstPacketDelayMilliseconds, this, [this] {
        queuePacket();
        // Read once per start(), so a later settings change does not alter a running timer.
        const int interval = resendIntervalMilliseconds();
        if (interval > 0)
            m_timer.start(interval);
    });
}

bool EInvoicingResendScheduler::queuePacket()
{
    if (m_pending)
        return false;
    // Set before addPacket, so a report made during that call is not overwritten.
    m_pending = true;
    SynchroDB::sharedSynchroDB().addPacket(EInvoicingPacket::newPacketStatus());
    return true;
}
