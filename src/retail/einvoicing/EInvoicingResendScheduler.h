#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Queues the e-invoicing resend packet on the host synchroniser: once when started (start-up has
// finished) and then every "EInvoicingResendMinutes" (settings.ini; 5 by default, 0 turns the repeat off).
// Never a second packet while one is queued or running: a packet counts as running until the
// synchroniser reports it done.
class EInvoicingResendScheduler : public QObject {
    Q_OBJECT
public:
    static inline const QString ResendMinutesKey = QStringLiteral("EInvoicingResendMinutes");
    static constexpr int FirstPacketDelayMilliseconds = 2000;

    explicit EInvoicingResendScheduler(QObject* parent = nullptr);
    ~EInvoicingResendScheduler() override;

    void start();
    // Queues a packet unless one is queued or running; true when it queued one.
    bool queuePacket();
    bool isPacketPending() const { return m_pending; }
    // The repeat in milliseconds; 0 when off.
    static int resendIntervalMilliseconds();

signals:
    // A run's answers settled documents but could not be saved (a full disk): the cashier must hear it.
    void answersNotStored(const QString& message);
    // No document is posted because the answer journal cannot be used: said once in a run.
    void journalUnusable(const QString& message);

private:
    QTimer m_timer;
    bool m_pending = false;
    bool m_toldJournalUnusable = false;
};
