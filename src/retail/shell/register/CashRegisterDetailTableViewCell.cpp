/*
 * Shows one payway line of the register or of a cashier resume, with a caption, an amount and an
 * arrow, and supplies the row helpers shared with the printed report. A row is a map with the keys
 * code, paywayDescr and sumValue; setPaywayDict stores it and updateUI fills the labels from it.
 * The resume and footer modes set a flag that applySkin reads, so a later skin change keeps their
 * look. The static helpers choose captions, build total and unread rows, and add up sections.
 */
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDefaultMargin = 16;
constexpr int kResumeMargin = 10;
// Room above and below a caption that wraps; a one-line row keeps its height.
constexpr int kResumeVerticalMargin = 6;

} // namespace

CashRegisterDetailTableViewCell::CashRegisterDetailTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_mainView(new XLNView(this))
    , m_paywayTitleLabel(new XLNLabel(m_mainView))
    , m_paywayValueLabel(new XLNLabel(m_mainView))
    , m_arrowImageView(new XLNImageView(m_mainView))
    , m_separator(new QFrame(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_mainView, 1);
    m_separator->setFixedHeight(1);
    m_separator->setAutoFillBackground(true);
    outer->addWidget(m_separator);

    auto* row = new QHBoxLayout(m_mainView);
    row->setSpacing(8);
    m_paywayTitleLabel->setObjectName(QStringLiteral("paywayTitleLabel"));
    m_paywayValueLabel->setObjectName(QStringLiteral("paywayValueLabel"));
    m_paywayValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_arrowImageView->setFixedSize(16, 16);
    row->addWidget(m_paywayTitleLabel, 1);
    row->addWidget(m_paywayValueLabel);
    row->addWidget(m_arrowImageView);
    // Margins are set on the layout of m_mainView, so this has to follow the creation of the row
    // layout above.
    applyMargins(kDefaultMargin);
    setFixedHeight(RowHeight);
}

// Tells payway rows from the three special ones, which lose their arrow. Any other code counts as
// a payway, an empty one included.
bool CashRegisterDetailTableViewCell::isPaywayRowCode(const QString& code)
{
    return code != QLatin1String("fixed") && code != QLatin1String("remaining") && code != QLatin1String("handRefund");
}

void CashRegisterDetailTableViewCell::setPaywayDict(const QVariantMap& paywayDict)
{
    m_paywayDict = paywayDict;
    updateUI();
}

void CashRegisterDetailTableViewCell::updateUI()
{
    m_paywayTitleLabel->applyTranslationKey(m_paywayDict.value(QStringLiteral("paywayDescr")).toString());
    const std::optional<double> sum = optionalNumber(m_paywayDict.value(QStringLiteral("sumValue")));
    // A missing sum leaves the amount blank, while a sum of 0 is printed as an amount. The two
    // must stay distinct, because an unread row has no sum.
    m_paywayValueLabel->setText(sum ? GlobalFormatters::currencyFormatter().stringFromNumber(*sum) : QString());
    if (!isPaywayRowCode(m_paywayDict.value(QStringLiteral("code")).toString()) || m_loadForResume)
        removeArrowImageView();
}

void CashRegisterDetailTableViewCell::setLoadForResume(bool loadForResume)
{
    // Passing false only clears the flag. The colours, margins and missing arrow of an earlier
    // true are not restored.
    m_loadForResume = loadForResume;
    if (!loadForResume)
        return;
    // Both backgrounds are set here because applySkin leaves them alone once the flag is up.
    m_mainView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
    XLNTheme::applyThemeBackgroundColorName(m_separator, QStringLiteral("editLineColor"));
    applyMargins(kResumeMargin, kResumeVerticalMargin);
    removeArrowImageView();
}

void CashRegisterDetailTableViewCell::loadAsFooterView()
{
    // The flag makes applySkin keep the backgrounds and the value font chosen below. Nothing in
    // this class's code here clears it, so a cell turned into a footer stays one.
    m_isFooterView = true;
    XLNTheme::applyThemeBackgroundColorName(m_separator, QStringLiteral("cashRegisterCellSeparatorBackgroundColor"));
    m_mainView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
    m_paywayValueLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_paywayTitleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    removeArrowImageView();
}

void CashRegisterDetailTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    if (!m_loadForResume && !m_isFooterView)
        m_mainView->applyThemeBackgroundColorName(QStringLiteral("cashRegisterPosTranMasterCellBackgroundColor"));
    const QString textColor = XLNTheme::themeColorNameForCode(5);
    for (XLNLabel* label : {m_paywayTitleLabel, m_paywayValueLabel}) {
        label->applyThemeTextColorName(textColor);
        // The text colour goes to both labels, but a footer's amount keeps the subtitle font from
        // loadAsFooterView.
        if (!(m_isFooterView && label == m_paywayValueLabel))
            label->applyThemeFontName(QStringLiteral("fontBody"));
    }
    // The arrow may have been removed by now, and the pointer is then null.
    if (m_arrowImageView) {
        m_arrowImageView->applyImageName(QStringLiteral("rightArrowButton"));
        m_arrowImageView->applyTintColorName(textColor);
    }
    if (!m_loadForResume && !m_isFooterView) {
        XLNTheme::applyThemeBackgroundColorName(m_separator,
                                                QStringLiteral("cashRegisterCellSeparatorBackgroundColor"));
    }
    setSelectedBackgroundColorName(QString());
}

// Removal is final: no later row brings the arrow back. It is hidden at once because deleteLater
// frees it only when control returns to the event loop, and the cleared pointer makes repeated
// calls harmless.
void CashRegisterDetailTableViewCell::removeArrowImageView()
{
    if (!m_arrowImageView)
        return;
    m_arrowImageView->hide();
    m_arrowImageView->deleteLater();
    m_arrowImageView = nullptr;
}

void CashRegisterDetailTableViewCell::applyMargins(int margin, int vertical)
{
    // The first value goes to the left and right, the second to the top and bottom: a resume cell
    // gets 10 at the sides and 6 above and below.
    if (auto* row = m_mainView->layout())
        row->setContentsMargins(margin, vertical, margin, vertical);
}

// Returns a translation key, not text for display. Types other than 1, 2 and 3 share the
// labelOther caption.
QString CashRegisterDetailTableViewCell::captionForPaywayType(qint64 paywayType)
{
    switch (paywayType) {
    case 1:
        return QStringLiteral("labelCashResume");
    case 2:
        return QStringLiteral("labelCreditCards");
    case 3:
        return QStringLiteral("labelGiftcards");
    default:
        return QStringLiteral("labelOther");
    }
}

QString CashRegisterDetailTableViewCell::totalCaptionForSection(bool cashSection)
{
    return cashSection ? QStringLiteral("labelNewBalance") : QStringLiteral("labelTotals");
}

QString CashRegisterDetailTableViewCell::previousBalanceCaption(double previousBalance)
{
    // Zero counts as a balance: -0.01 gives the shortfall caption, 0 gives the balance one.
    return previousBalance < 0 ? QStringLiteral("labelPreviousShortfall") : QStringLiteral("labelPreviousBalance");
}

QVariantMap CashRegisterDetailTableViewCell::totalRow(bool cashSection, double sum)
{
    // The row has no code, so isPaywayRowCode accepts it and sumOfRows would count it. Keep it out
    // of lists that are summed, or the total is added twice.
    return {{QStringLiteral("paywayDescr"), totalCaptionForSection(cashSection)}, {QStringLiteral("sumValue"), sum}};
}

QVariantMap CashRegisterDetailTableViewCell::unreadRow(const QString& captionKey)
{
    // The code makes showsTotal refuse a total for the section, and the absent sumValue leaves the
    // amount blank.
    return {{QStringLiteral("code"), QStringLiteral("unread")}, {QStringLiteral("paywayDescr"), captionKey}};
}

// One unread row is enough to hide the total, since a sum of the rest would pass for the whole. An
// empty list does show a total.
bool CashRegisterDetailTableViewCell::showsTotal(const QList<QVariantMap>& rows)
{
    return std::none_of(rows.begin(), rows.end(), [](const QVariantMap& row) {
        return row.value(QStringLiteral("code")).toString() == QLatin1String("unread");
    });
}

// Adds up a section, leaving out the fixed row on request. With fixed 100, a payway row of 250 and
// a hand refund of 20, the result is 350, or 250 when skipFixed is set. An empty list gives 0.
double CashRegisterDetailTableViewCell::sumOfRows(const QList<QVariantMap>& rows, bool skipFixed)
{
    double sum = 0;
    for (const QVariantMap& row : rows) {
        if (skipFixed && row.value(QStringLiteral("code")).toString() == QLatin1String("fixed"))
            continue;
        // A card refund made by hand on the terminal is a reminder: the card rows already count it.
        if (row.value(QStringLiteral("code")).toString() == QLatin1String("handRefund"))
            continue;
        // Rounding after each addition keeps binary fraction errors from building up over many
        // rows.
        sum = withRoundedDouble(sum + getCheckedForNull(row.value(QStringLiteral("sumValue"))));
    }
    return sum;
}
