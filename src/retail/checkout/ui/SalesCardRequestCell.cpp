/*
 * Draws one row of the payment list for either a card request or a stored approval, never both,
 * since each setter drops the other record before redrawing. All texts and button states are
 * rebuilt from the record held, both when one is set and when the language changes. A tap on a
 * button changes nothing in the row itself: it only passes the answer to the callback, and the row
 * shows a new state once a setter is called again.
 */
#include "retail/checkout/ui/SalesCardRequestCell.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "records/Payway.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

SalesCardRequestCell::SalesCardRequestCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
    , m_detailLabel(new XLNLabel(this))
    , m_valueLabel(new XLNLabel(this))
    , m_notApprovedButton(new XLNButton(QStringLiteral("buttonCardRequestNotApproved"), this))
    , m_approvedButton(new XLNButton(QStringLiteral("buttonCardRequestApproved"), this))
    , m_undoButton(new XLNButton(QStringLiteral("buttonCardRequestUndo"), this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(6);
    m_imageView->setFixedSize(32, 32);
    m_titleLabel->setWordWrap(true);
    m_detailLabel->setWordWrap(true);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setMinimumWidth(140);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_detailLabel);
    auto* answers = new QHBoxLayout;
    answers->setSpacing(12);
    answers->addStretch(1);
    // The three share one line, but once a request is set only the two answers or Undo alone are
    // visible.
    for (XLNButton* button : {m_undoButton, m_notApprovedButton, m_approvedButton}) {
        button->setMinimumSize(200, XLNMinimumTouchSize);
        answers->addWidget(button);
    }
    m_notApprovedButton->applyButtonStyle(XLNButton::Secondary);
    m_undoButton->applyButtonStyle(XLNButton::Secondary);
    layout->addWidget(m_imageView, 0, 0, Qt::AlignTop);
    layout->addLayout(texts, 0, 1);
    layout->addWidget(m_valueLabel, 0, 2, Qt::AlignTop);
    layout->addLayout(answers, 1, 0, 1, 3);
    // Only the text column takes spare width, so long wrapped texts get the room and the amount
    // stays at the right edge.
    layout->setColumnStretch(1, 1);
    // The callback is read at the moment of the tap, so setOnAnswer() may come after construction;
    // with none set a tap does nothing. Each connection keeps its own copy of this local lambda.
    const auto answer = [this](Answer a) {
        if (m_onAnswer)
            m_onAnswer(this, a);
    };
    connect(m_approvedButton, &QPushButton::clicked, this, [answer] { answer(Answer::Approved); });
    connect(m_notApprovedButton, &QPushButton::clicked, this, [answer] { answer(Answer::NotApproved); });
    connect(m_undoButton, &QPushButton::clicked, this, [answer] { answer(Answer::Undo); });
}

void SalesCardRequestCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_titleLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_detailLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_valueLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_valueLabel->applyThemeTextColorName(QStringLiteral("themeColor5"));
}

void SalesCardRequestCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    // The language may be applied before the row has a record; refresh() then returns without
    // touching the labels.
    refresh();
}

void SalesCardRequestCell::setRequest(const std::shared_ptr<CardRequest>& request)
{
    m_request = request;
    // refresh() looks at the approval first, so one left over from an earlier use of this row
    // would hide the new request.
    m_approval.reset();
    refresh();
}

void SalesCardRequestCell::setApproval(const std::shared_ptr<CardApproval>& approval)
{
    m_request.reset();
    m_approval = approval;
    refresh();
}

// Needs m_approval to be set; refresh() calls it only after testing that.
void SalesCardRequestCell::refreshApproval()
{
    // A payway missing from the cache does not stop the row: its bare code stands in for the
    // description, and type 2 is used to pick the picture.
    const auto payway = Payway::cachedPaywayForCode(m_approval->payway());
    const QString way = payway ? Payway::getDescrForPayway(payway) : m_approval->payway();
    m_imageView->applyImageName(Payway::getImageNameForPaywayType(payway ? payway->type() : std::optional<qint64>(2)));
    m_imageView->applyTintColorName(QStringLiteral("salesPaymentRowCellImageTintColor"));
    m_titleLabel->setText(Language::translate(QStringLiteral("labelCardApprovalNotYetARow")).arg(way));
    // An approval without an amount is shown as zero.
    m_valueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_approval->amount().value_or(0)));
    // A dash fills each empty value, so the sentence keeps its three places. Passing all three to
    // a single arg() call also means that a percent sign followed by a digit inside one value is
    // not taken for a placeholder of the next.
    m_detailLabel->setText(Language::translate(QStringLiteral("labelCardApprovalNotYetARowDetail"))
                               .arg(m_approval->cardpan_masked().isEmpty() ? QStringLiteral("-") : m_approval->cardpan_masked(),
                                    m_approval->auth_code().isEmpty() ? QStringLiteral("-") : m_approval->auth_code(),
                                    m_approval->rrn().isEmpty() ? QStringLiteral("-") : m_approval->rrn()));
    // The buttons are hidden explicitly because the same row may have shown a request, with its
    // answers, before.
    m_approvedButton->setVisible(false);
    m_notApprovedButton->setVisible(false);
    m_undoButton->setVisible(false);
}

void SalesCardRequestCell::refresh()
{
    if (m_approval) {
        refreshApproval();
        return;
    }
    if (!m_request)
        return;
    // Sent is the one state that counts as open. Every other state gets the "not approved" title,
    // the answered detail text and Undo.
    const bool pending = m_request->state() == CardRequest::Sent;
    const auto payway = Payway::cachedPaywayForCode(m_request->payway());
    const QString way = payway ? Payway::getDescrForPayway(payway) : m_request->payway();
    m_imageView->applyImageName(Payway::getImageNameForPaywayType(payway ? payway->type() : std::optional<qint64>(2)));
    m_imageView->applyTintColorName(QStringLiteral("salesPaymentRowCellImageTintColor"));
    m_titleLabel->setText(Language::translate(pending ? QStringLiteral("labelCardRequestOutcomeUnknown")
                                                      : QStringLiteral("labelCardRequestNotApproved"))
                              .arg(way));
    const auto& money = GlobalFormatters::currencyFormatter();
    m_valueLabel->setText(money.stringFromNumber(m_request->amount().value_or(0)));
    QString detail = Language::translate(pending ? QStringLiteral("labelCardRequestDetail")
                                                 : QStringLiteral("labelCardRequestDetailAnswered"))
                         .arg(m_request->referenceText().isEmpty() ? QStringLiteral("-") : m_request->referenceText(),
                              CardRequest::momentText(m_request->curdate()));
    // The terminal answered, but its approval could not be written: what it said, for the cashier to confirm.
    if (const auto answer = CardRequest::unstoredAnswer(*m_request); answer && pending) {
        // The amount may be absent, infinite or not a number; a question mark then replaces it, so
        // the cashier does not read a false figure.
        const bool readable = answer->amount && std::isfinite(*answer->amount);
        // Only the end of the card number is shown: one ending in 1234 appears as 1234. For a text
        // shorter than four characters right(4) returns all of it, so the dash appears only when
        // there is none.
        detail += QLatin1Char('\n')
            + Language::translate(QStringLiteral("labelCardRequestUnstoredApproval"))
                  .arg(readable ? money.stringFromNumber(withRoundedDouble(*answer->amount)) : QStringLiteral("?"),
                       answer->cardpanMasked.right(4).isEmpty() ? QStringLiteral("-") : answer->cardpanMasked.right(4),
                       answer->authCode ? QString::number(*answer->authCode) : QStringLiteral("-"));
    }
    m_detailLabel->setText(detail);
    // The same flag that chose the texts chooses the buttons, so the title and the answers offered
    // cannot disagree.
    m_approvedButton->setVisible(pending);
    m_notApprovedButton->setVisible(pending);
    m_undoButton->setVisible(!pending);
}
