// The print jobs' prompts on screen: the progress panel and the application's alerts.
#include "retail/print/PrintJobPrompts.h"

#include "ui/AlertControllerMethods.h"
#include "ui/XLNProgressHUD.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Hears the alert's answer for the job, and goes with the alert.
class PrintJobAlertAnswer final : public QObject, public AlertControllerMethodsDelegate {
public:
    PrintJobAlertAnswer(AlertControllerMethods* alert, PrintJobPrompts::Answer answer)
        : QObject(alert)
        , m_answer(std::move(answer))
    {
    }
    // Closed without an answer (its screen went away), the job hears so after the alert is gone: a job
    // left waiting would never print nor send again.
    ~PrintJobAlertAnswer() override
    {
        if (auto answer = std::exchange(m_answer, nullptr))
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [answer] { answer(PrintJobPrompts::Unanswered); });
    }

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override
    {
        Q_UNUSED(alert);
        Q_UNUSED(titleKey);
        Q_UNUSED(info);
        if (auto answer = std::exchange(m_answer, nullptr))
            answer(actionType == AlertControllerMethods::ActionYes ? PrintJobPrompts::SendAgain
                                                                   : PrintJobPrompts::GoOn);
    }

private:
    PrintJobPrompts::Answer m_answer;
};

class PrintJobAlerts final : public PrintJobPrompts {
public:
    void showBusy() const override { XLNProgressHUD::showWithStatus(QStringLiteral("progressLoading")); }
    void hideBusy() const override { XLNProgressHUD::dismiss(); }

    bool ask(Kind kind, const QString& titleKey, const QString& message, XLNViewController* over,
             Answer answer) const override
    {
        const int alertKind =
            kind == SendAgainQuestion ? AlertControllerMethods::KindQuestion : AlertControllerMethods::KindOK;
        AlertControllerMethods* alert = AlertControllerMethods::showAlert(alertKind, titleKey, message, over);
        if (!alert)
            return false;
        alert->setDelegate(new PrintJobAlertAnswer(alert, std::move(answer)));
        return true;
    }
};

// At the library's load: every program with the print screens shows the jobs' prompts alike.
[[maybe_unused]] const bool printJobAlertsInstalled = [] {
    PrintJobPrompts::install(std::make_unique<PrintJobAlerts>());
    return true;
}();

} // namespace
