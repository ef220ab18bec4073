/*
 * Runs the sheet on which voucher codes are added to a document and taken off again. The document
 * holds the data: adding and removing change it first, and reloadRows then rebuilds the list and
 * both totals from it. The last failure is kept in m_error as well as in the label, so that a
 * language change can write its text again. Each success, and each edit of the code by the user,
 * clears both.
 */
#include "ui/transaction/VoucherRedeemSearchViewController.h"

#include "core/GlobalFormatters.h"
#include "ui/XLNScanRouter.h"
#include "ui/XLNTouch.h"
#include "records/DtValuesAnalysis.h"
#include "records/VoucherTran.h"
#include "transaction/TransactionsObject.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

QString voucherAmount(double value)
{
    return GlobalFormatters::currencyFormatter().stringFromNumber(value);
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// m_rowsView must be declared before m_rowsLayout and m_emptyLabel, which use it.
VoucherRedeemSearchViewController::VoucherRedeemSearchViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_titleLabel(new XLNLabel(QStringLiteral("labelVoucherRedeemTitle"), view()))
    , m_codeField(new XLNTextField(view()))
    , m_redeemButton(new XLNButton(QStringLiteral("buttonVoucherRedeem"), view()))
    , m_messageLabel(new XLNLabel(view()))
    , m_rowsView(new QWidget())
    , m_rowsLayout(new QVBoxLayout(m_rowsView))
    , m_emptyLabel(new XLNLabel(QStringLiteral("labelVoucherEmpty"), m_rowsView))
    , m_discountTitleLabel(new XLNLabel(QStringLiteral("labelVoucherDiscount"), view()))
    , m_discountValueLabel(new XLNLabel(view()))
    , m_payTitleLabel(new XLNLabel(QStringLiteral("labelGiftcardRemaining"), view()))
    , m_payValueLabel(new XLNLabel(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    m_titleLabel->setElidesAtEnd(true);
    layout->addWidget(m_titleLabel);
    auto* entry = new QHBoxLayout();
    m_codeField->applyPlaceholderTranslationKey(QStringLiteral("labelVoucherCodePlaceholder"));
    m_codeField->setMinimumHeight(56);
    m_codeField->setMaxLength(30);
    m_codeField->setAccessibleName(QStringLiteral("voucherCode"));
    entry->addWidget(m_codeField, 1);
    m_redeemButton->setMinimumHeight(56);
    entry->addWidget(m_redeemButton, 0);
    layout->addLayout(entry);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAccessibleName(QStringLiteral("voucherMessage"));
    layout->addWidget(m_messageLabel);

    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_rowsLayout->addWidget(m_emptyLabel);
    // The stretch takes the spare height, so a short list stays at the top.
    m_rowsLayout->addStretch(1);
    auto* scroll = new QScrollArea(view());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of m_rowsView, which was made without a parent.
    scroll->setWidget(m_rowsView);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    XLNTouch::enableTouchScrolling(scroll);
    layout->addWidget(scroll, 1);

    // Both total lines are built alike, with the title on the left and the amount on the right,
    // each taking half of the width.
    for (auto [title, value] : {std::pair{m_discountTitleLabel, m_discountValueLabel}, std::pair{m_payTitleLabel, m_payValueLabel}}) {
        auto* row = new QHBoxLayout();
        row->addWidget(title, 1);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAdjustsFontSizeToFitWidth(true);
        row->addWidget(value, 1);
        layout->addLayout(row);
    }
    connect(m_redeemButton, &QPushButton::clicked, this, [this] { didRedeemButtonTapped(); });
    // Enter in the field does the same as the button.
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] { didRedeemButtonTapped(); });
    // textEdited fires for the user's typing but not for clear() or setText(), so an old message
    // goes away as soon as the code is corrected.
    connect(m_codeField, &QLineEdit::textEdited, this, [this] {
        m_error = Error();
        m_messageLabel->clear();
    });
    // A voucher's code is scanned: a burst typed anywhere on this sheet goes into its field.
    XLNScanRouter::addScreen(this, m_codeField);
}

void VoucherRedeemSearchViewController::applySkin()
{
    XLNViewController::applySkin();
    m_titleLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    m_messageLabel->applyThemeTextColorName(QStringLiteral("errorTextColor"));
    m_emptyLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_discountTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_payTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_discountValueLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_payValueLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_redeemButton->applyButtonStyle(XLNButton::Primary);
}

void VoucherRedeemSearchViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The message is taken from the stored error again, because the label holds only finished
    // text.
    m_messageLabel->setText(m_error.isNull() ? QString() : m_error.errorMessage());
    reloadRows();
}

void VoucherRedeemSearchViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& object)
{
    // A null document is accepted: reloadRows then shows the empty label, turns the redeem button
    // off and shows the amounts for zero.
    m_tranObject = object;
    loadViewIfNeeded();
    reloadRows();
}

void VoucherRedeemSearchViewController::reloadRows()
{
    // Each button's parent is its whole line, so this removes the label and the amount as well.
    // The deletion has to be deferred: a tap on a remove button leads here, and deleting that
    // button at once would destroy it during its own signal.
    for (XLNButton* b : m_removeButtons)
        b->parentWidget()->deleteLater();
    m_removeButtons.clear();
    const auto object = tranObject();
    // A finalised document is still listed, but neither redeeming nor removing is enabled.
    const bool editable = object && !object->isFinalized();
    const auto rows = object ? object->redeemVoucherTranArray() : QList<std::shared_ptr<VoucherTran>>();
    int index = 0;
    for (const auto& row : rows) {
        auto* line = new QWidget(m_rowsView);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto* code = new XLNLabel(line);
        code->setText(row->code2());
        code->setElidesAtEnd(true);
        auto* value = new XLNLabel(line);
        // A row without a type is treated as a fixed value. For a percentage the stored number is
        // divided by 100 before formatting, so 15 goes to the formatter as 0.15.
        value->setText(row->type_of_calc().value_or(VoucherTran::Value) == VoucherTran::Percent
                           ? GlobalFormatters::percentFormatter().stringFromNumber(row->pcnt_value().value_or(0) / 100.0)
                           : voucherAmount(row->value().value_or(0)));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAdjustsFontSizeToFitWidth(true);
        auto* remove = new XLNButton(QStringLiteral("buttonGiftcardRemove"), line);
        remove->applyButtonStyle(XLNButton::Destructive);
        remove->setMinimumHeight(48);
        remove->setEnabled(editable);
        remove->setAccessibleName(QStringLiteral("remove:%1").arg(row->code2()));
        // The button does not keep the row alive. If the row is gone by the time of the tap,
        // lock() returns null and nothing happens.
        std::weak_ptr<VoucherTran> weak = row;
        connect(remove, &QPushButton::clicked, this, [this, weak] {
            if (const auto r = weak.lock())
                didRemoveVoucherTran(r);
        });
        h->addWidget(code, 3);
        h->addWidget(value, 2);
        h->addWidget(remove, 0);
        // Counting up from 0 keeps the document's order and puts the lines ahead of the empty
        // label and the stretch. Old lines still waiting for deletion are pushed behind the new
        // ones.
        m_rowsLayout->insertWidget(index++, line);
        m_removeButtons.append(remove);
    }
    m_emptyLabel->setVisible(rows.isEmpty());
    m_redeemButton->setEnabled(editable);
    const auto analysis = object ? object->valueAnalysis() : nullptr;
    // Without a document, an analysis or a voucher discount the amount is shown as zero.
    m_discountValueLabel->setText(voucherAmount(analysis ? analysis->disc_voucher().value_or(0) : 0));
    // What is left to pay after gift cards: a total of 50 with 20 paid by gift card shows 30.
    m_payValueLabel->setText(voucherAmount(object ? object->totalPayValue() - object->giftCardPaywayTotalValue() : 0));
}

bool VoucherRedeemSearchViewController::didRedeemButtonTapped()
{
    const auto object = tranObject();
    if (!object)
        return false;
    Error error;
    // On failure the typed code stays in the field and gets the focus, so the user can correct it.
    if (!object->addRedeemVoucherWithCode(m_codeField->text(), &error)) {
        m_error = error;
        m_messageLabel->setText(error.errorMessage());
        m_codeField->setFocus();
        return false;
    }
    m_error = Error();
    m_messageLabel->clear();
    // Clearing the field from code does not emit textEdited, so the error and its label are reset
    // separately above.
    m_codeField->clear();
    reloadRows();
    // Focus returns to the field so that the next code can follow directly.
    m_codeField->setFocus();
    return true;
}

// The caller's shared pointer keeps the row alive during the call, even if the document lets go of
// it.
bool VoucherRedeemSearchViewController::didRemoveVoucherTran(const std::shared_ptr<VoucherTran>& row)
{
    const auto object = tranObject();
    Error error;
    if (!object || !object->removeRedeemVoucherTran(row, &error)) {
        m_error = error;
        m_messageLabel->setText(error.errorMessage());
        return false;
    }
    m_error = Error();
    m_messageLabel->clear();
    // Rebuilds the list and the totals, and schedules the deletion of the line whose button was
    // tapped.
    reloadRows();
    return true;
}
