/*
 * Lets the cashier choose the amount of one card payment and hands it to the delegate together
 * with the payway. The remaining value and the chosen amount start out equal; the number pad
 * replaces only the chosen one, and Done checks it, caps it and closes the screen. The button and
 * label are filled from these members, so the values may be loaded before or after the view is.
 */
#include "retail/checkout/ui/SalesCardPaywayViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "records/Payway.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/NumPadViewController.h"

#include <QVBoxLayout>

SalesCardPaywayViewController::SalesCardPaywayViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_paywayLabel(new XLNLabel(view()))
    , m_hintLabel(new XLNLabel(QStringLiteral("labelCardAmountHint"), view()))
    , m_amountButton(new XLNButton(view()))
    , m_doneButton(new XLNButton(QStringLiteral("buttonChargeCard"), view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);
    m_paywayLabel->setWordWrap(true);
    m_hintLabel->setWordWrap(true);
    m_amountButton->setObjectName(QStringLiteral("remainingValueTextField"));
    m_amountButton->setMinimumHeight(72);
    // Amounts read right-aligned, like every amount of the till; the button's own style keeps it flat
    // (a style sheet of its own would have replaced the fill with the platform's shaded button).
    m_amountButton->setTextAlignedRight(true);
    m_amountButton->setAccessibleName(QStringLiteral("amount"));
    m_doneButton->setMinimumHeight(64);
    layout->addWidget(m_paywayLabel);
    layout->addWidget(m_amountButton);
    layout->addWidget(m_hintLabel);
    layout->addStretch(1);
    layout->addWidget(m_doneButton);
    connect(m_amountButton, &QPushButton::clicked, this, [this] { openNumPad(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { didDoneButtonTapped(m_doneButton); });
}

void SalesCardPaywayViewController::loadWithRemainingValueAndPayway(std::optional<double> remainingValue,
                                                                    const std::shared_ptr<Payway>& payway)
{
    m_payway = payway;
    // An absent value stays absent and is not turned into 0: the amount button is then empty, and
    // Done refuses until an amount is entered on the pad.
    m_remainingValue = remainingValue ? std::optional<double>(withRoundedDouble(*remainingValue)) : std::nullopt;
    m_cardPayValue = m_remainingValue;
    // Before the view is loaded nothing is drawn; viewDidLoad() then fills the labels from the
    // same members.
    if (isViewLoaded())
        loadValues();
}

void SalesCardPaywayViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelCreditCard"));
    addNavigationItemType(XLNNavigationItem::Close);
    loadValues();
}

void SalesCardPaywayViewController::applySkin()
{
    XLNViewController::applySkin();
    m_amountButton->applyThemeFontName(QStringLiteral("fontCashTender"));
    m_amountButton->applyThemeTextColorName(QStringLiteral("cashierTransferViewTextColor"));
    m_amountButton->applyThemeBackgroundColorName(QStringLiteral("cashierTransferViewBackgroundColor"));
    m_paywayLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_doneButton->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
    m_doneButton->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
}

void SalesCardPaywayViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The payway's description and the formatted amount are set as finished texts, so they are
    // built again for the new language.
    loadValues();
}

void SalesCardPaywayViewController::loadValues()
{
    m_paywayLabel->setText(Payway::getDescrForPayway(m_payway));
    m_amountButton->setText(m_cardPayValue ? GlobalFormatters::currencyFormatter().stringFromNumber(*m_cardPayValue)
                                           : QString());
}

NumPadViewController* SalesCardPaywayViewController::openNumPad()
{
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDelegate(this);
    pad->setDecimalDigits(2); // the decimal formatter's fraction digits
    pad->setEnableRightLayout(true);
    pad->setColumn(QStringLiteral("amount"));
    pad->setNumPadTitle(QStringLiteral("labelAmount"));
    pad->applyMinValue(0);
    pad->applyMaxValue(m_remainingValue);
    // The pad starts from the whole remaining value, not from an earlier choice: with 50.00
    // remaining and 20.00 chosen, opening it again offers 50.00, and the 20.00 stays in force
    // until the pad's Done.
    pad->applySelectedNumber(m_remainingValue);
    pad->presentAsKeyboardFromViewController(this);
    return pad;
}

void SalesCardPaywayViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                           const QString& code)
{
    // Every other key leaves the chosen amount as it is.
    if (code != NUMPAD_BUTTON_DONE)
        return;
    const std::optional<double> value = pad->getNumberValue();
    // A pad without a number clears the chosen amount instead of falling back to the remaining
    // value, so the screen's own Done then refuses.
    m_cardPayValue = value ? std::optional<double>(withRoundedDouble(*value)) : std::nullopt;
    loadValues();
}

// The amount is rounded before it is compared with zero, so one that rounds to nothing is refused
// like a missing one.
void SalesCardPaywayViewController::didDoneButtonTapped(QObject* sender)
{
    // Nothing to charge: nothing goes to the terminal, and the screen stays for a valid amount.
    if (!m_cardPayValue || withRoundedDouble(*m_cardPayValue) <= 0) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleError"), Language::translate(QStringLiteral("alertMessageCardAmountRequired")), this);
        return;
    }
    // With 50.00 remaining, a chosen 80.00 goes out as 50.00 and a chosen 20.00 as 20.00. Without
    // a remaining value there is no cap.
    const double value = m_remainingValue ? std::min(*m_cardPayValue, *m_remainingValue) : *m_cardPayValue;
    // The delegate is called before the screen closes, as it receives this screen as an argument.
    if (m_delegate)
        m_delegate->salesCardPaywayViewControllerDidDoneButtonTappedWithCardPayValueAndPayway(this, sender, value, m_payway);
    closeVC();
}
