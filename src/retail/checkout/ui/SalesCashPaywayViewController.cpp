/*
 * Takes the cash handed over, either by tapping pictures of notes and coins or by typing on a
 * number pad, and shows the amount given and the amount to return. Both ways of input feed
 * m_tender, which keeps the counts and sums and decides whether Done is allowed. refreshLabels()
 * copies that state to the screen, so a handler that changes m_tender must end with it. Done tells
 * the delegate, which is given this screen and no amount, and then closes.
 */
#include "retail/checkout/ui/SalesCashPaywayViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Payway.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/controls/NumPadViewController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

SalesCashPaywayViewController::SalesCashPaywayViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_cashValueLabel(new XLNLabel(view()))
    , m_returnValueLabel(new XLNLabel(view()))
    , m_exactlyButton(new XLNButton(QStringLiteral("labelExact"), view()))
    , m_cancelButton(new XLNButton(QStringLiteral("buttonClear"), view()))
    , m_coinModeButton(new XLNButton(view()))
    , m_numModeButton(new XLNButton(view()))
    , m_collectionsContainerView(new QWidget(view()))
    , m_numPadContainerView(new QWidget(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(8);

    // The amount due heads the screen's body: the bar between Close and Done is too narrow for it.
    m_dueTitleLabel = new XLNLabel(view());
    m_dueTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_dueTitleLabel->setWordWrap(true);
    layout->addWidget(m_dueTitleLabel);
    m_cashValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_returnValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_cashValueLabel);
    layout->addWidget(m_returnValueLabel);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    for (XLNButton* mode : {m_coinModeButton, m_numModeButton}) {
        // Qt flips a checkable button on each tap, so a tap on the mode already active would
        // uncheck it; showPad() sets both buttons again after every tap.
        mode->setCheckable(true);
        mode->setFixedSize(64, 56);
    }
    m_coinModeButton->applyImageName(QStringLiteral("cashButton"));
    m_numModeButton->applyImageName(QStringLiteral("mathIcon"));
    m_coinModeButton->setAccessibleName(QStringLiteral("counter"));
    m_numModeButton->setAccessibleName(QStringLiteral("pad"));
    m_exactlyButton->setCheckable(true);
    m_exactlyButton->setMinimumHeight(56);
    m_cancelButton->setMinimumHeight(56);
    buttons->addWidget(m_coinModeButton);
    buttons->addWidget(m_numModeButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_exactlyButton);
    layout->addLayout(buttons);

    // Notes three across in two rows, coins in one row under them.
    auto* pieces = new QVBoxLayout(m_collectionsContainerView);
    pieces->setContentsMargins(0, 0, 0, 0);
    auto* notes = new QGridLayout();
    notes->setSpacing(6);
    auto* coins = new QHBoxLayout();
    coins->setSpacing(6);
    const auto& noteList = m_tender.banknotes();
    // Tile i stands for entry i of the tender's list: the tap passes this index on, and
    // refreshLabels() reads the count by it. Tiles and entries must therefore stay in the same
    // order. The coins below follow the same rule.
    for (int i = 0; i < noteList.size(); ++i) {
        auto* button = new CashPieceTile(m_collectionsContainerView);
        button->applyImageName(noteList.at(i).imageName);
        // This size holds only until applySkin() sets 96 by 48.
        button->setIconSize(QSize(150, 75));
        button->setMinimumSize(120, 72);
        button->setAccessibleName(noteList.at(i).code);
        connect(button, &QPushButton::clicked, this, [this, i] { didBankNoteTapped(i); });
        // Entry 4, for example, goes to row 1, column 1 (4 / 3 and 4 % 3).
        notes->addWidget(button, i / 3, i % 3);
        m_noteButtons.append(button);
    }
    const auto& coinList = m_tender.coins();
    for (int i = 0; i < coinList.size(); ++i) {
        auto* button = new CashPieceTile(m_collectionsContainerView);
        button->applyImageName(coinList.at(i).imageName);
        button->setIconSize(QSize(52, 52));
        button->setMinimumSize(60, 64);
        button->setAccessibleName(coinList.at(i).code);
        connect(button, &QPushButton::clicked, this, [this, i] { didCoinTapped(i); });
        coins->addWidget(button);
        m_coinButtons.append(button);
    }
    // Spare height is shared two to one, so with two rows of notes each row of pieces gets about
    // the same height.
    pieces->addLayout(notes, 2);
    pieces->addLayout(coins, 1);
    auto* stack = new QGridLayout();
    // Both containers occupy the same grid cell, so changing the mode moves nothing else on the
    // screen; showPad() keeps one of them hidden.
    stack->addWidget(m_collectionsContainerView, 0, 0);
    stack->addWidget(m_numPadContainerView, 0, 0);
    layout->addLayout(stack, 1);

    // The handlers hang on clicked and not on toggled, because refreshLabels() and showPad() call
    // setChecked() themselves. That call does not emit clicked, so no handler is started by a mere
    // redraw.
    connect(m_exactlyButton, &QPushButton::clicked, this, [this] { didExactlyButtonTapped(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { didCancelButtonTapped(); });
    connect(m_coinModeButton, &QPushButton::clicked, this, [this] { didCoinButtonTapped(); });
    connect(m_numModeButton, &QPushButton::clicked, this, [this] { didNumButtonTapped(); });
}

void SalesCashPaywayViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    // The Done item has to exist before the steps below, which attach a reason to the right bar
    // button and enable or fade it.
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonDone"));
    // Done waits for the cash given: with nothing counted, a tap on it says what to tap first.
    XLNFadedReason::attach(rightBarButton(), [this] {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessageCashNothingCounted"), this);
    });
    // The pad is created here even when the pieces are shown first, so it is ready to take the
    // focus when showPad(true) is called.
    setChildViewControllerToView(numPadViewController(), m_numPadContainerView);
    // Emptied before the labels are drawn, so the screen first shows a tender with nothing
    // counted.
    m_tender.clear();
    refreshLabels();
    m_coinModeButton->setChecked(m_viewType == 1);
    m_numModeButton->setChecked(m_viewType == 2);
}

// The view type picks the first mode: 1 shows the pieces, 2 the pad. With another value showPad()
// is not called here.
void SalesCashPaywayViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    if (m_viewType == 1)
        showPad(false);
    else if (m_viewType == 2)
        showPad(true);
}

void SalesCashPaywayViewController::applySkin()
{
    XLNViewController::applySkin();
    m_cashValueLabel->applyThemeFontName(QStringLiteral("fontCashTender"));
    m_cashValueLabel->applyThemeTextColorName(QStringLiteral("salesCashPaywayCashValueLabelTextColor"));
    m_returnValueLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_dueTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_returnValueLabel->applyThemeTextColorName(QStringLiteral("salesCashPaywayRemainingValueLabelTextColor"));
    m_exactlyButton->applyThemeBackgroundColorName(QStringLiteral("salesCashPaywayExactlyButtonTextColor"));
    m_exactlyButton->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
    // A light button: the clearing colour stays readable (red on the primary blue was not).
    m_cancelButton->applyButtonStyle(XLNButton::Secondary);
    m_cancelButton->applyThemeTextColorName(QStringLiteral("salesCashPaywayCancelButtonTextColor"));
    for (CashPieceTile* piece : m_noteButtons + m_coinButtons) {
        piece->applyThemeBackgroundColorName(QStringLiteral("salesCashPaywayPieceBackgroundColor"));
        piece->applyThemeTextColorName(QStringLiteral("themeColor5"));
    }
    // The kit gives every button icon its bar size; pieces are shown as large as a finger needs them.
    for (CashPieceTile* note : m_noteButtons)
        note->setIconSize(QSize(96, 48));
    for (CashPieceTile* coin : m_coinButtons)
        coin->setIconSize(QSize(52, 52));
}

void SalesCashPaywayViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // Handing back the tender's own value leaves the tender untouched, because an equal value is
    // skipped there; only the title and the labels are rebuilt in the new language.
    setRemainingValue(m_tender.remainingValue());
}

void SalesCashPaywayViewController::setRemainingValue(std::optional<double> value)
{
    // The comparison covers absent values too: two absent ones are equal, while an absent one
    // differs from 0.
    if (value != m_tender.remainingValue())
        m_tender.setRemainingValue(value);
    QString title = Language::translate(QStringLiteral("labelRemainingCash"));
    // With 12.50 due the formatted amount follows the title after a colon; with nothing or 0 due
    // the title stands alone.
    if (value && *value != 0)
        title += QStringLiteral(": %1").arg(GlobalFormatters::currencyFormatter().stringFromNumber(*value));
    m_dueTitleLabel->setText(title);
    refreshLabels();
}

// The pad is built on the first call and the same one is returned afterwards. Until then m_numPad
// is null, which is why the other methods test it.
NumPadViewController* SalesCashPaywayViewController::numPadViewController()
{
    if (!m_numPad) {
        m_numPad = newFromXib<NumPadViewController>();
        // Values from the pad come back through the edit delegate method further down, which
        // passes them to the tender.
        m_numPad->setEditTextViewDelegate(this);
        m_numPad->setDecimalDigits(2);
        m_numPad->applyMinValue(0);
        m_numPad->setEnableRightLayout(true);
    }
    return m_numPad;
}

void SalesCashPaywayViewController::refreshLabels()
{
    m_cashValueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_tender.cashValue()));
    m_returnValueLabel->setText(QStringLiteral("(%1)").arg(GlobalFormatters::currencyFormatter().stringFromNumber(m_tender.returnValue())));
    // A tap has already flipped this button by itself; the tender's answer replaces that state, so
    // it stays checked only while the exact amount is really selected.
    m_exactlyButton->setChecked(m_tender.isExactlySelected());
    rightBarButtonEnable(m_tender.isDoneEnabled());
    const auto& notes = m_tender.banknotes();
    // The loop ends with the shorter of the two lists, so a tile without an entry, or an entry
    // without a tile, is passed over.
    for (int i = 0; i < m_noteButtons.size() && i < notes.size(); ++i)
        m_noteButtons.at(i)->setCount(notes.at(i).count);
    const auto& coins = m_tender.coins();
    for (int i = 0; i < m_coinButtons.size() && i < coins.size(); ++i)
        m_coinButtons.at(i)->setCount(coins.at(i).count);
}

void SalesCashPaywayViewController::showPad(bool pad)
{
    // Remembered for the exact and clear buttons, which reset the pad's number only while the pad
    // is showing.
    m_padShown = pad;
    m_collectionsContainerView->setVisible(!pad);
    m_numPadContainerView->setVisible(pad);
    m_coinModeButton->setChecked(!pad);
    m_numModeButton->setChecked(pad);
    // Keys typed go to the pad while it shows, before any tap on it: the screen hands its focus on to it,
    // also as the sheet first gives the screen the keyboard.
    setFocusProxy(pad ? m_numPad : nullptr);
    // On an open screen the focus moves at once; while the screen is still hidden, the proxy set
    // above has to do.
    if (pad && m_numPad && isVisible())
        m_numPad->setFocus(Qt::OtherFocusReason);
}

void SalesCashPaywayViewController::didBankNoteTapped(int index)
{
    m_tender.tapBanknote(index);
    refreshLabels();
}

void SalesCashPaywayViewController::didCoinTapped(int index)
{
    m_tender.tapCoin(index);
    refreshLabels();
}

// The tender takes over the exact amount. A pad on screen is set back to 0, so a number typed
// earlier does not stay there beside it, and the labels are drawn last, from the final state.
void SalesCashPaywayViewController::didExactlyButtonTapped()
{
    m_tender.exactly();
    if (m_padShown && m_numPad)
        m_numPad->applySelectedNumber(0);
    refreshLabels();
}

// Clearing has to reach both places that hold input, the tender and the visible pad; otherwise the
// old number would remain on the pad above an empty tender.
void SalesCashPaywayViewController::didCancelButtonTapped()
{
    m_tender.clear();
    if (m_padShown && m_numPad)
        m_numPad->applySelectedNumber(0);
    refreshLabels();
}

// Changing the mode is a matter of display only: it does not touch the tender, so cash counted so
// far is kept. The same goes for the switch to the pad.
void SalesCashPaywayViewController::didCoinButtonTapped()
{
    showPad(false);
}

void SalesCashPaywayViewController::didNumButtonTapped()
{
    showPad(true);
}

void SalesCashPaywayViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    Q_UNUSED(sender); Q_UNUSED(displayValue); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
    // A null value is passed on as absent and not as 0, so the tender can tell an empty pad from a
    // typed zero.
    m_tender.applyPadValue(value.isNull() ? std::optional<double>() : std::optional<double>(value.toDouble()));
    refreshLabels();
}

void SalesCashPaywayViewController::didDoneButtonTapped(QObject* sender)
{
    // The condition that enables the button is tested again here, so a call arriving by another
    // way cannot finish the payment before the tender allows it.
    if (!m_tender.isDoneEnabled())
        return;
    // The delegate is called while the screen is still open and can read what it needs from it;
    // closing comes after.
    if (m_delegate)
        m_delegate->salesCashPaywayViewControllerDidDoneButtonTapped(this, sender);
    closeVC();
}

void SalesCashPaywayViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(container); Q_UNUSED(vc); Q_UNUSED(returnedObject);
}

void SalesCashPaywayViewController::topContainerViewControllerWillAppear(TopContainerViewController* container)
{
    Q_UNUSED(container);
    // Tells the layout that the view's size hint may have changed, so the size is worked out again
    // as the container appears.
    view()->updateGeometry();
}
