/*
 * Draws one line of a sale as a row: highlight, picture, texts, salesman, then quantity and
 * amounts in columns of fixed width. awakeFromNib builds the widgets once, and the skin, language
 * and update methods then work on them. updateUI reads the line and its document, compares a
 * snapshot with the one last drawn and, when they differ, hands the parts of the row to the show
 * methods. The name's column takes the width left over, so its colour, size and expiry texts are
 * rearranged as that width changes. A tap on the quantity goes to the cell's delegate; the row
 * edits nothing itself.
 */
#include "retail/sale/ui/lines/SalesTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "images/Pictures.h"
#include "records/DocumentRelative.h"
#include "records/DocumentViewPolicy.h"
#include "records/Item.h"
#include "records/Itemtype.h"
#include "records/Iuser.h"
#include "records/Pt.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "transaction/TransactionsObject.h"
#include "ui/XLNTwoLineLabel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Theme colour names, not colours: paintEvent looks them up at each paint, so a changed theme
// shows at the next repaint.
const QString kRowBackground = QStringLiteral("themeColor6");
const QString kReturnBackground = QStringLiteral("salesViewCellReturnBackgrounColor");
const QString kSelectedBackground = QStringLiteral("defaultListCellSelectedBackgroundColor");

XLNLabel* rowLabel(QWidget* parent, const QString& name, const QString& font)
{
    auto* label = new XLNLabel(parent);
    label->setObjectName(name);
    label->applyThemeFontName(font);
    return label;
}

// An amount stands at the right edge of its column and may shrink to 0.6 of its font size, so that
// a long figure fits a width that must not grow.
XLNLabel* amountLabel(QWidget* parent, const QString& name)
{
    XLNLabel* label = rowLabel(parent, name, QStringLiteral("fontBody"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.6);
    return label;
}

void setShown(QWidget* widget, bool shown)
{
    // Hidden elements keep their room so the columns of the rows stay aligned.
    QSizePolicy policy = widget->sizePolicy();
    // With this flag the layout counts the hidden widget as if it were shown. Parts of the row
    // that should give up their room call setVisible directly instead.
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->setVisible(shown);
}

// The largest transfer_qty of the rules that made the document, when there is one.
std::optional<qint64> largestTransferQty(TransactionsObject* tran)
{
    std::optional<qint64> largest;
    // Null rules and rules without a quantity are passed over: 1, none and 3 give 3. With no
    // quantity at all the result stays empty, which isQuantityEditable takes as no lock.
    for (const auto& relative : tran->getTransformedDocumentRelativeModelsArray()) {
        if (const auto q = relative ? relative->transfer_qty() : std::nullopt)
            largest = largest ? std::max(*largest, *q) : *q;
    }
    return largest;
}

} // namespace

SalesTableViewCell::SalesTableViewCell(QWidget* parent)
    : TransactionMainTableViewCell(parent)
{
}

// Must run before applySkin and applyLanguage, since both use the widgets built here. The base
// call goes to XLNTableViewCell and so passes over the host row's own version.
void SalesTableViewCell::awakeFromNib()
{
    // The row lays itself out; the host row's plain columns are not used.
    XLNTableViewCell::awakeFromNib();
    setMinimumHeight(84); // code, two lines of description, colour and size
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 12, 4);
    row->setSpacing(10);

    m_selectedView = new QWidget(this);
    m_selectedView->setObjectName(QStringLiteral("selectedView"));
    m_selectedView->setFixedWidth(5);
    m_selectedView->setAutoFillBackground(true);
    row->addWidget(m_selectedView);

    m_itemImageView = new XLNImageView(this);
    m_itemImageView->setObjectName(QStringLiteral("itemImageView"));
    m_itemImageView->setFixedSize(40, 40);
    row->addWidget(m_itemImageView);

    row->addLayout(buildItemColumn(), 1);
    row->addLayout(buildSalesmanColumn());
    addAmountColumns(row);

    // The validation mark starts hidden; so does the highlight.
    setShown(m_alertImageView, false);
    setShown(m_discLimitImageView, false);
    setShown(m_selectedView, false);
}

QVBoxLayout* SalesTableViewCell::buildItemColumn()
{
    auto* itemColumn = new QVBoxLayout;
    itemColumn->setSpacing(0);
    m_codeLabel = rowLabel(this, QStringLiteral("codeLabel"), QStringLiteral("fontSmall"));
    m_codeLabel->setProperty("elidesOnPurpose", true);
    m_codeLabel->setElidesAtEnd(true);
    // Two lines, so that "… - 1 kg" and "… - 2 lt" stay apart (the whole text is the tool tip and the editor's).
    m_descrLabel = new XLNTwoLineLabel(this);
    m_descrLabel->setObjectName(QStringLiteral("descrLabel"));
    m_descrLabel->applyThemeFontName(QStringLiteral("fontBody"));
    for (XLNLabel* l : {m_codeLabel, m_descrLabel}) {
        // Ignored takes the text's own width out of the layout's sums, so a long description has
        // to fit the column and cannot push the columns on its right.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        itemColumn->addWidget(l);
    }
    buildItemDetailsLine();
    itemColumn->addWidget(m_itemDetailsView);
    return itemColumn;
}

// On one line the grid holds the colour in columns 0 and 1, the gap in 2, the size in 3 and 4, the
// expiry in 5 and the spare width in 6. Only the colour is placed here for good; placeItemDetails
// places the rest, now and whenever the arrangement changes.
void SalesTableViewCell::buildItemDetailsLine()
{
    m_itemDetailsView = new QWidget(this);
    m_itemDetailsView->setObjectName(QStringLiteral("itemDetailsView"));
    m_itemDetailsGrid = new QGridLayout(m_itemDetailsView);
    m_itemDetailsGrid->setContentsMargins(0, 0, 0, 0);
    m_itemDetailsGrid->setHorizontalSpacing(4);
    m_itemDetailsGrid->setVerticalSpacing(0);
    m_colorTitleLabel = rowLabel(m_itemDetailsView, QStringLiteral("colorTitleLabel"), QStringLiteral("fontSmall"));
    m_colorLabel = rowLabel(m_itemDetailsView, QStringLiteral("colorLabel"), QStringLiteral("fontSmall"));
    m_sizeTitleLabel = rowLabel(m_itemDetailsView, QStringLiteral("sizeTitleLabel"), QStringLiteral("fontSmall"));
    m_sizeLabel = rowLabel(m_itemDetailsView, QStringLiteral("sizeLabel"), QStringLiteral("fontSmall"));
    m_itemDetailsGrid->addWidget(m_colorTitleLabel, 0, 0);
    m_itemDetailsGrid->addWidget(m_colorLabel, 0, 1);

    // The batch's expiry shares the line under the name, so that a row with one takes no room from the
    // columns on its right and the quantities stay in one column.
    m_itemBatchView = new QWidget(m_itemDetailsView);
    m_itemBatchView->setObjectName(QStringLiteral("itemBatchView"));
    auto* batch = new QHBoxLayout(m_itemBatchView);
    // Its gap from the size is its own margin, so a row without a batch gives that room to the size.
    batch->setContentsMargins(12, 0, 0, 0);
    batch->setSpacing(4);
    m_itemBatchExpiredTitleLabel = rowLabel(m_itemBatchView, QStringLiteral("itemBatchExpiredTitleLabel"),
                                            QStringLiteral("fontSmall"));
    m_itemBatchExpiredDateLabel = rowLabel(m_itemBatchView, QStringLiteral("itemBatchExpiredDateLabel"),
                                           QStringLiteral("fontSmall"));
    batch->addWidget(m_itemBatchExpiredTitleLabel);
    batch->addWidget(m_itemBatchExpiredDateLabel);
    // Needs the size labels and the batch view to exist, since it moves all three. One line is
    // just the start: the resize filter corrects it once the column has a width.
    placeItemDetails(true);
    // The line follows the width the name's column has.
    m_itemDetailsView->installEventFilter(this);
}

// Sums the text widths instead of asking the grid for its size hint, because the hint depends on
// the arrangement in use and the answer must not. Texts of 40, 50, 30 and 20 px need 148 with 2 px
// of slack each, then the pair gap, then 12 for three spacings of 4.
int SalesTableViewCell::itemDetailsOneLineWidth() const
{
    int needed = 0;
    int shown = 0;
    for (XLNLabel* label : {m_colorTitleLabel, m_colorLabel, m_sizeTitleLabel, m_sizeLabel}) {
        // isVisibleTo asks whether the label would show once its parent does; isVisible would be
        // false while the row is still off screen, and the sum would come out too small.
        if (label->isVisibleTo(m_itemDetailsView) && !label->text().isEmpty()) {
            needed += label->fontMetrics().horizontalAdvance(label->text()) + 2;
            ++shown;
        }
    }
    if (m_itemBatchView->isVisibleTo(m_itemDetailsView)) {
        needed += m_itemBatchView->sizeHint().width();
        ++shown;
    }
    return needed + kItemDetailsPairGap + std::max(0, shown - 1) * m_itemDetailsGrid->horizontalSpacing();
}

void SalesTableViewCell::placeItemDetails(bool oneLine)
{
    // Colour and size side by side where the name's column has room for both, else the size under the
    // colour: each caption and value whole, never squeezed into each other.
    m_itemDetailsOneLine = oneLine;
    // Each widget leaves its old cell before it gets a new one. On the first call none is placed
    // yet, and removeWidget then does nothing.
    for (QWidget* w : {static_cast<QWidget*>(m_sizeTitleLabel), static_cast<QWidget*>(m_sizeLabel), m_itemBatchView})
        m_itemDetailsGrid->removeWidget(w);
    if (oneLine) {
        m_itemDetailsGrid->addWidget(m_sizeTitleLabel, 0, 3);
        m_itemDetailsGrid->addWidget(m_sizeLabel, 0, 4);
        m_itemDetailsGrid->addWidget(m_itemBatchView, 0, 5);
    } else {
        m_itemDetailsGrid->addWidget(m_sizeTitleLabel, 1, 0);
        m_itemDetailsGrid->addWidget(m_sizeLabel, 1, 1);
        m_itemDetailsGrid->addWidget(m_itemBatchView, 2, 0, 1, 2);
    }
    // The gap goes back to 0 when the size stands under the colour, where no pair is left to its
    // right. The stretch on column 6 gathers the spare width, so that captions stay next to their
    // values.
    m_itemDetailsGrid->setColumnMinimumWidth(2, oneLine ? kItemDetailsPairGap : 0);
    m_itemDetailsGrid->setColumnStretch(6, 1);
}

// Moves widgets only when the answer changes. A new arrangement can change the line's height and
// bring another resize, but at the same width the answer is the same, so it ends there.
void SalesTableViewCell::fitItemDetails(int width)
{
    const bool oneLine = width >= itemDetailsOneLineWidth();
    if (oneLine != m_itemDetailsOneLine)
        placeItemDetails(oneLine);
}

bool SalesTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_itemDetailsView && event->type() == QEvent::Resize)
        fitItemDetails(static_cast<QResizeEvent*>(event)->size().width());
    return TransactionMainTableViewCell::eventFilter(watched, event);
}

QVBoxLayout* SalesTableViewCell::buildSalesmanColumn()
{
    auto* salesman = new QVBoxLayout;
    salesman->setSpacing(0);
    m_salesmanImageView = new XLNImageView(this);
    m_salesmanImageView->setObjectName(QStringLiteral("salesmanImageView"));
    m_salesmanImageView->setFixedSize(24, 24);
    m_salesmanLabel = rowLabel(this, QStringLiteral("salesmanLabel"), QStringLiteral("fontSmall"));
    m_salesmanLabel->setFixedWidth(96);
    m_salesmanLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    salesman->addWidget(m_salesmanImageView, 0, Qt::AlignHCenter);
    salesman->addWidget(m_salesmanLabel);
    return salesman;
}

void SalesTableViewCell::addAmountColumns(QHBoxLayout* row)
{
    // Quantity with its button over it: the whole block is the touch target.
    m_quantityChangeButton = new XLNButton(this);
    m_quantityChangeButton->setObjectName(QStringLiteral("quantityChangeButton"));
    m_quantityChangeButton->applyButtonStyle(XLNButton::Secondary);
    // Every column right of the name has a width of its own, the same on every row whatever its text (an
    // amount shrinks its font instead), so the quantity boxes stand in one column down the list.
    const QFontMetrics body(Theme::font(QStringLiteral("fontBody")));
    const QFontMetrics small(Theme::font(QStringLiteral("fontSmall")));
    // 72 px at least, more when the body font needs it: a sample of 40 px gives 56 and so 72, one
    // of 60 px gives 76.
    m_quantityChangeButton->setFixedSize(qMax(72, body.horizontalAdvance(QStringLiteral("9.999")) + 16),
                                         XLNMinimumTouchSize);
    m_quantityChangeButton->setFocusPolicy(Qt::NoFocus);
    auto* qtyLayout = new QHBoxLayout(m_quantityChangeButton);
    qtyLayout->setContentsMargins(4, 0, 4, 0);
    m_quantityLabel = amountLabel(m_quantityChangeButton, QStringLiteral("quantityLabel"));
    m_quantityLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    qtyLayout->addWidget(m_quantityLabel);
    connect(m_quantityChangeButton, &QPushButton::clicked, this,
            [this] { didQuantityChangeButtonTapped(m_quantityChangeButton); });
    row->addWidget(m_quantityChangeButton);

    m_multiplierImageView = new XLNImageView(this);
    m_multiplierImageView->setObjectName(QStringLiteral("multiplierImageView"));
    m_multiplierImageView->setFixedSize(12, 12);
    row->addWidget(m_multiplierImageView);

    m_itemPriceLabel = amountLabel(this, QStringLiteral("itemPriceLabel"));
    m_itemPriceLabel->setFixedWidth(body.horizontalAdvance(QStringLiteral("9.999,99 €")) + 4);
    row->addWidget(m_itemPriceLabel);

    auto* discount = new QVBoxLayout;
    discount->setSpacing(0);
    m_discPercentLabel = amountLabel(this, QStringLiteral("discPercentLabel"));
    m_itemDiscountLabel = amountLabel(this, QStringLiteral("itemDiscountLabel"));
    m_itemDiscountLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    discount->addWidget(m_discPercentLabel);
    discount->addWidget(m_itemDiscountLabel);
    auto* discountBox = new QWidget(this);
    // The box must hold either text, so the wider of the two samples sets it. Both labels keep
    // their room when hidden: an amount without a percentage still stands on the second line.
    discountBox->setFixedWidth(qMax(body.horizontalAdvance(QStringLiteral("99,99%")),
                                    small.horizontalAdvance(QStringLiteral("(- 999,99 €)")))
                               + 4);
    discountBox->setLayout(discount);
    discount->setContentsMargins(0, 0, 0, 0);
    row->addWidget(discountBox);

    m_discLimitImageView = new XLNImageView(this);
    m_discLimitImageView->setObjectName(QStringLiteral("discLimitImageView"));
    m_discLimitImageView->setFixedSize(20, 20);
    row->addWidget(m_discLimitImageView);

    m_itemValueLabel = amountLabel(this, QStringLiteral("itemValueLabel"));
    m_itemValueLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_itemValueLabel->setFixedWidth(
        QFontMetrics(Theme::font(QStringLiteral("fontAmount"))).horizontalAdvance(QStringLiteral("99,99 €")) + 4);
    row->addWidget(m_itemValueLabel);

    m_alertImageView = new XLNImageView(this);
    m_alertImageView->setObjectName(QStringLiteral("alertImageView"));
    m_alertImageView->setFixedSize(22, 22);
    row->addWidget(m_alertImageView);
}

void SalesTableViewCell::applySkin()
{
    TransactionMainTableViewCell::applySkin();
    m_codeLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_quantityLabel->applyThemeTextColorName(QStringLiteral("salesCellQuantityLabelTextColor"));
    m_itemDiscountLabel->applyThemeTextColorName(QStringLiteral("salesCellDiscPercentageLabelTextColor"));
    m_discPercentLabel->applyThemeTextColorName(QStringLiteral("salesCellDiscPercentageLabelTextColor"));
    m_itemBatchExpiredDateLabel->applyThemeTextColorName(QStringLiteral("transactionItemBatchNumberColor"));
    m_colorTitleLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_sizeTitleLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_multiplierImageView->applyImageName(QStringLiteral("closeButton"));
    m_multiplierImageView->applyTintColorName(QStringLiteral("salesCellMultiplierIconBackgroundColor"));
    m_discLimitImageView->applyImageName(QStringLiteral("discountBubbleImage"));
    m_alertImageView->applyImageName(QStringLiteral("errorImage"));
    // Called here as well as from updateUI, which may find the line unchanged and draw nothing,
    // while the fallback icon carries a tint from the theme.
    showPictures();
    QPalette palette = m_selectedView->palette();
    palette.setColor(QPalette::Window, Theme::color(QStringLiteral("selectionViewBackgroundColor")));
    m_selectedView->setPalette(palette);
}

void SalesTableViewCell::applyLanguage()
{
    // Dropping the snapshot makes the updateUI at the end draw in full, so the texts and amounts
    // are written again whatever was shown before.
    m_shown.clear();
    m_itemBatchExpiredTitleLabel->applyTranslationKey(QStringLiteral("labelItemBatchExpired"));
    // The colon is added to the translated word, so this caption is set as finished text and has
    // to be set again here when the language changes.
    m_colorTitleLabel->setText(Language::translate(QStringLiteral("labelColor")) + QLatin1Char(':'));
    m_sizeTitleLabel->setText(Language::translate(QStringLiteral("labelSize")) + QLatin1Char(':'));
    updateUI();
}

void SalesTableViewCell::resizeEvent(QResizeEvent* event)
{
    TransactionMainTableViewCell::resizeEvent(event);
    fitSalesmanColumn();
}

void SalesTableViewCell::fitSalesmanColumn()
{
    if (!m_salesmanLabel)
        return;
    // 96 px up to a 1100 px row (its other columns need the rest there), more as the row grows; a name that
    // needs more takes it from the item's column, up to a sixth of the row, and what is still too long gives
    // way at the end of its second line.
    const int least = std::clamp(96 + (width() - 1100) / 4, 96, 200);
    // For a 1300 px row the least width is 96 + 200 / 4 = 146 and the most 1300 / 6 = 216; from
    // 1516 px on the least stays at 200.
    XLNTwoLineLabel::fitColumnWidth(m_salesmanLabel, least, width() / 6);
}

void SalesTableViewCell::showPictures()
{
    // The pictures are held in memory once read: a row shown again reads no file.
    const auto pt = ptModel();
    const auto item = pt ? pt->itemModel() : nullptr;
    const QPixmap picture = item ? Pictures::itemImage(*item) : QPixmap();
    if (picture.isNull()) {
        m_itemImageView->applyImageName(QStringLiteral("offerIcon"));
        m_itemImageView->applyTintColorName(QStringLiteral("salesCellMultiplierIconBackgroundColor"));
    } else {
        // The same view shows the tinted fallback icon or a real picture in turn, so each branch
        // sets the tint as well as the image.
        m_itemImageView->applyTintColorName(QString());
        m_itemImageView->setImage(picture);
    }
    const QString salesman = pt ? pt->salesman() : QString();
    const QPixmap photo = Pictures::userPhoto(salesman);
    if (photo.isNull())
        m_salesmanImageView->applyImageName(QStringLiteral("user"));
    else
        m_salesmanImageView->setImage(photo);
}

// The first lock that applies answers: no line or document, a protected item on a finalized
// document, a rule with a transfer quantity of 2 or more, or a view policy for the quantity with
// no_edit at 1. A protected item on a document not yet finalized passes its own check and goes on
// to the others.
bool SalesTableViewCell::isQuantityEditable() const
{
    const auto pt = ptModel();
    const auto tran = tranObject();
    if (!pt || !tran)
        return false;
    if (pt->isProtectedItem() && tran->isFinalized())
        return false;
    if (const auto largest = largestTransferQty(tran.get()); largest && *largest >= 2)
        return false;
    if (const auto policy = tran->getDocumentViewPolicyForColumn(QStringLiteral("qty"));
        policy && policy->no_edit().value_or(0) == 1)
        return false;
    return true;
}

void SalesTableViewCell::updateUI()
{
    const auto pt = ptModel();
    const auto tran = tranObject();
    if (!pt || !m_codeLabel)
        return;
    // A long sale redraws (and validates) only the rows whose line or document state moved: a scan must
    // not cost more with every line already on the sale.
    const QVariantList shown{pt->recordDictionary(), Language::currentLanguage(), m_lastSelected,
                             tran ? QVariant(tran->isFinalized()) : QVariant(),
                             int(SalesLineDiscLimit::markStateForPt(pt))};
    // Anything new that the row draws needs its source in this list, else a change in that source
    // alone leaves the old drawing in place.
    if (shown == m_shown)
        return;
    m_shown = shown;
    const QList<Error> errors = tran ? tran->validatePtModel(pt) : QList<Error>{};

    const auto item = pt->itemModel();
    colourCodeByItemType(item.get());
    m_codeLabel->setText(pt->item());
    static_cast<XLNTwoLineLabel*>(m_descrLabel)->setFullText(pt->itemDescr());
    m_quantityLabel->setText(GlobalFormatters::numFormatter().stringFromNumber(pt->qty()));
    showQuantityEditable();

    m_itemPriceLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(pt->price()));
    m_itemValueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(pt->finalValue()));
    showDiscounts(*pt);
    showDiscLimitMark(pt);

    const auto salesman = Iuser::cachedIuserWithCode(pt->salesman());
    XLNTwoLineLabel::showOnTwoLines(m_salesmanLabel, Iuser::getDescrForIuser(salesman));
    // The width depends on the name just set, so the fit follows it; a new text alone brings no
    // resize of the row.
    fitSalesmanColumn();
    showPictures();
    showAlertMark(errors);

    const QString expired = tran ? tran->tranItemValueObjectForPt(pt).value(QStringLiteral("itemBatchExpiredDate")).toString()
                                 : QString();
    // The expiry comes from the document's values for this line, not from the line itself; without
    // a document it is empty and its part of the row is hidden.
    showBatchAndVariants(expired, item.get());
    refreshBackground();
}

void SalesTableViewCell::colourCodeByItemType(const Item* item)
{
    const auto itemtype = item ? item->itemtypeModel() : nullptr;
    if (itemtype && !itemtype->rgb().isEmpty()) {
        const QColor c(itemtype->rgb().startsWith(QLatin1Char('#')) ? itemtype->rgb()
                                                                    : QLatin1Char('#') + itemtype->rgb());
        QPalette p = m_codeLabel->palette();
        p.setColor(QPalette::WindowText, c);
        m_codeLabel->setPalette(p);
    } else {
        // The row can be drawn again for another item, so the colour of an earlier type has to be
        // replaced, not just left unset.
        m_codeLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    }
}

void SalesTableViewCell::showQuantityEditable()
{
    const bool editable = isQuantityEditable();
    m_quantityLayer = editable ? QuantityEditableLayer : QuantityLockedLayer;
    // A locked quantity lets the mouse through to the row behind it instead of being disabled, so
    // the button keeps its look and the press goes to the row.
    m_quantityChangeButton->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
    m_quantityLabel->setStyleSheet(editable ? QStringLiteral("border-bottom: 2px solid %1;")
                                                  .arg(Theme::cssColor(QStringLiteral("salesCellQuantityLabelLineColor")))
                                            : QString());
}

// Missing and zero count alike as no discount. The percentage is held as a whole figure and
// formatted as a fraction, so 12.5 goes to the formatter as 0.125; the amount goes as it is,
// inside brackets with a minus.
void SalesTableViewCell::showDiscounts(const Pt& pt)
{
    const double perc = pt.disc_perc().value_or(0);
    if (perc != 0) {
        m_discPercentLabel->setText(
            GlobalFormatters::percentFormatter().stringFromNumber(double(float(perc) / 100.0f)));
        setShown(m_discPercentLabel, true);
    } else {
        m_discPercentLabel->clear();
        setShown(m_discPercentLabel, false);
    }
    const double discValue = pt.disc_value().value_or(0);
    if (discValue != 0) {
        m_itemDiscountLabel->setText(
            QStringLiteral("(- %1)").arg(GlobalFormatters::currencyFormatter().stringFromNumber(discValue)));
        setShown(m_itemDiscountLabel, true);
    } else {
        m_itemDiscountLabel->clear();
        setShown(m_itemDiscountLabel, false);
    }
}

void SalesTableViewCell::showDiscLimitMark(const std::shared_ptr<Pt>& pt)
{
    const auto mark = SalesLineDiscLimit::markStateForPt(pt);
    // Kept as the mark's own number, -1 for hidden. A hidden mark leaves the tint as it was, since
    // each shown state sets its own.
    m_discLimitState = int(mark);
    setShown(m_discLimitImageView, mark != SalesLineDiscLimit::Hidden);
    if (mark == SalesLineDiscLimit::Selected)
        m_discLimitImageView->applyTintColorName(QStringLiteral("salesCellDiscPercentageLabelTextColor"));
    else if (mark == SalesLineDiscLimit::Other)
        m_discLimitImageView->applyTintColorName(QStringLiteral("salesCellDiscPercentageLabelSelectedTextColor"));
    else if (mark == SalesLineDiscLimit::Active)
        m_discLimitImageView->applyTintColorName(QStringLiteral("salesCellDiscPercentageLabelActiveTextColor"));
}

void SalesTableViewCell::showAlertMark(const QList<Error>& errors)
{
    // The first decisive error sets the mark: a blocking one red, a warning amber.
    m_alertState = -1;
    // Errors of other types are passed over. The order of the list decides, not the gravity: a
    // warning ahead of a blocking error gives 4, the amber mark, and an empty list leaves -1,
    // which hides it.
    for (const Error& e : errors) {
        if (e.errorType() == Error::Blocking) {
            m_alertState = 0;
            break;
        }
        if (e.errorType() == 1 || e.errorType() == Error::Warning) {
            m_alertState = 4;
            break;
        }
    }
    setShown(m_alertImageView, m_alertState >= 0);
    if (m_alertState >= 0)
        m_alertImageView->applyTintColorName(m_alertState == 0 ? QStringLiteral("errorLabelColor")
                                                               : QStringLiteral("warningLabelColor"));
}

void SalesTableViewCell::showBatchAndVariants(const QString& expired, const Item* item)
{
    m_itemBatchExpiredDateLabel->setText(expired);
    m_itemBatchView->setVisible(!expired.isEmpty());

    const bool variants = item && item->item_mode().value_or(0) != 0;
    for (QWidget* w : {static_cast<QWidget*>(m_colorTitleLabel), static_cast<QWidget*>(m_colorLabel),
                       static_cast<QWidget*>(m_sizeTitleLabel), static_cast<QWidget*>(m_sizeLabel)})
        w->setVisible(variants);
    // The line stays for an expiry alone. With neither variants nor expiry it gives up its height,
    // as setVisible keeps no room here.
    m_itemDetailsView->setVisible(variants || !expired.isEmpty());
    if (variants) {
        // The description comes first and the code stands in when there is none: an empty
        // description with code 42 shows 42.
        m_colorLabel->setText(item->colordescr().isEmpty() ? item->colorcode() : item->colordescr());
        m_sizeLabel->setText(item->sizedescr().isEmpty() ? item->sizecode() : item->sizedescr());
    } else {
        m_colorLabel->clear();
        m_sizeLabel->clear();
    }
    // Back to one line when the texts allow it at the width the line has.
    if (m_itemDetailsView->width() > 0)
        fitItemDetails(m_itemDetailsView->width());
}

// Moves the highlight at once, without a full updateUI. The flag is kept because refreshBackground
// and the snapshot in updateUI both read it later.
void SalesTableViewCell::applyLastSelected(bool selected)
{
    m_lastSelected = selected;
    setShown(m_selectedView, selected);
    refreshBackground();
}

// Only chooses the colour name; paintEvent fills with it after update(). The whole part of the
// quantity decides: -1.5 counts as -1, a return, while -0.4 counts as 0 and keeps the usual
// background.
void SalesTableViewCell::refreshBackground()
{
    const auto pt = ptModel();
    // A return line keeps its own background, selected or not: only the highlight shows.
    if (pt && std::trunc(pt->qty().value_or(0)) < 0)
        m_backgroundColorName = kReturnBackground;
    else
        m_backgroundColorName = m_lastSelected ? kSelectedBackground : kRowBackground;
    update();
}

void SalesTableViewCell::didQuantityChangeButtonTapped(QObject* sender)
{
    if (!m_cellDelegate || sender != m_quantityChangeButton)
        return;
    // Set before the delegate is called, so that the line is on the button when the delegate
    // looks. A QVariant is read back by the type it was stored with, here a shared pointer to
    // PersistentRecord, so a reader must ask for that type and not for Pt.
    m_quantityChangeButton->setProperty("userInfoObject",
                                        QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(ptModel())));
    m_cellDelegate->xlnTableViewCellDidButtonTappedWithButtonTypeAtIndexPath(this, m_quantityChangeButton,
                                                                            QStringLiteral("qty"), -1);
}

void SalesTableViewCell::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(m_backgroundColorName.isEmpty() ? kRowBackground : m_backgroundColorName));
    // Ended before the base class paints, as a widget takes one active painter at a time; whatever
    // the base draws then lies over the fill.
    painter.end();
    TransactionMainTableViewCell::paintEvent(event);
}
