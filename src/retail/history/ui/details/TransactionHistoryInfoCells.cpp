/*
 * Draws the rows of a document's details from ModelDataPickerObject rows held as each cell's model
 * object: caption with value, detail with amount, or a payments row with an inner list. Each cell
 * builds its widgets once, sets fonts and colours in applySkin, wipes texts in applyLanguage when
 * it holds no row, and fills itself in updateUI. The model object has to be set before updateUI,
 * which otherwise returns without touching anything. The detail cell is also the data source of
 * its inner table, to which it hands one payment cell per payment.
 */
#include "retail/history/ui/details/TransactionHistoryInfoCells.h"

#include "core/GlobalFormatters.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Gives null when the model object is unset or holds something other than a row, so callers test
// the result instead of the variant.
std::shared_ptr<ModelDataPickerObject> infoCellRow(const ModelTableViewCell& cell)
{
    const QVariant object = cell.modelObject();
    return object.canConvert<std::shared_ptr<ModelDataPickerObject>>()
        ? object.value<std::shared_ptr<ModelDataPickerObject>>()
        : nullptr;
}

// Detail row codes read by the cells (the screen names them).
constexpr int kInfoGiftcardsRow = 23;
constexpr int kInfoVoucherRow = 25;
constexpr int kInfoDiscountRow = 26;
constexpr int kInfoTotalsRow = 27;

} // namespace

// ---- Main row

TransactionHistoryMainInfoTableViewCell::TransactionHistoryMainInfoTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_titleLabel(new XLNLabel(this))
    , m_descriptionLabel(new XLNLabel(this))
    , m_rightImageView(new XLNImageView(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 2, 12, 2);
    row->setSpacing(12);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    // A long caption or name wraps and the row grows for it; a number or a date stays on one line and
    // shrinks a little (the kit's own choice for such texts), so nothing is drawn under caption size.
    for (XLNLabel* label : {m_titleLabel, m_descriptionLabel}) {
        label->setWordWrap(true);
        // Ignored width keeps the text's length out of the layout, so the stretch factors below
        // decide the widths and a long text wraps within its share.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_descriptionLabel->setMinimumScaleFactor(0.875);
    m_descriptionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The two labels share the free width 2 to 3. In a row 400 wide with the image hidden, margins
    // take 28 and one gap 12, leaving 360: about 144 for the caption and 216 for the value.
    row->addWidget(m_titleLabel, 2);
    row->addWidget(m_descriptionLabel, 3);
    m_rightImageView->setFixedSize(24, 24);
    row->addWidget(m_rightImageView);
}

// Gives both labels their basic look. A row's own colour is laid over it in updateUI, so updateUI
// has to follow this call for that colour to show.
void TransactionHistoryMainInfoTableViewCell::applySkin()
{
    ModelTableViewCell::applySkin();
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_descriptionLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_titleLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_descriptionLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
}

// The caption can be translated again from the row's key, so it is refreshed here; the value is
// not a translation and is wiped only when there is no row, a case in which updateUI changes
// nothing.
void TransactionHistoryMainInfoTableViewCell::applyLanguage()
{
    ModelTableViewCell::applyLanguage();
    const auto row = infoCellRow(*this);
    m_titleLabel->setText(row ? tr_(row->translationKey()) : QString());
    if (!row)
        m_descriptionLabel->clear();
}

void TransactionHistoryMainInfoTableViewCell::updateUI()
{
    const auto row = infoCellRow(*this);
    if (!row)
        return;
    m_titleLabel->setText(tr_(row->translationKey()));
    m_descriptionLabel->setText(row->descr());
    // Colour and font change only for a row that names a colour. No default is put back here; that
    // is left to applySkin.
    if (!row->labelTextColorName().isEmpty()) {
        m_descriptionLabel->applyThemeTextColorName(row->labelTextColorName());
        m_descriptionLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    }
    // The image needs both code 14 and an image name: a name on a row with another code is
    // ignored, and code 14 without a name shows nothing.
    const bool arrow = row->codeid() == 14 && !row->imageName().isEmpty();
    m_rightImageView->setVisible(arrow);
    if (arrow)
        m_rightImageView->applyImageName(row->imageName());
}

// ---- Payment of the inner list

TransactionHistoryPaywayTableViewCell::TransactionHistoryPaywayTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_descriptionLabel(new XLNLabel(this))
    , m_valueLabel(new XLNLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_descriptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    // A fixed width lines the amounts up from payment to payment; a longer amount shrinks its font
    // instead of pushing into the description, which takes the remaining width.
    m_valueLabel->setFixedWidth(130);
    row->addWidget(m_descriptionLabel, 1);
    row->addWidget(m_valueLabel);
}

void TransactionHistoryPaywayTableViewCell::applySkin()
{
    ModelTableViewCell::applySkin();
    for (XLNLabel* label : {m_descriptionLabel, m_valueLabel}) {
        label->applyThemeTextColorName(QStringLiteral("salesHistoryPaywayDetailsCellTextColor"));
        label->applyThemeFontName(QStringLiteral("fontBody"));
    }
}

// Wipes the texts of a cell without a row, since updateUI returns early then and would leave the
// former payment standing.
void TransactionHistoryPaywayTableViewCell::applyLanguage()
{
    ModelTableViewCell::applyLanguage();
    if (!infoCellRow(*this)) {
        m_descriptionLabel->clear();
        m_valueLabel->clear();
    }
}

void TransactionHistoryPaywayTableViewCell::updateUI()
{
    const auto row = infoCellRow(*this);
    if (!row)
        return;
    m_descriptionLabel->setText(row->descr());
    // A payment's amount comes from codeidValue() and is formatted directly, while the detail cell
    // parses its amount from the text in code().
    m_valueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(row->codeidValue()));
}

// ---- Detail row

TransactionHistoryDetailsInfoTableViewCell::TransactionHistoryDetailsInfoTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_mainView(new XLNView(this))
    , m_descriptionLabel(new XLNLabel(m_mainView))
    , m_valueLabel(new XLNLabel(m_mainView))
    , m_qtyLabel(new XLNLabel(m_mainView))
    , m_leftArrow(new XLNImageView(m_mainView))
    , m_rightArrow(new XLNImageView(m_mainView))
    , m_paywayTable(new XLNTableView(this))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 8, 0);
    outer->setSpacing(0);
    // The column stacks the plain view and the inner table, of which updateUI shows one at a time.
    // The right arrow sits outside it in the outer layout, so both forms of the row share the same
    // arrow.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_mainView);
    outer->addLayout(column, 1);
    auto* row = new QHBoxLayout(m_mainView);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    m_leftArrow->setFixedSize(16, 16);
    row->addWidget(m_leftArrow);
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_qtyLabel->setObjectName(QStringLiteral("qtyLabel"));
    m_descriptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_descriptionLabel, 1);
    m_qtyLabel->setAdjustsFontSizeToFitWidth(true);
    m_qtyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_qtyLabel->setMinimumWidth(56);
    row->addWidget(m_qtyLabel);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    m_valueLabel->setFixedWidth(130);
    row->addWidget(m_valueLabel);
    // The arrow (or, on the payments row, the edit mark) closes the row on the right.
    m_rightArrow->setFixedSize(30, 30);
    outer->addWidget(m_rightArrow, 0, Qt::AlignVCenter);
    // The inner list of payments shows them; taps go to the row.
    m_paywayTable->setObjectName(QStringLiteral("paywayMethodsTableView"));
    // The table asks this cell for its rows, so m_paywayMethods has to be filled before reloadData
    // is called.
    m_paywayTable->setDataSource(this);
    m_paywayTable->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_paywayTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paywayTable->setCustomSeparatorStyle(false);
    column->addWidget(m_paywayTable);
    m_paywayTable->hide();
}

void TransactionHistoryDetailsInfoTableViewCell::applySkin()
{
    ModelTableViewCell::applySkin();
    // Both images are registered here by state number, and updateUI picks between them with
    // setCurrentState: 0 for the arrow, 1 for the edit mark.
    m_rightArrow->setImageNameForState(QStringLiteral("rightArrowButton"), 0);
    m_rightArrow->setImageNameForState(QStringLiteral("editButton"), 1);
    m_leftArrow->applyImageName(QStringLiteral("leftArrowButton"));
    m_leftArrow->applyTintColorName(QStringLiteral("salesHistoryPaywayDetailsCellTextColor"));
}

void TransactionHistoryDetailsInfoTableViewCell::applyLanguage()
{
    ModelTableViewCell::applyLanguage();
    if (!infoCellRow(*this)) {
        m_descriptionLabel->clear();
        m_valueLabel->clear();
        m_qtyLabel->clear();
    }
}

// Chooses between two forms of the row, then settles the right arrow for both. Each form hides the
// other's widget and sets background, arrow state and tint again, so a cell that showed the other
// form before carries none of these over.
void TransactionHistoryDetailsInfoTableViewCell::updateUI()
{
    const auto row = infoCellRow(*this);
    if (!row)
        return;
    const ModelDataPickerObjectList payments = row->modelDataPickerObjectsArray();
    // The payments form needs a row with no code id and at least one payment; a row without either
    // falls through to the plain form and no empty table is shown.
    if (!row->hasCodeid() && !payments.isEmpty()) {
        m_mainView->hide();
        m_paywayTable->show();
        XLNTheme::applyThemeBackgroundColorName(this, QStringLiteral("transactionHistoryDetailInfoCellPaywaysBackgroundColor"));
        m_rightArrow->setCurrentState(1);
        m_rightArrow->applyTintColorName(QStringLiteral("salesHistoryPaywayDetailsCellTextColor"));
        // The list is stored first because both reloadData and paywayRowHeight read it. One
        // payment gives a table 60 high, three give 3 x 40 = 120.
        m_paywayMethods = payments;
        m_paywayTable->reloadData();
        m_paywayTable->setFixedHeight(paywayRowHeight() * int(payments.size()));
    } else {
        m_paywayTable->hide();
        m_mainView->show();
        m_rightArrow->setCurrentState(0);
        m_rightArrow->applyTintColorName(XLNTheme::themeColorNameForCode(5));
        XLNTheme::applyThemeBackgroundColor(this, 6);
        const QString amount = row->code();
        // An amount that is empty or does not parse leaves the value blank; a zero would look like
        // a real amount.
        const auto number = GlobalFormatters::decimalStringConverterFormatter().numberFromString(amount);
        m_valueLabel->setText(amount.isEmpty() || !number ? QString()
                                                          : GlobalFormatters::currencyFormatter().stringFromNumber(*number));
        m_descriptionLabel->setText(tr_(row->translationKey()));
        // The totals row shows its description text as it stands, while the other rows put it in
        // brackets.
        if (row->codeid() == kInfoTotalsRow) {
            m_mainView->applyThemeBackgroundColorName(QStringLiteral("salesHistoryTranInfoCellTotalBackgroundColor"));
            for (XLNLabel* label : {m_descriptionLabel, m_valueLabel, m_qtyLabel}) {
                label->applyThemeTextColorName(QStringLiteral("salesHistoryTranInfoCellTotalTextColor"));
                label->applyThemeFontName(QStringLiteral("fontSubtitle"));
            }
            m_leftArrow->hide();
            m_qtyLabel->setText(row->descr());
        } else {
            // Colours and fonts are set again for all three labels, as the same cell may have
            // shown the totals row or a coloured amount before. The special cases below override
            // these defaults, so they have to come after.
            for (XLNLabel* label : {m_descriptionLabel, m_valueLabel, m_qtyLabel}) {
                label->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
                label->applyThemeFontName(QStringLiteral("fontBody"));
            }
            m_mainView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
            if (!row->labelTextColorName().isEmpty())
                m_valueLabel->applyThemeTextColorName(row->labelTextColorName());
            m_qtyLabel->setText(row->descr().isEmpty() ? QString() : QStringLiteral("(%1)").arg(row->descr()));
            // Only the presence of a value in isProtected() counts here, not what the value is.
            // Such a gift card row gets its own colours and the left arrow, and further down loses
            // the right one.
            if (row->codeid() == kInfoGiftcardsRow && row->isProtected().has_value()) {
                m_descriptionLabel->applyThemeTextColorName(QStringLiteral("salesHistoryTranInfoCellGiftcardsTextColor"));
                m_mainView->applyThemeBackgroundColorName(
                    QStringLiteral("transactionHistoryDetailInfoCellPaywaysBackgroundColor"));
                m_leftArrow->show();
            } else {
                // Replaces the background set a few lines above for gift card and voucher rows;
                // other rows keep the default.
                if (row->codeid() == kInfoGiftcardsRow || row->codeid() == kInfoVoucherRow)
                    m_mainView->applyThemeBackgroundColorName(
                        QStringLiteral("transactionHistoryDetailInfoCellVoucherGiftCardBackgroundColor"));
                m_leftArrow->hide();
                m_qtyLabel->applyThemeTextColorName(QStringLiteral("salesSummaryDiscountPercentageTextColor"));
                // The discount row's text is a percentage: a description of 10 becomes (10%) in
                // place of the (10) set above. An empty description stays empty, without bare
                // brackets.
                if (row->codeid() == kInfoDiscountRow && !row->descr().isEmpty())
                    m_qtyLabel->setText(QStringLiteral("(%1%2)").arg(row->descr(), QStringLiteral("%")));
            }
        }
    }
    // A row that cannot be tapped shows no arrow and keeps no room for one.
    const bool open = !row->isProtected().has_value();
    m_rightArrowHeight = open ? 30 : 0;
    m_rightArrow->setVisible(open);
    m_rightArrow->setFixedSize(open ? 30 : 0, open ? 30 : 0);
}

int TransactionHistoryDetailsInfoTableViewCell::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_paywayMethods.size());
}

// Makes a new cell for each call. The payment has to be set before updateUI, which reads it, and
// the index stays in range because the row count comes from the same list.
XLNTableViewCell* TransactionHistoryDetailsInfoTableViewCell::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                            const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<TransactionHistoryPaywayTableViewCell>();
    cell->setReuseIdentifier(paywayCellIdentifier);
    cell->setModelObject(QVariant::fromValue(m_paywayMethods.at(indexPath.row)));
    cell->updateUI();
    // The same height is multiplied by the payment count for the table's fixed height, so the rows
    // fill the table exactly; changing one means changing the other.
    cell->setFixedHeight(paywayRowHeight());
    return cell;
}
