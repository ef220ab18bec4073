/*
 * Lays out one row of a history list and fills it from the RetailTransactionsObject held as its
 * model; the same widgets, set up differently, make the title row above the list. The constructor
 * builds the columns once, and updateUI() then rewrites texts, fonts, colours and marks from the
 * model. A cell can be refilled with another document, so updateUI() has to undo what the previous
 * one left behind. The e-invoicing flag and the model must be set before it is called. The static
 * rowHeightFor() answers for a row's height without needing a cell.
 */
#include "retail/history/ui/TransactionsHistoryTableViewCell.h"

#include "retail/checkout/CardChargesOfSale.h"

#include "ui/XLNTwoLineLabel.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shared/GlobalsRetail.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Column widths shared by the rows and the title row, so the columns line up.
constexpr int historyTimeWidth = 76;
// Wide enough for the column's title in the title row's font, and for a long document number.
constexpr int historyNumberWidth = 114;
// The text, the bubble and the error words under them share this width, so a long error wraps
// inside it instead of widening the row.
constexpr int historyStatusWidth = 150;
// The mark itself is drawn 4 px smaller: 32 - 4 = 28 px square.
constexpr int historyMarkWidth = 32;
// A total up to six digits before the decimals, with its currency.
constexpr int historyValueWidth = 140;

} // namespace

// The order of the addWidget() calls is the order of the columns. Customer and type share the
// width left over; the others have fixed widths, which keeps rows and titles aligned whatever they
// contain.
TransactionsHistoryTableViewCell::TransactionsHistoryTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_mainView(new XLNView(this))
    , m_typeImageView(new XLNImageView(m_mainView))
    , m_dateLabel(new XLNLabel(m_mainView))
    , m_customerLabel(new XLNLabel(m_mainView))
    , m_typeLabel(new XLNLabel(m_mainView))
    , m_numberLabel(new XLNLabel(m_mainView))
    , m_statusLabel(new XLNLabel(m_mainView))
    , m_statusImageView(new XLNImageView(m_mainView))
    , m_myDataErrorLabel(new XLNLabel(m_mainView))
    , m_transformationImageView(new XLNImageView(m_mainView))
    , m_valueLabel(new XLNLabel(m_mainView))
    , m_buttonImageView(new XLNImageView(m_mainView))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_mainView);
    auto* row = new QHBoxLayout(m_mainView);
    // There is no left margin, so the type colour touches the row's edge. The 2 px above and below
    // take height that rowHeightFor() must allow for, so change them together.
    row->setContentsMargins(0, 2, 12, 2);
    row->setSpacing(10);
    m_typeImageView->setFixedWidth(8);
    m_typeImageView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(m_typeImageView);
    m_dateLabel->setFixedWidth(historyTimeWidth);
    row->addWidget(m_dateLabel);
    // The Ignored policy keeps a long name's own width out of the layout: both labels get an equal
    // share of the free width, at least 80 px each. The cap allows two lines, so a line spacing of
    // 20 gives 2 * 20 + 6 = 46 px.
    for (XLNLabel* label : {m_customerLabel, m_typeLabel}) {
        label->setWordWrap(true);
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing() + 6);
        label->setMinimumWidth(80);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(label, 1);
    }
    m_numberLabel->setFixedWidth(historyNumberWidth);
    m_numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_numberLabel->setAdjustsFontSizeToFitWidth(true);
    row->addWidget(m_numberLabel);
    // The status column: the text (or the completed bubble) with the e-invoicing error mark under it.
    auto* status = new QWidget(m_mainView);
    status->setFixedWidth(historyStatusWidth);
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    auto* statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(0, 0, 0, 0);
    // rowHeightFor() counts on these 24 px as the least height of the status line.
    m_statusImageView->setFixedSize(24, 24);
    statusLine->addWidget(m_statusLabel, 1);
    statusLine->addWidget(m_statusImageView, 0, Qt::AlignLeft | Qt::AlignVCenter);
    statusLine->addStretch(0);
    m_statusLabel->setAdjustsFontSizeToFitWidth(true);
    // The e-invoicing error is words at caption size: on two lines when it needs them, the row growing.
    m_myDataErrorLabel->setWordWrap(true);
    statusColumn->addLayout(statusLine);
    statusColumn->addWidget(m_myDataErrorLabel);
    row->addWidget(status);
    m_transformationImageView->setFixedSize(historyMarkWidth - 4, historyMarkWidth - 4);
    row->addWidget(m_transformationImageView);
    m_valueLabel->setFixedWidth(historyValueWidth);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    row->addWidget(m_valueLabel);
    m_buttonImageView->setFixedSize(20, 20);
    row->addWidget(m_buttonImageView);
    setMinimumHeight(RowHeight);
    // Only three states get an image; NoMark has none.
    m_transformationImageView->setImageNameForState(QStringLiteral("transactionTransformationIcon"), CanBeTransformed);
    m_transformationImageView->setImageNameForState(QStringLiteral("transactionTransformationTo"), TransformedTo);
    m_transformationImageView->setImageNameForState(QStringLiteral("transactionTransformationFrom"), TransformedFrom);
}

// Decides both whether the error words are visible and whether the row gets extra height, so the
// two cannot disagree. A row with no status at all shows nothing, although updateUI() reads a
// missing status as 0 when it picks the wording.
bool TransactionsHistoryTableViewCell::showsMyDataError(const RetailTransactionsObject& row, bool myDataEnabled)
{
    // Not transmitted or refused (-2, -1, 0), sent with its outcome unknown (0 or -1 with that reason), or
    // held by the platform without its mark (2): all need the cashier.
    return myDataEnabled && row.mydata_status
        && (*row.mydata_status == -2 || *row.mydata_status == -1 || *row.mydata_status == 0 || *row.mydata_status == 2);
}

int TransactionsHistoryTableViewCell::rowHeightFor(const RetailTransactionsObject& row, bool myDataEnabled)
{
    if (!showsMyDataError(row, myDataEnabled))
        return RowHeight;
    // Measured in bold because updateUI() sets the status of parked rows in that face.
    const QFontMetrics status(Theme::font(QStringLiteral("fontBodyBold")));
    const QFontMetrics caption(Theme::font(QStringLiteral("fontSmall")));
    // The status line is at least as high as the bubble, and two caption lines go under it. With a
    // status height of 20 and captions of 18, that is 2 + 24 + 18 + 18 + 2 + 4 = 68; with captions
    // of 15 it is 62, so RowHeight (64) wins.
    return std::max(RowHeight, 2 + std::max(24, status.height()) + caption.height() + caption.lineSpacing() + 2 + 4);
}

// The background is repainted from the remembered name, so a theme change keeps the shade that
// updateUI() or loadAsHeader() chose last.
void TransactionsHistoryTableViewCell::applySkin()
{
    ModelTableViewCell::applySkin();
    XLNTheme::applyThemeTextColor(m_mainView, 5);
    m_mainView->applyThemeBackgroundColorName(m_backgroundColorName);
    m_buttonImageView->applyImageName(QStringLiteral("rightArrowButton"));
    m_buttonImageView->applyTintColorName(QStringLiteral("editArrowListColor"));
    m_statusImageView->applyImageName(QStringLiteral("bubbleOkImage"));
    m_statusImageView->applyTintColorName(QStringLiteral("transactionsHistoryCompleteStatusBackgroundColor"));
}

// Titles are set by translation key and are left alone. A filled row goes through updateUI()
// again, because its texts were put in as finished strings. A cell without a document is blanked.
void TransactionsHistoryTableViewCell::applyLanguage()
{
    ModelTableViewCell::applyLanguage();
    if (m_isHeader)
        return;
    if (modelObject().canConvert<RetailTransactionsObject>()) {
        updateUI();
        return;
    }
    for (XLNLabel* label : {m_dateLabel, m_customerLabel, m_typeLabel, m_numberLabel, m_statusLabel, m_valueLabel})
        label->clear();
    m_myDataErrorLabel->applyTranslationKey(QStringLiteral("myDataErrorLabel"));
}

void TransactionsHistoryTableViewCell::applyMainFontName(const QString& fontRole)
{
    m_mainFontName = fontRole;
    for (XLNLabel* label : {m_dateLabel, m_customerLabel, m_typeLabel, m_numberLabel, m_statusLabel, m_valueLabel})
        label->applyThemeFontName(fontRole);
    // Has to follow the font change, since the two-line cap is computed from the metrics of the
    // font now in use.
    for (XLNLabel* label : {m_customerLabel, m_typeLabel})
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing() + 6);
}

// Raises the flag that makes updateUI() and applyLanguage() leave the titles alone. Nothing lowers
// it again, so a title cell cannot go back to showing documents.
void TransactionsHistoryTableViewCell::loadAsHeader()
{
    m_isHeader = true;
    // The rows show the time of day under their day's heading.
    m_dateLabel->applyTranslationKey(QStringLiteral("labelTime"));
    m_customerLabel->applyTranslationKey(QStringLiteral("labelCustomer"));
    m_typeLabel->applyTranslationKey(QStringLiteral("labelType"));
    m_numberLabel->applyTranslationKey(QStringLiteral("labelSequenceNumber"));
    m_statusLabel->applyTranslationKey(QStringLiteral("labelStatus"));
    m_valueLabel->applyTranslationKey(QStringLiteral("labelTotals"));
    applyMainFontName(QStringLiteral("fontSubtitle"));
    for (XLNLabel* label : {m_dateLabel, m_customerLabel, m_typeLabel, m_numberLabel, m_statusLabel, m_valueLabel})
        label->applyThemeTextColorName(QStringLiteral("transactionsHistoryHeaderTextColor"));
    // Remembered as well as applied, otherwise applySkin() would paint the title row in the
    // ordinary row colour.
    m_backgroundColorName = QStringLiteral("transactionsHistoryHeaderBackgroundColor");
    m_mainView->applyThemeBackgroundColorName(m_backgroundColorName);
    // Their room stays, so the titles stand over their columns.
    for (QWidget* w : std::initializer_list<QWidget*>{m_buttonImageView, m_myDataErrorLabel, m_transformationImageView}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
        w->hide();
    }
    // Overwrites the policy the loop has just stored, including its retained size. The hidden
    // error words therefore take no height, while the arrow and the transformation mark still hold
    // their columns.
    m_myDataErrorLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_statusImageView->hide();
    // Blanked rather than hidden: its fixed 8 px remain, so the first title starts where the rows'
    // time does.
    m_typeImageView->setImage(QPixmap());
    setMinimumHeight(XLNMinimumTouchSize);
}

// Does nothing on a title row or before a document is set. Otherwise it assumes nothing about the
// cell's earlier state, as the cell may last have shown a parked, cancelled or finished document.
void TransactionsHistoryTableViewCell::updateUI()
{
    if (m_isHeader || !modelObject().canConvert<RetailTransactionsObject>())
        return;
    const auto row = modelObject().value<RetailTransactionsObject>();

    // The 0 for a missing status only affects the choice of words; showsMyDataError() tests the
    // status itself and keeps the label hidden.
    const qint64 myDataStatus = row.mydata_status.value_or(0);
    m_myDataErrorLabel->applyTranslationKey(myDataStatus == 2 ? QStringLiteral("myDataHeldLabel")
                                            : row.isMyDataOutcomeUnknown()
                                                ? QStringLiteral("myDataUnknownLabel")
                                                : QStringLiteral("myDataErrorLabel"));
    m_myDataErrorLabel->setVisible(showsMyDataError(row, m_isMyDataEnabled));

    // Two lines at most, the end of a long name kept, never a line cut in half.
    XLNTwoLineLabel::showOnTwoLines(m_customerLabel, row.customer_descr());
    m_dateLabel->setText(GlobalFormatters::displayTimeFormatter().stringFromDate(row.curdate));
    m_typeLabel->setText(row.transactionDescr());
    // Resets the bold face a parked row may have left; the parked branch below sets it again where
    // needed.
    applyMainFontName(QStringLiteral("fontBody"));
    // A missing, zero or negative number leaves the column blank.
    m_numberLabel->setText(row.seq_nr && *row.seq_nr > 0 ? QString::number(*row.seq_nr) : QString());

    // The first match wins: a document with both transformedFrom and transformedTo gets
    // TransformedTo, and CanBeTransformed appears only when neither is set.
    TransformationState mark = NoMark;
    if (row.transformedTo.value_or(0) != 0)
        mark = TransformedTo;
    else if (row.transformedFrom.value_or(0) != 0)
        mark = TransformedFrom;
    else if (row.can_be_transformed.value_or(0) != 0)
        mark = CanBeTransformed;

    // Starts from text shown and bubble hidden; only the last branch swaps them.
    m_statusLabel->setText(row.doc_status_descr());
    m_statusImageView->hide();
    m_statusLabel->show();
    // Tested before the status, so a cancelled document with status 0 reads as cancelled and not
    // as parked. It also loses its transformation mark.
    if (row.canceled == 1) {
        m_statusColorName = QStringLiteral("transactionsHistoryCellCancelTextColor");
        mark = NoMark;
    } else if (row.status == 0) {
        m_statusColorName = QStringLiteral("transactionsHistoryCellParkTextColor");
        // A parked sale that holds a card charge says so: the card may have been charged for it.
        if (CardChargesOfSale::holdsAny(row.map, row.pda)) {
            m_statusLabel->setText(Language::translate(QStringLiteral("labelParkedWithCardCharge")));
            m_statusColorName = QStringLiteral("myDataErrorLabelTextColor");
        }
        // Parked rows stand out in bold, at the list's size; the wrapping customer and type keep the plain
        // face (in bold they need a third line the row does not have).
        applyMainFontName(QStringLiteral("fontBodyBold"));
        for (XLNLabel* label : {m_customerLabel, m_typeLabel})
            label->applyThemeFontName(QStringLiteral("fontBody"));
    } else {
        m_statusColorName = QStringLiteral("themeColor5");
        m_statusImageView->show();
        m_statusLabel->hide();
    }
    m_statusLabel->applyThemeTextColorName(m_statusColorName);
    // Applied after the status branches because cancellation can still clear the mark.
    m_transformationImageView->setCurrentState(mark);

    // A document's total with its currency, as every amount the cashier reads out.
    m_valueLabel->setText(row.final_value ? GlobalFormatters::currencyFormatter().stringFromNumber(*row.final_value)
                                          : QString());

    // With opening A active, a row of A keeps the default background and a row of B gets the
    // second one. With none active, each row that has an opening gets the second; a row without
    // map_tran_pos keeps the default.
    const auto active = GlobalsRetail::activePosTranMaster();
    const bool otherOpening = row.map_tran_pos && (!active || active->map() != row.map_tran_pos);
    m_backgroundColorName = otherOpening ? QStringLiteral("transactionsHistorySecondBackgroundColor")
                                         : QStringLiteral("defaultListCellBackgroundColor");
    m_mainView->applyThemeBackgroundColorName(m_backgroundColorName);
    refreshTypeColor();
    m_myDataErrorLabel->applyThemeTextColorName(QStringLiteral("myDataErrorLabelTextColor"));
    m_myDataErrorLabel->applyThemeFontName(QStringLiteral("fontSmall"));
}

// Reads the colour from the model on each call, so it suits both a refill and a change of
// selection. Without a document it leaves the strip as it is.
void TransactionsHistoryTableViewCell::refreshTypeColor()
{
    if (!modelObject().canConvert<RetailTransactionsObject>())
        return;
    m_typeColorName = modelObject().value<RetailTransactionsObject>().getRetailTranTypeColorName();
    XLNTheme::applyThemeBackgroundColorName(m_typeImageView, m_typeColorName);
}

void TransactionsHistoryTableViewCell::setSelected(bool selected)
{
    ModelTableViewCell::setSelected(selected);
    // The selection never hides the type colour.
    refreshTypeColor();
}
