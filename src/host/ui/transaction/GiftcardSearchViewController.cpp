#include "ui/transaction/GiftcardSearchViewController.h"

#include "core/GlobalFormatters.h"
#include "ui/XLNScanRouter.h"
#include "ui/XLNTouch.h"
#include "core/Language.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/TransactionPricing.h"
#include "transaction/TransactionsObject.h"
#include "ui/controls/NumPadViewController.h"

#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kTouchHeight = 56;

QString formatAmount(double value)
{
    return GlobalFormatters::currencyFormatter().stringFromNumber(value);
}

} // namespace

GiftcardSearchViewController::GiftcardSearchViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_titleLabel(new XLNLabel(view()))
    , m_codeField(new XLNTextField(view()))
    , m_addButton(new XLNButton(QStringLiteral("buttonGiftcardAdd"), view()))
    , m_messageLabel(new XLNLabel(view()))
    , m_rowsView(new QWidget())
    , m_rowsLayout(new QVBoxLayout(m_rowsView))
    , m_emptyLabel(new XLNLabel(QStringLiteral("labelGiftcardEmpty"), m_rowsView))
    , m_totalTitleLabel(new XLNLabel(view()))
    , m_totalValueLabel(new XLNLabel(view()))
    , m_infoLabel(new XLNLabel(view()))
    , m_numPadContainerView(new QWidget(view()))
{
    auto* layout = new QHBoxLayout(view());
    // Slim top and bottom: on a small screen's bottom sheet every point goes to the pad's keys.
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(16);

    // Left: the card, the amount, Add, the message and the list with its total.
    auto* left = new QVBoxLayout();
    left->setSpacing(8);
    m_titleLabel->setElidesAtEnd(true);
    left->addWidget(m_titleLabel);
    m_codeField->applyPlaceholderTranslationKey(QStringLiteral("labelGiftcardNumberPlaceholder"));
    m_codeField->setMinimumHeight(kTouchHeight);
    m_codeField->setMaxLength(30);
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_codeField->setAccessibleName(QStringLiteral("giftcardNumber"));
    left->addWidget(m_codeField);
    m_addButton->setMinimumHeight(kTouchHeight);
    left->addWidget(m_addButton);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAccessibleName(QStringLiteral("giftcardMessage"));
    left->addWidget(m_messageLabel);

    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_rowsLayout->addWidget(m_emptyLabel);
    m_rowsLayout->addStretch(1);
    auto* scroll = new QScrollArea(view());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_rowsView);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    XLNTouch::enableTouchScrolling(scroll);
    left->addWidget(scroll, 1);

    auto* totalRow = new QHBoxLayout();
    totalRow->addWidget(m_totalTitleLabel, 1);
    m_totalValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totalValueLabel->setAdjustsFontSizeToFitWidth(true);
    m_totalValueLabel->setAccessibleName(QStringLiteral("giftcardTotal"));
    totalRow->addWidget(m_totalValueLabel, 1);
    left->addLayout(totalRow);
    m_infoLabel->setWordWrap(true);
    left->addWidget(m_infoLabel);
    layout->addLayout(left, 3);

    // Right: the pad for the amount.
    m_numPadContainerView->setMinimumWidth(260);
    layout->addWidget(m_numPadContainerView, 2);

    connect(m_addButton, &QPushButton::clicked, this, [this] { didAddButtonTapped(); });
    // A scanner ends with Enter: it does what a tap on the button does.
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] { didAddButtonTapped(); });
    connect(m_codeField, &QLineEdit::textEdited, this, [this] { showError(Error()); });
    // A card's number is scanned: a burst typed anywhere on this screen goes into its field.
    XLNScanRouter::addScreen(this, m_codeField);
}

void GiftcardSearchViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    m_numPad = newFromXib<NumPadViewController>();
    m_numPad->setEditTextViewDelegate(this);
    // The pad's own display is the amount.
    m_numPad->setNumPadTitle(QStringLiteral("labelGiftcardAmount"));
    m_numPad->setDecimalDigits(2);
    m_numPad->applyMinValue(0);
    // Action keys beside the digits: four rows fit the bottom sheet of a small screen.
    m_numPad->setEnableRightLayout(true);
    setChildViewControllerToView(m_numPad, m_numPadContainerView);
}

void GiftcardSearchViewController::applySkin()
{
    XLNViewController::applySkin();
    m_titleLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    m_totalTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_totalValueLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_messageLabel->applyThemeTextColorName(QStringLiteral("errorTextColor"));
    m_emptyLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_infoLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_addButton->applyButtonStyle(XLNButton::Primary);
}

void GiftcardSearchViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    const bool redeem = isRedeemMode();
    m_titleLabel->applyTranslationKey(titleKey());
    m_addButton->applyTranslationKey(redeem ? QStringLiteral("buttonGiftcardRedeem") : QStringLiteral("buttonGiftcardAdd"));
    // The hint names the button as it reads now.
    m_emptyLabel->applyTranslationKey(redeem ? QStringLiteral("labelGiftcardRedeemEmpty")
                                             : QStringLiteral("labelGiftcardEmpty"));
    m_totalTitleLabel->applyTranslationKey(redeem ? QStringLiteral("labelGiftcardRemaining")
                                                  : QStringLiteral("labelGiftcardTotal"));
    showError(m_error);
    reloadRows();
}

void GiftcardSearchViewController::viewWillAppear()
{
    XLNViewController::viewWillAppear();
    // In a sheet the bar holds its ✕: the title goes beside it instead of taking a row of its own, which
    // the pad's keys need on a small screen.
    const bool inBar = xlnNavigationItem()->leftNavigationItemType() != XLNNavigationItem::NoItem;
    m_titleLabel->setVisible(!inBar);
    applyNavigationTitle(inBar ? m_titleLabel->translationKey() : QString());
}

QString GiftcardSearchViewController::titleKey() const
{
    // The title says what the sheet does: pay with cards on a sale, issue or take back cards on a
    // gift-card document.
    if (isRedeemMode())
        return QStringLiteral("labelGiftcardRedeemTitle");
    const auto object = tranObject();
    const auto document = object && object->dt() ? Document::cachedDocument(object->dt()->doccode()) : nullptr;
    if (!document)
        return QStringLiteral("labelGiftcardSearchTitle");
    return document->isReturn() ? QStringLiteral("labelGiftcardReturnTitle") : QStringLiteral("labelGiftcardIssueTitle");
}

bool GiftcardSearchViewController::isRedeemMode() const
{
    const auto object = tranObject();
    return object && !object->isGiftCardTransaction();
}

void GiftcardSearchViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& object)
{
    m_tranObject = object;
    loadViewIfNeeded();
    applyLanguage();
}

void GiftcardSearchViewController::setPaidOtherwise(double value)
{
    m_paidOtherwiseCents = TransactionPricing::toCents(value);
    refreshTotals();
    presetRedeemAmount();
}

QList<std::shared_ptr<GiftcardTran>> GiftcardSearchViewController::shownRows() const
{
    QList<std::shared_ptr<GiftcardTran>> rows;
    const auto object = tranObject();
    if (!object)
        return rows;
    const bool redeem = isRedeemMode();
    for (const auto& row : object->giftCardTranArray()) {
        if ((row->type().value_or(0) == GiftcardTran::Redeem) == redeem)
            rows.append(row);
    }
    return rows;
}

void GiftcardSearchViewController::reloadRows()
{
    for (XLNButton* b : m_removeButtons)
        b->parentWidget()->deleteLater();
    m_removeButtons.clear();
    const auto object = tranObject();
    const bool editable = object && !object->isFinalized();
    const auto rows = shownRows();
    int index = 0;
    for (const auto& row : rows) {
        auto* line = new QWidget(m_rowsView);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto* code = new XLNLabel(line);
        code->setText(row->code1());
        code->setElidesAtEnd(true);
        auto* kind = new XLNLabel(row->getTypeTranslationKey(), line);
        kind->applyThemeFontName(QStringLiteral("fontSmall"));
        auto* value = new XLNLabel(line);
        value->setText(formatAmount(row->value().value_or(0)));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAdjustsFontSizeToFitWidth(true);
        auto* remove = new XLNButton(QStringLiteral("buttonGiftcardRemove"), line);
        remove->applyButtonStyle(XLNButton::Destructive);
        remove->setMinimumHeight(48);
        remove->setEnabled(editable);
        remove->setAccessibleName(QStringLiteral("remove:%1").arg(row->code1()));
        std::weak_ptr<GiftcardTran> weak = row;
        connect(remove, &QPushButton::clicked, this, [this, weak] {
            if (const auto r = weak.lock())
                didRemoveGiftcardTran(r);
        });
        h->addWidget(code, 3);
        h->addWidget(kind, 2);
        h->addWidget(value, 2);
        h->addWidget(remove, 0);
        m_rowsLayout->insertWidget(index++, line);
        m_removeButtons.append(remove);
    }
    m_emptyLabel->setVisible(rows.isEmpty());
    m_addButton->setEnabled(editable);
    refreshTotals();
    presetRedeemAmount();
}

qint64 GiftcardSearchViewController::dueCents() const
{
    const auto object = tranObject();
    if (!object)
        return 0;
    return TransactionPricing::toCents(object->totalPayValue())
        - TransactionPricing::toCents(object->giftCardPaywayTotalValue()) - m_paidOtherwiseCents;
}

void GiftcardSearchViewController::presetRedeemAmount()
{
    // A card usually pays what is still due: the pad starts there, and the first key typed replaces it.
    m_presetCents.reset();
    const auto object = tranObject();
    if (!m_numPad || !isRedeemMode() || !object || object->isFinalized() || m_value)
        return;
    const qint64 due = dueCents();
    if (due <= 0) {
        m_numPad->applySelectedNumber(std::nullopt);
        return;
    }
    m_presetCents = due;
    m_numPad->applySelectedNumber(TransactionPricing::fromCents(due));
}

void GiftcardSearchViewController::refreshTotals()
{
    const auto object = tranObject();
    if (!object) {
        m_totalValueLabel->clear();
        m_infoLabel->clear();
        return;
    }
    if (isRedeemMode()) {
        // What is still due as the payment screen counts it: the cards taken and the other ways' rows off.
        m_totalValueLabel->setText(formatAmount(TransactionPricing::fromCents(std::max<qint64>(0, dueCents()))));
        m_infoLabel->setText(QStringLiteral("%1: %2").arg(Language::translate(QStringLiteral("labelGiftCardValue")),
                                                          formatAmount(object->giftCardPaywayTotalValue())));
    } else {
        m_totalValueLabel->setText(formatAmount(object->totalPayValue()));
        m_infoLabel->clear();
    }
}

void GiftcardSearchViewController::showError(const Error& error)
{
    m_error = error;
    m_messageLabel->setText(error.isNull() ? QString() : error.errorMessage());
}

bool GiftcardSearchViewController::didAddButtonTapped()
{
    const auto object = tranObject();
    if (!object)
        return false;
    // The amount on the pad counts even when its own Done was not tapped.
    if (m_numPad && m_numPad->getNumberValue())
        m_value = m_numPad->getNumberValue();
    Error error;
    const QString code = m_codeField->text();
    // The due amount the pad started at, left as it was, is taken up to what the card holds.
    if (isRedeemMode() && m_presetCents && m_value && TransactionPricing::toCents(*m_value) == *m_presetCents) {
        Error ignored;
        const qint64 available = object->availableCentsForGiftcardCode(code.trimmed(), &ignored);
        if (!ignored && available > 0 && available < *m_presetCents)
            m_value = TransactionPricing::fromCents(available);
    }
    const auto added = isRedeemMode() ? object->addGiftcardRedemptionWithCodeAndValue(code, m_value, &error)
                                      : object->addGiftcardWithCodeAndValue(code, m_value, &error);
    if (!added) {
        // A refused preset stays a preset: the next card starts from it again.
        if (m_presetCents)
            m_value.reset();
        showError(error);
        m_codeField->setFocus();
        return false;
    }
    showError(Error());
    m_codeField->clear();
    m_value.reset();
    if (m_numPad)
        m_numPad->applySelectedNumber(std::nullopt);
    reloadRows();
    m_codeField->setFocus();
    return true;
}

bool GiftcardSearchViewController::didRemoveGiftcardTran(const std::shared_ptr<GiftcardTran>& row)
{
    const auto object = tranObject();
    Error error;
    if (!object || !object->removeGiftcardTran(row, &error)) {
        showError(error);
        return false;
    }
    showError(Error());
    reloadRows();
    return true;
}

void GiftcardSearchViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    Q_UNUSED(sender); Q_UNUSED(displayValue); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
    m_value = value.isNull() ? std::optional<double>() : std::optional<double>(value.toDouble());
    showError(Error());
    refreshTotals();
    // The pad's Done takes the card as the button beside it does (or says what is missing, the code).
    if (m_addButton->isEnabled())
        didAddButtonTapped();
}
