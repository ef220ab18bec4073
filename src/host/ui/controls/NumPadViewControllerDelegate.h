#pragma once

#include <QString>

class NumPadViewController;

class NumPadViewControllerDelegate {
public:
    virtual ~NumPadViewControllerDelegate() = default;
    // Asked before a tap takes effect; false keeps the pad as it is (a refused number stays on the pad).
    virtual bool numPadViewControllerShouldContinueWithTappedButtonCode(NumPadViewController* pad, const QString& code)
    {
        Q_UNUSED(pad); Q_UNUSED(code);
        return true;
    }
    // After the tap took effect. For NUMPAD_BUTTON_DONE the number is final: read it with getNumberValue().
    virtual void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code)
    {
        Q_UNUSED(pad); Q_UNUSED(code);
    }
    // A scanner's burst (a code ending in Enter) reached the pad: it is not a number. The pad is back to
    // what it showed before the burst and, as a keyboard, closes unchanged; the owner may use the code, and
    // unless it does, the screen under the pad takes it as any scan. Not called when a pad over a screen
    // holds a number the hand typed: the pad stays with it and refuses the code.
    virtual void numPadViewControllerDidReceiveScannedCode(NumPadViewController* pad, const QString& code);
};
