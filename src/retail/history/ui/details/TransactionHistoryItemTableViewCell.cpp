/*
 * Draws one line of a past document, either an item line (Pt) or a variable_tran line, and lets
 * the user change its salesman. updateUI picks the form by the record's kind, fills the labels and
 * then fits description, salesman column and amount to the width at hand. Tapping the salesman
 * button opens a picker with this cell as its delegate; the choice is written into the line's
 * record, and the cell's own delegate is told afterwards. The line must be set as model object
 * before updateUI, and applyLanguage clears the texts, so updateUI has to follow it. The
 * transaction is held weakly and may be absent, which the drawing code allows for.
 */
#include "retail/history/ui/details/TransactionHistoryItemTableViewCell.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "images/Pictures.h"
#include "records/AttendanceSalesman.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/ItemBatch.h"
#include "records/Itemtype.h"
#include "records/Iuser.h"
#include "records/Pt.h"
#include "records/VariableTran.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/sale/ui/lines/SalesmanSelectionTableViewCell.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTwoLineLabel.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QEvent>
#include <QIcon>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The salesman's column, read and written by name so that item lines and variable lines go through
// the same code.
const QString kHistoryLineSalesman = QStringLiteral("salesman");
// A line's description takes at most two lines of the row.
constexpr int kHistoryLineDescriptionLines = 2;

// The description broken into lines at word boundaries for `width`: a word longer than a whole line ends in
// an ellipsis instead of being cut through a letter, and text beyond the last line ends the last line in one.
QString historyLineDescriptionLines(const QString& text, const QFontMetrics& fm, int width, int maxLines,
                                    bool* shortened)
{
    *shortened = false;
    // Runs of spaces, tabs and line breaks count as one space, so breaks stored in the text do not
    // affect where the lines end.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Before layout the label may have no width; the text is then returned in one piece and is
    // broken when the label's resize event arrives.
    if (words.isEmpty() || width <= 0)
        return text.simplified();
    QStringList lines;
    QString current;
    // Fills lines greedily. With room for 10 equal characters and two lines, "red cotton shirt
    // large size" gives "red cotton", then "shirt"; "large" no longer fits, so the second line is
    // rebuilt from "shirt large size" and shortened to "shirt lar…".
    for (int i = 0; i < words.size(); ++i) {
        QString word = words.at(i);
        // An overlong word is shortened by itself and the loop goes on, so the words after it can
        // still be placed.
        if (fm.horizontalAdvance(word) > width) {
            word = fm.elidedText(word, Qt::ElideRight, width);
            *shortened = true;
        }
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // The first word of a line is taken without measuring the joined text, since it was cut to
        // the width above; this also keeps an empty line from being stored.
        if (current.isEmpty() || fm.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        lines << current;
        current = word;
        // Checked while word i is still waiting for a place, so reaching the limit here means
        // there is text left over. If the words run out earlier, the last line is added after the
        // loop without an ellipsis.
        if (lines.size() == maxLines) {
            // No room for the rest: the last line takes what it can and ends in an ellipsis.
            QString rest = lines.takeLast();
            // Takes the words from the source list, not their shortened copies, so the single cut
            // at the end works on the full text.
            for (int j = i; j < words.size(); ++j)
                rest += QLatin1Char(' ') + words.at(j);
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            *shortened = true;
            // Word i is already part of the last line; left in current, it would be added after
            // the loop as one line too many.
            current.clear();
            break;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines.join(QLatin1Char('\n'));
}

XLNLabel* historyLineLabel(QWidget* parent, const QString& name, const QString& font)
{
    auto* label = new XLNLabel(parent);
    label->setObjectName(name);
    label->applyThemeFontName(font);
    return label;
}

} // namespace

TransactionHistoryItemTableViewCell::TransactionHistoryItemTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_descriptionLabel(historyLineLabel(this, QStringLiteral("itemDescriptionLabel"), QStringLiteral("fontBody")))
    , m_codeLabel(historyLineLabel(this, QStringLiteral("itemCodeLabel"), QStringLiteral("fontSmall")))
    , m_salesmanButton(new XLNButton(this))
    , m_salesmanLabel(historyLineLabel(this, QStringLiteral("salesmanLabel"), QStringLiteral("fontSmall")))
    , m_discountLabel(historyLineLabel(this, QStringLiteral("itemDiscountLabel"), QStringLiteral("fontSmall")))
    , m_quantityLabel(historyLineLabel(this, QStringLiteral("itemQuantityLabel"), QStringLiteral("fontBody")))
    , m_priceLabel(historyLineLabel(this, QStringLiteral("itemPriceLabel"), QStringLiteral("fontBody")))
    , m_valueLabel(historyLineLabel(this, QStringLiteral("itemValueLabel"), QStringLiteral("fontAmount")))
    , m_multiplierImageView(new XLNImageView(this))
    , m_batchView(new QWidget(this))
    , m_batchTitleLabel(historyLineLabel(m_batchView, QStringLiteral("itemBatchExpiredTitleLabel"), QStringLiteral("fontSmall")))
    , m_batchDateLabel(historyLineLabel(m_batchView, QStringLiteral("itemBatchExpiredDateLabel"), QStringLiteral("fontSmall")))
    , m_detailsView(new QWidget(this))
    , m_colorTitleLabel(historyLineLabel(m_detailsView, QStringLiteral("colorTitleLabel"), QStringLiteral("fontSmall")))
    , m_colorLabel(historyLineLabel(m_detailsView, QStringLiteral("colorLabel"), QStringLiteral("fontSmall")))
    , m_sizeTitleLabel(historyLineLabel(m_detailsView, QStringLiteral("sizeTitleLabel"), QStringLiteral("fontSmall")))
    , m_sizeLabel(historyLineLabel(m_detailsView, QStringLiteral("sizeLabel"), QStringLiteral("fontSmall")))
{
    auto* row = new QHBoxLayout(this);
    // Barely a margin above and below: the salesman's photo button and a name on two lines fill the row.
    row->setContentsMargins(12, 1, 12, 1);
    row->setSpacing(10);
    m_imageView->setFixedSize(56, 56);
    row->addWidget(m_imageView);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // Broken into lines by the cell (fitDescription), so a long word is never cut through a letter.
    m_descriptionLabel->setWordWrap(false);
    // The label's width must come from the layout and not from its text, because the text is
    // itself broken to fit that width.
    m_descriptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's width can change without the cell being resized, for instance when the amount or
    // the salesman column takes more room, so the label's own resize events are watched.
    m_descriptionLabel->installEventFilter(this);
    text->addWidget(m_descriptionLabel);
    text->addWidget(m_codeLabel);
    auto* batch = new QHBoxLayout(m_batchView);
    batch->setContentsMargins(0, 0, 0, 0);
    batch->addWidget(m_batchTitleLabel);
    batch->addWidget(m_batchDateLabel, 1);
    text->addWidget(m_batchView);
    auto* details = new QHBoxLayout(m_detailsView);
    details->setContentsMargins(0, 0, 0, 0);
    details->addWidget(m_colorTitleLabel);
    details->addWidget(m_colorLabel, 1);
    details->addWidget(m_sizeTitleLabel);
    details->addWidget(m_sizeLabel, 1);
    text->addWidget(m_detailsView);
    row->addLayout(text, 1);

    auto* salesman = new QVBoxLayout;
    salesman->setSpacing(0);
    m_salesmanButton->setObjectName(QStringLiteral("salesmanButton"));
    m_salesmanButton->applyButtonStyle(XLNButton::Secondary);
    m_salesmanButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    // A name breaks onto a second line, as on the sale screen; past two lines its end gives way (the whole
    // name is the tooltip).
    m_salesmanLabel->setFixedWidth(110);
    m_salesmanLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    salesman->addWidget(m_salesmanButton, 0, Qt::AlignHCenter);
    salesman->addWidget(m_salesmanLabel);
    row->addLayout(salesman);

    // What the line comes to, and under it how: the discount, then quantity × price. Stacked, the amounts
    // (each with its €) leave the description the width of the row a narrow screen has.
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    // The stretch here and the equal one at the end keep the two lines of amounts centred in the
    // height of the row.
    amounts->addStretch(1);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    amounts->addWidget(m_valueLabel, 0, Qt::AlignRight);
    auto* qtyLine = new QHBoxLayout;
    qtyLine->setSpacing(6);
    qtyLine->addStretch(1);
    m_discountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qtyLine->addWidget(m_discountLabel);
    qtyLine->addSpacing(6);
    m_multiplierImageView->setFixedSize(14, 14);
    m_quantityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qtyLine->addWidget(m_quantityLabel);
    qtyLine->addWidget(m_multiplierImageView);
    m_priceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qtyLine->addWidget(m_priceLabel);
    amounts->addLayout(qtyLine);
    amounts->addStretch(1);
    row->addLayout(amounts);

    connect(m_salesmanButton, &QPushButton::clicked, this, [this] { didSalesmanButtonTapped(); });
    // Starts without a salesman, which also creates the button's opacity effect; updateUI shows
    // the button once a known salesman is found.
    setSalesmanShown(false);
}

// Goes by the table name and not by the C++ type, so a record of that table counts even when it is
// not a VariableTran; showVariableLine handles that case. A null line gives false.
bool TransactionHistoryItemTableViewCell::isVariableLine(const std::shared_ptr<PersistentRecord>& line)
{
    return line && line->recordClass().table == QLatin1String("variable_tran");
}

// Guards the reads and writes of the salesman column in the picker code. Null is safe to pass, as
// the cast then gives null and isVariableLine tests for it.
bool TransactionHistoryItemTableViewCell::isSalesmanLine(const std::shared_ptr<PersistentRecord>& line)
{
    return std::dynamic_pointer_cast<Pt>(line) || isVariableLine(line);
}

void TransactionHistoryItemTableViewCell::applySkin()
{
    ModelTableViewCell::applySkin();
    m_codeLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_colorTitleLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_sizeTitleLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_discountLabel->applyThemeTextColorName(QStringLiteral("salesCellDiscPercentageLabelTextColor"));
    m_quantityLabel->applyThemeTextColorName(QStringLiteral("salesCellQuantityLabelTextColor"));
    m_priceLabel->applyThemeTextColorName(QStringLiteral("salesCellQuantityLabelTextColor"));
    m_batchDateLabel->applyThemeTextColorName(QStringLiteral("transactionItemBatchNumberColor"));
    m_multiplierImageView->applyImageName(QStringLiteral("closeButton"));
    m_multiplierImageView->applyTintColorName(QStringLiteral("salesCellMultiplierIconBackgroundColor"));
    // A picture of the line's item stays; else the fallback image.
    if (m_imageView->pixmap().isNull() || !m_imageView->imageName().isEmpty())
        m_imageView->applyImageName(QStringLiteral("offerIcon"));
}

void TransactionHistoryItemTableViewCell::applyLanguage()
{
    ModelTableViewCell::applyLanguage();
    for (XLNLabel* label : {m_descriptionLabel, m_codeLabel, m_discountLabel, m_quantityLabel, m_priceLabel, m_valueLabel,
                            m_salesmanLabel, m_batchDateLabel, m_colorLabel, m_sizeLabel})
        label->clear();
    // The stored text goes together with the label's; otherwise the next resize would bring the
    // old description back through fitDescription.
    m_descriptionText.clear();
    m_batchTitleLabel->applyTranslationKey(QStringLiteral("labelItemBatchExpired"));
    m_colorTitleLabel->setText(tr_(QStringLiteral("labelColor")) + QLatin1Char(':'));
    m_sizeTitleLabel->setText(tr_(QStringLiteral("labelSize")) + QLatin1Char(':'));
}

// Keeps the flag, opacity, tap handling and visibility in step. didSalesmanButtonTapped relies on
// the flag, so show or hide the button through this method instead of directly.
void TransactionHistoryItemTableViewCell::setSalesmanShown(bool shown)
{
    m_salesmanShown = shown;
    // The effect is made once and found again on later calls. The button owns it after
    // setGraphicsEffect, so it is not deleted here.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_salesmanButton->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_salesmanButton);
        m_salesmanButton->setGraphicsEffect(effect);
    }
    effect->setOpacity(shown ? 1.0 : 0.0);
    // A transparent button is no button: it takes no tap. Without a salesman the column gives its room to
    // the description.
    m_salesmanButton->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_salesmanButton->setVisible(shown);
    m_salesmanLabel->setVisible(shown);
}

void TransactionHistoryItemTableViewCell::showSalesmanPhoto(const QString& iuserCode)
{
    // The salesman's photo, else the user picture.
    const QPixmap photo = Pictures::userPhoto(iuserCode);
    if (photo.isNull()) {
        m_salesmanButton->applyImageName(QStringLiteral("user"));
        return;
    }
    // The image name is emptied before the photo is set, so that setIcon has the last word on what
    // the button shows.
    m_salesmanButton->applyImageName(QString());
    m_salesmanButton->setIcon(QIcon(photo));
    m_salesmanButton->setIconSize(QSize(32, 32));
}

void TransactionHistoryItemTableViewCell::showItemPicture(const std::shared_ptr<Item>& item)
{
    // A line without an item record gives an empty pixmap, for which the fallback image is named
    // in the next call.
    const QPixmap picture = item ? Pictures::itemImage(*item) : QPixmap();
    m_imageView->showPictureOrImageName(picture, QStringLiteral("offerIcon"));
}

void TransactionHistoryItemTableViewCell::resizeEvent(QResizeEvent* event)
{
    ModelTableViewCell::resizeEvent(event);
    fitSalesmanColumn();
}

void TransactionHistoryItemTableViewCell::fitSalesmanColumn()
{
    // The column grows with a wide row, and a name that needs more on two lines takes it from the
    // description, up to a third of the row.
    const int least = std::clamp(110 + (width() - 1100) / 4, 110, 210);
    XLNTwoLineLabel::fitColumnWidth(m_salesmanLabel, least, width() / 3);
}

// Tries the item line first, then the variable line; a null record or one of another kind leaves
// the cell as it was. The locked transaction is passed on and may be null.
void TransactionHistoryItemTableViewCell::updateUI()
{
    const auto line = modelRecord<PersistentRecord>();
    const auto tran = m_tranObject.lock();
    if (const auto pt = std::dynamic_pointer_cast<Pt>(line)) {
        showItemLine(pt, tran);
        return;
    }
    if (!isVariableLine(line))
        return;
    showVariableLine(line, tran);
}

// Fills the cell from the line and, where there is one, its item record. A missing item still
// shows code, description and amounts, since these come from the line itself; only the type
// colour, picture, colour and size are lost.
void TransactionHistoryItemTableViewCell::showItemLine(const std::shared_ptr<Pt>& pt,
                                                       const std::shared_ptr<SalesTransactionObject>& tran)
{
    const auto item = pt->itemModel();
    showItemCode(pt->item(), item ? item->itemtypeModel() : nullptr);
    showItemPicture(item);
    applyDescriptionText(pt->itemDescr());
    showItemAmounts(*pt);
    // Hidden first, then shown only if the salesman is found in the cache, so a line without one
    // does not keep the salesman of the line shown before.
    setSalesmanShown(false);
    if (const auto user = Iuser::cachedIuserWithCode(pt->salesman())) {
        setSalesmanShown(true);
        XLNTwoLineLabel::showOnTwoLines(m_salesmanLabel, Iuser::getDescrForIuserCode(pt->salesman()));
        fitSalesmanColumn();
        showSalesmanPhoto(pt->salesman());
    }
    // A cancelled line still shows its salesman but no longer lets him be changed; a missing flag
    // counts as not cancelled.
    m_salesmanButton->setEnabled(pt->canceled().value_or(0) != 1);
    // The batch is looked up through the transaction. Its row appears only for a batch with a
    // valid expiry date; with no transaction the batch row is not touched.
    if (tran) {
        const auto batch = tran->itemBachNumberModelForPt(pt);
        const QString expiry = batch && batch->expired_date().isValid()
            ? DateTimeMethods::getDisplayDateStringFromDate(batch->expired_date())
            : QString();
        m_batchDateLabel->setText(expiry);
        m_batchView->setVisible(!expiry.isEmpty());
    }
    // Colour and size are shown only when the item's mode is set and not zero. The height goes to
    // 0 together with the visibility, so the strip claims no room in other rows.
    const bool modes = item && item->item_mode().value_or(0) != 0;
    m_detailsView->setVisible(modes);
    m_detailsView->setFixedHeight(modes ? 30 : 0);
    if (modes) {
        // The description is preferred, with the bare code standing in when it is empty; the size
        // below follows the same rule.
        m_colorLabel->setText(item->colordescr().isEmpty() ? item->colorcode() : item->colordescr());
        m_sizeLabel->setText(item->sizedescr().isEmpty() ? item->sizecode() : item->sizedescr());
    }
}

void TransactionHistoryItemTableViewCell::showItemCode(const QString& code, const std::shared_ptr<Itemtype>& itemtype)
{
    // The code in its item type's colour, where the type has one.
    QPalette palette = m_codeLabel->palette();
    // The colour may be stored with or without the leading #: both FF0000 and #FF0000 end up as
    // #FF0000. Without a colour the theme's is applied again, replacing that of an item shown
    // earlier.
    if (itemtype && !itemtype->rgb().isEmpty()) {
        palette.setColor(QPalette::WindowText, QColor(itemtype->rgb().startsWith(QLatin1Char('#'))
                                                          ? itemtype->rgb()
                                                          : QLatin1Char('#') + itemtype->rgb()));
        m_codeLabel->setPalette(palette);
    } else {
        m_codeLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    }
    m_codeLabel->setText(code);
}

void TransactionHistoryItemTableViewCell::showItemAmounts(const Pt& pt)
{
    // Quantity x price, the discount as it was given (a rate, else an amount) and what the line comes to;
    // every amount in the currency, as everywhere else.
    const NumberFormatter money = GlobalFormatters::currencyFormatter();
    m_quantityLabel->setText(GlobalFormatters::numFormatter().stringFromNumber(pt.qty()));
    m_priceLabel->setText(money.stringFromNumber(pt.price()));
    m_valueLabel->setText(money.stringFromNumber(pt.finalValue()));
    // Measures the text just set, so it has to come after setText.
    fitValueLabel();
    // The rate wins when both are given. It is stored in whole percent and divided for the
    // formatter, so 15 is passed as 0.15; a discount amount of 5 is passed as -5. With neither,
    // the label is emptied and hidden.
    if (pt.disc_perc().value_or(0) != 0)
        m_discountLabel->setText(GlobalFormatters::percentFormatter().stringFromNumber(*pt.disc_perc() / 100.0));
    else if (pt.disc_value().value_or(0) != 0)
        m_discountLabel->setText(money.stringFromNumber(-*pt.disc_value()));
    else
        m_discountLabel->clear();
    m_discountLabel->setVisible(!m_discountLabel->text().isEmpty());
}

// Reads the line by column name, which works for any record of the table; only the description
// needs the VariableTran type, and without it the variable's code is shown in its place.
void TransactionHistoryItemTableViewCell::showVariableLine(const std::shared_ptr<PersistentRecord>& line,
                                                           const std::shared_ptr<SalesTransactionObject>& tran)
{
    m_codeLabel->setText(line->columnValue(QStringLiteral("variable")).toString());
    // The line holds the variable's code only: its description is the variable's.
    const auto variable = std::dynamic_pointer_cast<VariableTran>(line);
    applyDescriptionText(variable ? variable->getVariableDescr() : line->columnValue(QStringLiteral("variable")).toString());
    m_batchTitleLabel->clear();
    // A null value leaves the amount blank, whereas a stored zero is shown as an amount.
    const QVariant value = line->columnValue(QStringLiteral("linevalue"));
    m_valueLabel->setText(value.isNull() ? QString() : GlobalFormatters::currencyFormatter().stringFromNumber(value.toDouble()));
    setSalesmanShown(false);
    m_detailsView->setVisible(false);
    const QString code = line->columnValue(kHistoryLineSalesman).toString();
    const auto user = Iuser::cachedIuserWithCode(code);
    if (user) {
        setSalesmanShown(true);
        showSalesmanPhoto(code);
    }
    // An unknown salesman empties the name as well as hiding the button, and the column is fitted
    // after the name because its width depends on it.
    XLNTwoLineLabel::showOnTwoLines(m_salesmanLabel, user ? Iuser::getDescrForIuser(user) : QString());
    fitSalesmanColumn();
    // The cancelled flag is taken from the document here, while an item line carries its own.
    // Without a transaction or document the button stays enabled.
    m_salesmanButton->setEnabled(!(tran && tran->dt() && tran->dt()->canceled().value_or(0) == 1));
    // The flag makes the hiding run once per cell. The list's type is spelled out because the
    // widgets are of different classes and a bare braced list would have no common type to deduce.
    if (!m_variableLayout) {
        // A variable line has no picture, quantity, discount or batch: the value takes their room.
        m_variableLayout = true;
        for (QWidget* w : std::initializer_list<QWidget*>{m_imageView, m_multiplierImageView, m_quantityLabel,
                                                          m_priceLabel, m_discountLabel, m_batchView})
            w->hide();
    }
    // Comes last but depends only on the amount set above; the width it fixes can resize the
    // description, which then refits itself through eventFilter.
    fitValueLabel();
}

// Keeps the full text, because the label holds only the broken and perhaps shortened form, from
// which a wider row could not be filled again.
void TransactionHistoryItemTableViewCell::applyDescriptionText(const QString& text)
{
    m_descriptionText = text;
    fitDescription();
}

void TransactionHistoryItemTableViewCell::fitDescription()
{
    bool shortened = false;
    const QString lines = historyLineDescriptionLines(m_descriptionText, m_descriptionLabel->fontMetrics(),
                                                      m_descriptionLabel->contentsRect().width(),
                                                      kHistoryLineDescriptionLines, &shortened);
    // Records on the label that its text was cut by intent; the tooltip then carries the full
    // description and is emptied when everything fits.
    m_descriptionLabel->setProperty("elidesOnPurpose", shortened);
    m_descriptionLabel->setToolTip(shortened ? m_descriptionText : QString());
    // An unchanged text is not set again: setText can lay the row out anew, resize the label and
    // lead straight back here through eventFilter.
    if (m_descriptionLabel->text() != lines)
        m_descriptionLabel->setText(lines);
}

void TransactionHistoryItemTableViewCell::fitValueLabel()
{
    // The amount takes the room its text needs in its full font (at least that of a three-digit amount, so most rows line up), no more, so the
    // description keeps the rest of the row; a very long amount shrinks its font within a bounded column.
    const QFontMetrics fm(m_valueLabel->font());
    const int needed = fm.horizontalAdvance(m_valueLabel->text()) + 4;
    const QString threeDigits = GlobalFormatters::currencyFormatter().stringFromNumber(100.0);
    // Suppose the three-digit amount measures 60, giving a minimum of 64. A text of 40 needs 44
    // and gets 64, one of 120 gets 124, and one of 260 is held at 200, where the label shrinks its
    // font.
    m_valueLabel->setFixedWidth(qBound(fm.horizontalAdvance(threeDigits) + 4, needed, 200));
}

// Only reacts to the resize and passes the event on to the base class, so the label still handles
// it itself.
bool TransactionHistoryItemTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_descriptionLabel && event->type() == QEvent::Resize)
        fitDescription();
    return ModelTableViewCell::eventFilter(watched, event);
}

// The flag is checked besides the enabled state, so that a call made directly on a row without a
// salesman opens nothing.
void TransactionHistoryItemTableViewCell::didSalesmanButtonTapped()
{
    if (!m_salesmanShown || !m_salesmanButton->isEnabled())
        return;
    presentModelDataPickerVCForSalesPersonSelection();
}

// Builds a picker of the active salesmen's attendances, marks the line's present salesman and
// shows it. The result comes back through didModelDataPickerDoneButtonTappedWithSelectedItem,
// since this cell is set as the delegate.
ModelDataPickerTableViewController* TransactionHistoryItemTableViewCell::presentModelDataPickerVCForSalesPersonSelection()
{
    RecordList rows;
    for (const auto& attendance : GlobalsRetail::activeSalesmanAttendancesArray())
        rows.append(attendance);
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(AttendanceSalesman::staticRecordClass().className, rows);
    picker->setTitleTranslationKey(QStringLiteral("labelSalesPerson"));
    picker->setRowHeight(65);
    picker->setCellFactory([] { return new SalesmanSelectionTableViewCell; });
    const auto line = modelRecord<PersistentRecord>();
    if (isSalesmanLine(line)) {
        const QString current = line->columnValue(kHistoryLineSalesman).toString();
        RecordList preselected;
        for (const auto& row : rows) {
            // The cast is unchecked and relies on the rows being the attendances collected above.
            // An empty salesman code marks nothing, even if an attendance had an empty code too.
            if (!current.isEmpty() && std::static_pointer_cast<AttendanceSalesman>(row)->iuser() == current)
                preselected.append(row);
        }
        picker->applyPreselectedRecords(preselected);
    }
    auto* vc = newFromXib<ModelDataPickerTableViewController>();
    vc->setDelegate(this);
    vc->setShouldShowHideSearchForResultsCount(true);
    vc->setModelDataPicker(picker);
    vc->addNavigationItemType(XLNNavigationItem::Close);
    // The window is presented from the cell's view controller, or from the cell itself when it has
    // none; the cast gives both branches the same pointer type.
    QWidget* from = m_xlnViewController ? static_cast<QWidget*>(m_xlnViewController.data()) : this;
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        vc, false, from, true, QSize(450, 365), QMargins(0, 0, 0, 0));
    return vc;
}

// Writes the choice into the line's record. No item, an item without an attendance, or a line that
// takes no salesman ends it with the record unchanged and the delegate not told.
void TransactionHistoryItemTableViewCell::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    const auto attendance = item ? item->objectRecord<AttendanceSalesman>() : nullptr;
    const auto line = modelRecord<PersistentRecord>();
    if (!attendance || !isSalesmanLine(line))
        return;
    const QString current = line->columnValue(kHistoryLineSalesman).toString();
    // Choosing the salesman the line already has takes him off the line.
    const bool clear = !current.isEmpty() && current == attendance->iuser();
    // The record is changed before the delegate is called, so the delegate reads the new salesman.
    // Button and name are not redrawn here; updateSalesmanButtonAndLabel does that from the
    // record.
    line->setColumnValue(kHistoryLineSalesman, clear ? QVariant() : QVariant(attendance->iuser()));
    if (m_delegate)
        m_delegate->didUpdateSalesmanForTransactionHistoryItemCell(this);
}

// Redraws photo and name from the record without refilling the rest of the row. It does not call
// setSalesmanShown, so the button stays shown or hidden as the last updateUI left it.
void TransactionHistoryItemTableViewCell::updateSalesmanButtonAndLabel()
{
    const auto line = modelRecord<PersistentRecord>();
    if (!isSalesmanLine(line)) {
        m_salesmanButton->applyImageName(QString());
        return;
    }
    const QString code = line->columnValue(kHistoryLineSalesman).toString();
    // An empty code skips the lookup and, like an unknown one, gives an empty name; the button
    // then falls back to the general user picture if there is no photo for the code.
    const auto user = code.isEmpty() ? nullptr : Iuser::cachedIuserWithCode(code);
    XLNTwoLineLabel::showOnTwoLines(m_salesmanLabel, user ? Iuser::getDescrForIuser(user) : QString());
    fitSalesmanColumn();
    showSalesmanPhoto(code);
}
