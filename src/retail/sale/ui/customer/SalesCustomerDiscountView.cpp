/*
 * Shows the limit code on the open document as a percentage on a button, and lets the user change
 * it through a picker. loadWithTransactionObject stores the document and calls refreshView, which
 * decides between hidden, a percentage and a blank value, then refills the error bubble. A tap
 * opens the picker with this view as its delegate; the answer comes back through
 * transactionViewControllerDidButtonTappedWithUserInfo, is written to the document and is followed
 * by another refreshView. The document is held weakly, so the methods that use it lock it first
 * and cope with its being gone.
 */
#include "retail/sale/ui/customer/SalesCustomerDiscountView.h"

#include "core/GlobalFormatters.h"
#include "records/DiscLimit.h"
#include "records/Dt.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/ViewAlpha.h"
#include "ui/transaction/DiscLimitViewController.h"
#include "ui/transaction/TransactionErrorBubbleImageView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SalesCustomerDiscountView::SalesCustomerDiscountView(QWidget* parent)
    : XLNView(parent)
{
    setObjectName(QStringLiteral("salesCustomerDiscountView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_button = new XLNButton(this);
    m_button->setObjectName(QStringLiteral("discountButton"));
    m_button->applyButtonStyle(XLNButton::Secondary);
    m_button->setMinimumSize(124, XLNMinimumTouchSize);
    m_button->setFocusPolicy(Qt::NoFocus);
    // The title, at caption size on as many lines as it has words (two at most), beside the percentage in
    // bold: the button is as wide as they need (fitButtonToTitle).
    auto* inner = new QHBoxLayout(m_button);
    inner->setContentsMargins(8, 0, 8, 0);
    inner->setSpacing(6);
    m_titleLabel = new XLNLabel(QStringLiteral("labelDiscountLimit"), m_button);
    m_titleLabel->setObjectName(QStringLiteral("discountTitleLabel"));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(m_titleLabel);
    m_dataLabel = new XLNLabel(m_button);
    m_dataLabel->setObjectName(QStringLiteral("discountDataLabel"));
    m_dataLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dataLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dataLabel->setAdjustsFontSizeToFitWidth(true);
    inner->addWidget(m_dataLabel);
    layout->addWidget(m_button);
    m_errorBubble = new TransactionErrorBubbleImageView(this);
    m_errorBubble->setObjectName(QStringLiteral("discountErrorBubbleImageView"));
    layout->addWidget(m_errorBubble);
    connect(m_button, &QPushButton::clicked, this, [this] { didDiscountButtonTapped(); });
}

void SalesCustomerDiscountView::applySkin()
{
    XLNView::applySkin();
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_dataLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    // The colour depends on the last state, which m_bubbleState keeps, so a new skin recolours the
    // value without reading the document again.
    applyBubbleState(m_bubbleState);
    // Has to follow the two font changes above, as the widths are measured with the labels'
    // current fonts.
    fitButtonToTitle();
}

void SalesCustomerDiscountView::applyLanguage()
{
    XLNView::applyLanguage();
    // The longest word differs between languages, so the title is measured again once the base
    // class has handled the change.
    fitButtonToTitle();
    refreshView();
}

void SalesCustomerDiscountView::fitButtonToTitle()
{
    if (!m_button || !m_titleLabel || !m_button->layout())
        return;
    // The cast holds because the constructor gives the button a QHBoxLayout.
    auto* inner = static_cast<QHBoxLayout*>(m_button->layout());
    // The title is made just as wide as its longest word, so word wrap breaks it at the spaces:
    // for "Discount limit" the width is that of "Discount" plus 2 pixels, and "limit" goes to the
    // second line.
    int widestWord = 0;
    for (const QString& word : m_titleLabel->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widestWord = std::max(widestWord, m_titleLabel->fontMetrics().horizontalAdvance(word) + 2);
    m_titleLabel->setFixedWidth(widestWord);
    // Room for "100%" is kept whatever the current value, so the button keeps its width when the
    // percentage changes or is blank.
    const int value = m_dataLabel->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 2;
    m_dataLabel->setMinimumWidth(value);
    const QMargins margins = inner->contentsMargins();
    // Replaces the minimum of 124 set in the constructor. With a longest word of 60 and a value of
    // 40, the sum is 8 + 60 + 6 + 40 + 8 = 122.
    m_button->setMinimumWidth(margins.left() + widestWord + inner->spacing() + value + margins.right());
}

void SalesCustomerDiscountView::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    m_tran = tran;
    refreshView();
}

void SalesCustomerDiscountView::applyBubbleState(int state)
{
    m_bubbleState = state;
    // A limit in force reads in the screen's accent colour; none in the muted one.
    m_dataLabel->applyThemeTextColorName(state == LimitApplied ? QStringLiteral("buttonBackgroundColor")
                                                               : QStringLiteral("textFieldTextColor"));
}

void SalesCustomerDiscountView::refreshView()
{
    ++m_refreshCount;
    const auto tran = m_tran.lock();
    // Hiding returns early: the label, its colour and the bubble keep their last content until a
    // refresh finds a document with a policy.
    if (!tran || !tran->dt() || tran->getDiscLimitPolicyDataArray().isEmpty()) {
        m_shown = false;
        applyViewAlpha(this, false);
        return;
    }
    m_shown = true;
    applyViewAlpha(this, true);
    const auto limit = DiscLimit::cachedDiscLimitForCode(tran->dt()->disc_limit());
    // The test is for a percentage being present, not for its size, so a limit of 0 still counts
    // as applied. The formatter takes a fraction: 15 is passed as 0.15.
    if (limit && limit->pcnt()) {
        m_dataLabel->setText(GlobalFormatters::percentFormatter().stringFromNumber(*limit->pcnt() / 100.0));
        applyBubbleState(LimitApplied);
    } else {
        m_dataLabel->setText(QString());
        applyBubbleState(NoLimit);
    }
    refreshErrorsBubble();
}

void SalesCustomerDiscountView::refreshErrorsBubble()
{
    const auto tran = m_tran.lock();
    // With the document gone, an empty list is set, so errors from it do not stay on the bubble.
    m_errorBubble->setErrorsArray(tran ? tran->getValidationErrorsForModule(DISC_LIMIT_ERROR) : QList<Error>());
}

void SalesCustomerDiscountView::didDiscountButtonTapped()
{
    const auto tran = m_tran.lock();
    if (!tran || tran->getDiscLimitPolicyDataArray().isEmpty())
        return;
    if (m_tapHandler)
        m_tapHandler();
    auto* picker = newFromXib<DiscLimitViewController>();
    picker->setDelegate(this, this);
    picker->loadWithTransactionObject(tran);
    // The parent controller is a QPointer and may have been destroyed; the picker then opens over
    // this view's window.
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        picker, false, m_parentViewController ? static_cast<QWidget*>(m_parentViewController.data()) : window(), true,
        QSize(0, 700), QMargins(40, 0, 40, 0));
}

void SalesCustomerDiscountView::transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* viewController,
                                                                                     QObject* button,
                                                                                     const QVariantMap& userInfo)
{
    Q_UNUSED(viewController) Q_UNUSED(button)
    const auto tran = m_tran.lock();
    if (!tran)
        return;
    // A missing key gives an invalid QVariant, which fails the string test and so clears the limit
    // just as a non-text answer does.
    const QVariant value = userInfo.value(QStringLiteral("disc_limit"));
    const QVariant code = value.typeId() == QMetaType::QString ? value : QVariant();
    Error error;
    if (!tran->refreshTransactionValueForColumn(code, QStringLiteral("disc_limit"), &error))
        tran->logErrorMessageWithTitle(error, QStringLiteral("labelDiscLimitTitle"));
    // Runs after a refusal too, so the button shows what the document holds and not what was
    // picked.
    refreshView();
}
