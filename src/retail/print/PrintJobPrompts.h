#pragma once

#include <QString>

#include <functional>
#include <memory>

class XLNViewController;

// What a print job shows the cashier while it works: the progress panel of its e-invoicing send, and the word
// on the provider's answer that it decided on (a notice, or the question whether to send again now). The job
// decides; the print screens show, and install themselves as their library loads. Without them (a program of
// the records and rules alone) nothing is shown and nothing is asked: the job goes on as after "no".
class PrintJobPrompts {
public:
    enum Kind { Notice = 1, SendAgainQuestion = 2 };
    // The cashier's choice: go on (no, or OK), send again now, or none (the prompt went away unanswered).
    enum Reply { GoOn, SendAgain, Unanswered };
    using Answer = std::function<void(Reply reply)>;

    virtual ~PrintJobPrompts() = default;
    virtual void showBusy() const {}
    virtual void hideBusy() const {}
    // Shows `message` under `titleKey` over `over` (none: the application's window); `answer` hears the
    // cashier's choice once, or once that the prompt closed without one. False when nothing was shown:
    // `answer` is never called.
    virtual bool ask(Kind kind, const QString& titleKey, const QString& message, XLNViewController* over,
                     Answer answer) const;

    static const PrintJobPrompts& installed();
    static void install(std::unique_ptr<PrintJobPrompts> prompts);
};
