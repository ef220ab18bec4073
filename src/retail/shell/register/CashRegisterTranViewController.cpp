/*
 * Works out how much cash leaves the drawer at closing, shows it in three rows and a field, and
 * turns it into records that the delegate saves. The first request for the rows, whether from the
 * table, the pad or the Done button, computes the amounts and settles whether typing is allowed.
 * From then on m_transferValue is the one amount behind the field, the third row and the records.
 * The total cash must be set before that first request, because the rows are kept and a later
 * total does not reach them.
 */
#include "retail/shell/register/CashRegisterTranViewController.h"

#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "core/Theme.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterTranTableViewCell.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/NumPadViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

CashRegisterTranViewController::CashRegisterTranViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_cashierDetailsView(new XLNView(view()))
    , m_cashierTransferView(new XLNView(view()))
    , m_tableView(new XLNTableView(m_cashierDetailsView))
    , m_titleLabel(new XLNLabel(m_cashierTransferView))
    , m_valueTextField(new XLNTextField(m_cashierTransferView))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(m_cashierDetailsView, 1);
    layout->addWidget(m_cashierTransferView);

    auto* detailsLayout = new QVBoxLayout(m_cashierDetailsView);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(m_tableView);
    m_tableView->setAllowsSelection(false);

    auto* transferLayout = new QHBoxLayout(m_cashierTransferView);
    transferLayout->setContentsMargins(16, 8, 16, 8);
    transferLayout->setSpacing(12);
    // The text comes from showTransferValue, so the field itself takes no keys; a press on it
    // reaches eventFilter, which opens the pad.
    m_valueTextField->setReadOnly(true);
    m_valueTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueTextField->setMinimumHeight(XLNMinimumTouchSize);
    m_valueTextField->setMinimumWidth(180);
    m_valueTextField->installEventFilter(this);
    transferLayout->addWidget(m_titleLabel, 1);
    transferLayout->addWidget(m_valueTextField);
}

CashRegisterTranViewController::~CashRegisterTranViewController() = default;

void CashRegisterTranViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    xlnNavigationItem()->applyNavigationTitle(QStringLiteral("labelTransferCashier"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                 QStringLiteral("buttonDone"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    // Once the table asks for its rows the amounts are computed, so the total cash has to be in
    // place by now.
    m_tableView->setDataSource(this);
    m_tableView->hideEmptyCells();
    m_tableView->reloadData();
}

void CashRegisterTranViewController::applySkin()
{
    XLNViewController::applySkin();
    m_cashierTransferView->applyThemeBackgroundColorName(QStringLiteral("surface"));
    m_titleLabel->applyThemeTextColorName(QStringLiteral("labelTextColor"));
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_valueTextField->applyThemeTextColorName(QStringLiteral("labelTextColor"));
    m_valueTextField->applyThemeFontName(QStringLiteral("fontAmount"));
    // A frame shows the cashier that the amount can be typed; a fixed amount has none.
    const QString border = Theme::cssColor(QStringLiteral("textFieldBorderColor"));
    m_valueTextField->setStyleSheet(m_transferValueEditable
                                        ? QStringLiteral("border: 1px solid %1; border-radius: 4px;").arg(border)
                                        : QStringLiteral("border: 0px;"));
}

void CashRegisterTranViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    m_titleLabel->applyTranslationKey(QStringLiteral("labelInTransfer"));
    // The amount is formatted text, so it is written anew in case the language changes how numbers
    // look.
    showTransferValue();
}

// Besides returning the three amounts, this overwrites m_transferValue, the field's text and its
// editability. Calling it again after the cashier has typed would replace the typed amount with
// the computed one; cashierTransferDetailsArray avoids that by calling it once.
QList<double> CashRegisterTranViewController::getValuesArrayForTransfer()
{
    const auto posPerStore = PosPerStore::globalPosPerStore();
    double initial = 0;
    if (posPerStore && posPerStore->initial_value())
        initial = withRoundedDouble(*posPerStore->initial_value());

    // Without store settings, or with the setting left empty, the comparison with 1 is false and
    // the amount stays fixed.
    const std::optional<qint64> logic = posPerStore ? posPerStore->initial_value_logic() : std::nullopt;
    m_transferValueEditable = logic == 1;
    // Only the pad may change the amount: a field that takes no touches cannot open it.
    m_valueTextField->setAttribute(Qt::WA_TransparentForMouseEvents, !m_transferValueEditable);
    m_valueTextField->setFocusPolicy(m_transferValueEditable ? Qt::ClickFocus : Qt::NoFocus);
    if (isViewLoaded())
        applySkin();

    // A missing total counts as 0. With a total of 350.00 and a float of 100.00 the transfer is
    // 250.00; with a total of 80.00 and the same float it is 80.00, never a negative amount.
    const double total = withRoundedDouble(m_totalCashValue.value_or(0));
    // Less cash than the float: everything goes.
    m_transferValue = total >= initial ? withRoundedDouble(total - initial) : total;
    showTransferValue();
    // The order must match the keys in cashierTransferDetailsArray, which pairs the two lists by
    // index.
    return {total, initial, *m_transferValue};
}

ModelDataPickerObjectList CashRegisterTranViewController::cashierTransferDetailsArray()
{
    // Kept after the first call: the table asks for the rows repeatedly, and building them again
    // would undo a typed amount.
    if (!m_cashierTransferDetailsArray) {
        const QList<double> values = getValuesArrayForTransfer();
        const QStringList keys = {QStringLiteral("labelTotalCash"), QStringLiteral("labelInitialStated"),
                                  QStringLiteral("labelInTransfer")};
        ModelDataPickerObjectList rows;
        for (int i = 0; i < keys.size(); ++i) {
            auto row = ModelDataPickerObject::create();
            row->setTranslationKey(keys.at(i));
            row->setCodeidValue(values.at(i));
            rows << row;
        }
        m_cashierTransferDetailsArray = rows;
    }
    return *m_cashierTransferDetailsArray;
}

std::optional<double> CashRegisterTranViewController::transferValue()
{
    // Building the rows is what fills m_transferValue, so the answer does not depend on the table
    // having asked first. Once an amount was typed, that one is returned.
    cashierTransferDetailsArray();
    return m_transferValue;
}

void CashRegisterTranViewController::showTransferValue()
{
    m_valueTextField->setText(m_transferValue ? GlobalFormatters::currencyFormatter().stringFromNumber(*m_transferValue)
                                              : QString());
}

int CashRegisterTranViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return static_cast<int>(cashierTransferDetailsArray().size());
}

XLNTableViewCell* CashRegisterTranViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                 const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<CashRegisterTranTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("tableViewCellIdentifier"));
    cell->setFixedHeight(static_cast<int>(RowHeight));
    // The cell holds its entry weakly; the member list keeps the entry alive after this copy is
    // gone.
    const ModelDataPickerObjectList rows = cashierTransferDetailsArray();
    if (indexPath.row >= 0 && indexPath.row < rows.size())
        cell->setDataPickerObject(rows.at(indexPath.row));
    return cell;
}

bool CashRegisterTranViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The press is consumed here, so the line edit does not handle it as well.
    if (watched == m_valueTextField && event->type() == QEvent::MouseButtonPress) {
        textFieldShouldBeginEditing(m_valueTextField);
        return true;
    }
    return XLNViewController::eventFilter(watched, event);
}

bool CashRegisterTranViewController::textFieldShouldBeginEditing(QLineEdit* textField)
{
    // The answer is false for whichever field asks, since typing goes through the pad.
    if (textField == m_valueTextField)
        presentTransferValueNumPad();
    return false;
}

NumPadViewController* CashRegisterTranViewController::presentTransferValueNumPad()
{
    // The editable flag is false until the rows are built, so they are built before it is tested.
    cashierTransferDetailsArray();
    if (!m_transferValueEditable)
        return nullptr;
    // The guarded pointer turns null when the pad is destroyed: a second tap gets the pad already
    // open, and a tap after that gets a new one.
    if (m_numPad)
        return m_numPad;
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDecimalDigits(2);
    pad->setDelegate(this);
    pad->setEnableRightLayout(true);
    pad->setColumn(QStringLiteral("amount"));
    pad->applySelectedNumber(m_transferValue);
    // The limit is the whole cash, not the computed transfer: with 350.00 in total and a float of
    // 100.00, up to 350.00 may be entered, which leaves no float in the drawer.
    pad->applyMaxValue(withRoundedDouble(m_totalCashValue.value_or(0)));
    pad->setNumPadTitle(QStringLiteral("labelAmount"));
    pad->presentAsKeyboardFromViewController(this);
    m_numPad = pad;
    return pad;
}

void CashRegisterTranViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                             const QString& code)
{
    // Other keys are left to the pad; the amount here changes on Done alone, so a pad left without
    // it changes nothing.
    if (!pad || code != NUMPAD_BUTTON_DONE)
        return;
    // The field, the "labelInTransfer" row and the records all take the typed amount: one name, one amount.
    m_transferValue = withRoundedDouble(pad->getNumberValue());
    showTransferValue();
    const ModelDataPickerObjectList rows = cashierTransferDetailsArray();
    // Index 2 is the "labelInTransfer" row. The list is a copy but its entries are shared, so the
    // change also reaches the member list that the table reads.
    if (rows.size() > 2) {
        rows.at(2)->setCodeidValue(m_transferValue);
        m_tableView->reloadData();
    }
}

void CashRegisterTranViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    CashRegisterTranViewControllerDelegate* delegate = m_delegate.get();
    if (!delegate)
        return;
    const std::optional<double> value = transferValue();
    if (!value) {
        // An emptied pad leaves no amount: nothing can be booked until one is given.
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleError"), QStringLiteral("alertMessageTransferValueMissing"), this);
        return;
    }
    // A set handed over before may sit in the closing's failed attempt: every tap brings a fresh one.
    const RecordList records = createTransferModelsToSaveArray();
    // The delegate may close or delete this screen while it saves, so the screen is checked before
    // it is touched again.
    QPointer<CashRegisterTranViewController> self(this);
    const bool saved =
        delegate->cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
            this, sender, records, value);
    // When the save fails the screen stays open with its amount, and the cashier can tap Done
    // again.
    if (saved && self)
        didCloseButtonTapped(sender);
}

RecordList CashRegisterTranViewController::createTransferModelsToSaveArray()
{
    // The opening gives every record its link, so without it there is nothing to build and the
    // list is empty.
    const auto opening = posTranMaster();
    if (!opening)
        return {};
    const std::optional<double> value = withRoundedDouble(transferValue());
    const auto posPerStore = PosPerStore::globalPosPerStore();

    auto transferLine = PosTranDetail::initForTransferWithMapAndPda(opening->map(), opening->pda());
    // The counted-cash line is not stored yet, so the next free number would repeat its own.
    if (const auto counted = posTranDetail(); counted && counted->line())
        transferLine->setLine(*counted->line() + 1);
    transferLine->setAmount(value);

    // Without store settings the code is empty and the lookup below decides what follows: with no
    // document type found, the sign stays unset and no entering row is made.
    const QString doctypeCode = posPerStore ? posPerStore->close_cr_payway_doctype() : QString();
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(doctypeCode);

    auto leaving = Ct::initWithDefaultValues();
    leaving->prepareUpdate();
    leaving->setMap_tran_pos(opening->map());
    leaving->setPayway_doctype(doctypeCode);
    leaving->setPayway(posPerStore ? posPerStore->close_cr_payway() : QString());
    leaving->setLine(1);
    leaving->setValue(value);
    leaving->setSign(doctype ? doctype->sign() : std::nullopt);
    // The transfer line points at the payment document through this pair of keys, so the leaving
    // row has to exist before the line can be completed.
    transferLine->setMap_ct(leaving->map());
    transferLine->setPda_ct(leaving->pda());

    RecordList records{transferLine, leaving};
    if (doctype && !doctype->to_code().isEmpty()) {
        // The same payment document, second line: the cash entering the receiving register.
        auto entering = Ct::initWithDefaultValues();
        entering->prepareUpdate();
        entering->setMap(leaving->map());
        entering->setPda(leaving->pda());
        entering->setMap_tran_pos(opening->map());
        entering->setPayway_doctype(doctype->to_code());
        entering->setCash_register(posPerStore ? posPerStore->close_cr_to_cash_register() : QString());
        entering->prepareInsert();
        // The payment way and the sign of the entering side come from the counterpart type. If
        // that type is not found, the row is still made, with an empty payment way and no sign.
        const auto toDoctype = PaywayDoctype::cachedPaywayDoctypeForCode(doctype->to_code());
        entering->setPayway(toDoctype ? toDoctype->payway() : QString());
        entering->setSign(toDoctype ? toDoctype->sign() : std::nullopt);
        entering->setLine(2);
        // Copied from the leaving row so the two sides cannot differ: 250.00 leaving is 250.00
        // entering.
        entering->setValue(leaving->value());
        records << entering;
    }
    return records;
}
