/*
 * Shows the resume of one register opening: who, when, its closing status and signature, and a
 * table of amounts grouped by payment-way type. The constructor builds the widgets and
 * loadWithPosTranMaster stores the opening, which must be there before the first appearance, when
 * the amounts are read and the header is filled. The read builds a map of sections and a list of
 * its keys, and the table callbacks work from that pair alone. Unlock and delete each ask a
 * question first; the yes comes back through the alert callback and is handed to the container,
 * which does the work.
 */
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/XLNRetire.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "records/Iuser.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/CashierSignatureViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/ViewAlpha.h"
#include "ui/controls/XLNTableViewHeaderView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A fixed height for section headers, but a minimum for rows, which may grow with wrapped text.
constexpr int RowHeight = 40;
// applyStatusMarkState compares with StateSuccess alone, so a state other than it gets the warning
// look.
constexpr int StateSuccess = 0;
constexpr int StateWarning = 4;

// Field names of a table row. PaywayTypeKey is also read from the payment-way rows, where its
// value decides the section a row goes to.
const QString CodeKey = QStringLiteral("code");
const QString PaywayDescrKey = QStringLiteral("paywayDescr");
const QString PaywayTypeKey = QStringLiteral("paywayType");
const QString SumValueKey = QStringLiteral("sumValue");
const QString UnreadCaption = QStringLiteral("labelResumeUnread");

} // namespace

CashierResumeViewController::CashierResumeViewController(QWidget* parent) : XLNViewController(parent)
{
    // Built at construction, so that the skin, language and load methods find the widgets in
    // place.
    buildViews();
}

CashierResumeViewController::~CashierResumeViewController()
{
    // The list's cells are made from this screen's data; the list must not ask for them while going.
    if (m_tableView)
        m_tableView->setDataSource(nullptr);
}

void CashierResumeViewController::buildViews()
{
    auto* root = new QVBoxLayout(view());
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(10);

    // Who and when on the first line; the marks and the buttons on the second, so that a narrow popup
    // keeps every text whole.
    auto* header = new XLNView(view());
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addLayout(buildInfoRow(header));
    headerLayout->addLayout(buildActionsRow(header));

    root->addWidget(header);
    // The data source is left unset here and is attached in viewDidLoad.
    m_tableView = new XLNTableView(view());
    m_tableView->setAllowsSelection(false);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(m_tableView, 1);

    // The buttons are created in buildActionsRow, so these connections must come after it. Passing
    // this as context ends them when the controller is destroyed.
    connect(m_signatureButton, &QPushButton::clicked, this, [this] { didSignatureButtonTapped(); });
    connect(m_unlockCashierButton, &QPushButton::clicked, this, [this] { didUnlockCashierButtonTapped(); });
    connect(m_deleteCashRegisterButton, &QPushButton::clicked, this, [this] { didDeleteCashRegisterButtonTapped(); });
}

// The name takes the stretch and may wrap; the date and time stay on one line, so on a narrow
// screen it is the name that gives way.
QHBoxLayout* CashierResumeViewController::buildInfoRow(XLNView* header)
{
    auto* infoLayout = new QHBoxLayout;
    infoLayout->setSpacing(12);
    m_cashierNameLabel = new XLNLabel(header);
    m_cashierNameLabel->setWordWrap(true);
    infoLayout->addWidget(m_cashierNameLabel, 1);
    m_dateImageView = new XLNImageView(header);
    m_dateImageView->setFixedSize(20, 20);
    m_dateLabel = new XLNLabel(header);
    m_timeImageView = new XLNImageView(header);
    m_timeImageView->setFixedSize(20, 20);
    m_timeLabel = new XLNLabel(header);
    for (XLNLabel* label : {m_dateLabel, m_timeLabel})
        label->setWordWrap(false);
    infoLayout->addWidget(m_dateImageView);
    infoLayout->addWidget(m_dateLabel);
    infoLayout->addWidget(m_timeImageView);
    infoLayout->addWidget(m_timeLabel);
    return infoLayout;
}

// The marks and the signature button share the stretch equally. A hidden widget takes no room in a
// Qt layout, so when updateCashierRegisterViewForPosTranDetail hides one of them the other gets
// the width of both.
QHBoxLayout* CashierResumeViewController::buildActionsRow(XLNView* header)
{
    auto* actionsLayout = new QHBoxLayout;
    actionsLayout->setSpacing(12);
    actionsLayout->addWidget(buildStatusMarksView(header), 1);

    m_signatureButton = new XLNButton(header);
    m_signatureButton->setMinimumHeight(XLNMinimumTouchSize);
    actionsLayout->addWidget(m_signatureButton, 1);

    m_unlockCashierButton = new XLNButton(header);
    m_unlockCashierButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    actionsLayout->addWidget(m_unlockCashierButton);

    m_deleteCashRegisterButton = new XLNButton(header);
    // Deleting an opening says so in words, in red: a bare X reads as "close".
    m_deleteCashRegisterButton->setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_deleteCashRegisterButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_deleteCashRegisterButton->applyTranslationKey(QStringLiteral("buttonDelete"));
    actionsLayout->addWidget(m_deleteCashRegisterButton);
    return actionsLayout;
}

// Both marks sit in one view, so a single setVisible on m_statusView shows or hides status and
// signature together.
XLNView* CashierResumeViewController::buildStatusMarksView(XLNView* header)
{
    m_statusView = new XLNView(header);
    auto* statusLayout = new QVBoxLayout(m_statusView);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(4);
    auto* statusRow = new QHBoxLayout;
    m_statusImageView = new XLNImageView(m_statusView);
    m_statusImageView->setFixedSize(22, 22);
    m_statusLabel = new XLNLabel(m_statusView);
    m_statusLabel->setWordWrap(true);
    statusRow->addWidget(m_statusImageView);
    statusRow->addWidget(m_statusLabel, 1);
    auto* signRow = new QHBoxLayout;
    m_hasSignImageView = new XLNImageView(m_statusView);
    m_hasSignImageView->setFixedSize(22, 22);
    m_hasSignLabel = new XLNLabel(m_statusView);
    m_hasSignLabel->setWordWrap(true);
    signRow->addWidget(m_hasSignImageView);
    signRow->addWidget(m_hasSignLabel, 1);
    statusLayout->addLayout(statusRow);
    statusLayout->addLayout(signRow);
    return m_statusView;
}

// The container may be missing: the uses in this class test the pointer first, and without it the
// unlock and delete answers have no effect.
void CashierResumeViewController::setCashRegisterContainerVC(CashRegisterContainerViewController* container)
{
    m_cashRegisterContainerVC = container;
}

// A null argument keeps the opening already held. This call just stores the pointer; the amounts
// and the header texts are filled on the first appearance.
void CashierResumeViewController::loadWithPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    if (posTranMaster)
        m_posTranMaster = posTranMaster;
}

void CashierResumeViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // At this point the key list is normally still empty, so the table sees no sections until
    // getPosTranTableDictForResume fills it and reloads.
    m_tableView->setDataSource(this);
}

void CashierResumeViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    getPosTranTableDictForResume();
    updateCashierRegisterViewForPosTranDetail();
}

// Before the first appearance there is nothing to restore, as viewWillAppearForFirstTime fills the
// texts itself. Afterwards the two cleared labels have to be written again from the opening.
void CashierResumeViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    m_signatureButton->applyTranslationKey(QStringLiteral("labelSignature"));
    m_statusLabel->clear();
    m_hasSignLabel->clear();
    // The texts of the shown opening come back in the new language.
    if (m_posTranMaster && hasAppeared())
        updateCashierRegisterViewForPosTranDetail();
}

void CashierResumeViewController::applySkin()
{
    XLNViewController::applySkin();
    m_signatureButton->applyThemeBackgroundColorName(QStringLiteral("completeOpenCashierButtonBackgroundColor"));
    m_signatureButton->applyThemeTextColorName(QStringLiteral("completeOpenCashierButtonTextColor"));
    m_signatureButton->applyThemeFontName(QStringLiteral("fontButton"));
    for (XLNLabel* label : {m_cashierNameLabel, m_dateLabel, m_timeLabel, m_statusLabel, m_hasSignLabel})
        label->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    for (XLNLabel* label : {m_statusLabel, m_hasSignLabel})
        label->applyThemeFontName(QStringLiteral("fontBody"));
    // Two dates and two times ("start - finish") share the line with the name.
    for (XLNLabel* label : {m_dateLabel, m_timeLabel})
        label->applyThemeFontName(QStringLiteral("fontSmall"));
    m_cashierNameLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_dateImageView->applyImageName(QStringLiteral("dateImageView"));
    m_timeImageView->applyImageName(QStringLiteral("timeImageView"));
    m_unlockCashierButton->applyImageName(QStringLiteral("lockLineThickIcon"));
    m_unlockCashierButton->applyThemeBackgroundColorName(QStringLiteral("cashierResumeUnlockButtonBackgroundColor"));
    // getPosTranTableDictForResume may have retired this button, and a skin can be applied after
    // that, so the pointer is tested before use.
    if (m_deleteCashRegisterButton) {
        m_deleteCashRegisterButton->applyButtonStyle(XLNButton::Destructive);
    }
}

// Reads the payment-way sums, the drawer amounts and the card refunds made by hand, then merges
// them into sections keyed by payment-way type. Section 1 is cash and section 2 takes the hand
// refunds. The old rows are cleared first, so a screen without an opening holds no sections.
void CashierResumeViewController::getPosTranTableDictForResume()
{
    m_posTranTableResumeDict.clear();
    m_posTranResumeKeysArray.clear();
    if (!m_posTranMaster)
        return;
    const std::optional<qint64> map = m_posTranMaster->map();
    const QString pda = m_posTranMaster->pda();

    // The cashier counts the drawer against these figures: what depends on a read that failed says so in words,
    // never shows a sum of what was read. Shown again, the resume reads again.
    const Fetched<Rows> paywaysRead = Ct::fetchCashRegisterPaywaysAmountForMap(map);
    const Rows& paywayRows = paywaysRead.valueOrEmpty();
    const Fetched<Rows> amountsRead = PosTranDetail::getPosTranDetailAmountForAllTypesWithMapcodeAnPda(map, pda);
    // A copy, because the sort below reorders it. A failed read gives an empty list here, and the
    // failure itself is dealt with once the sections are built.
    Rows amountRows = amountsRead.valueOrEmpty();
    // The order by type decides the order of the cash lines that are appended in the loop. The
    // sort is stable, so rows of equal type keep the order they were read in.
    std::stable_sort(amountRows.begin(), amountRows.end(), [](const Row& a, const Row& b) {
        return a.value(QStringLiteral("type")).toLongLong() < b.value(QStringLiteral("type")).toLongLong();
    });

    // Payments of sales make the opening part of the store's books: it can no longer be deleted. Unread, it
    // may hold some.
    if ((paywaysRead.failed() || !paywayRows.isEmpty()) && m_deleteCashRegisterButton)
        XLNRetire::widget(m_deleteCashRegisterButton.data());
    // One group per payment-way type, with the rows in the order they were read. A row without a
    // type converts to 0 and lands in group 0.
    PaywayGroups groups;
    for (const Row& row : paywayRows)
        groups[row.value(PaywayTypeKey).toLongLong()].append(row);

    const std::shared_ptr<PosPerStore> settings = PosPerStore::globalPosPerStore();
    // A register without settings states nothing and counts its float as 0.
    const QVariant initialValue = settings && settings->initial_value()
                                      ? QVariant(withRoundedDouble(*settings->initial_value()))
                                      : QVariant();
    // Cash lines are gathered apart from the groups, so that they can replace section 1 in one
    // step. The stated and transferred lines wait until after the loop, which puts them last
    // whatever the order of types.
    QList<QVariantMap> cashRows;
    bool openingSeen = false;
    std::optional<double> transferred;
    for (const Row& row : std::as_const(amountRows)) {
        const qint64 type = row.value(QStringLiteral("type")).toLongLong();
        const double amount = withRoundedDouble(getCheckedForNull(row.value(QStringLiteral("amount"))));
        if (type == PosTranDetail::OpenType) {
            openingSeen = true;
            // The opening amount holds the float plus what was left from before. With 150 at
            // opening and a float of 100, a line of 50 appears; with 100 at opening the difference
            // is 0 and the line is left out. The result is rounded again because subtracting
            // doubles can leave a tiny remainder that would pass the test against 0.
            const double previousBalance = withRoundedDouble(amount - getCheckedForNull(initialValue));
            if (previousBalance != 0) {
                cashRows.append({{CodeKey, QStringLiteral("remaining")},
                                 {PaywayDescrKey, CashRegisterDetailTableViewCell::previousBalanceCaption(previousBalance)},
                                 {SumValueKey, previousBalance}});
            }
        } else if (type == PosTranDetail::CashType) {
            // Type 1 matches the key of the section these lines are inserted under.
            cashRows.append({{CodeKey, QStringLiteral("01")},
                             {PaywayDescrKey, QStringLiteral("labelCashPayments")},
                             {PaywayTypeKey, 1},
                             {SumValueKey, amount}});
        } else if (type == PosTranDetail::TransferType) {
            // Kept as an optional, so a transfer of 0 still gets its line while no transfer row
            // gives none. Should several rows come, the last one stands.
            transferred = amount;
        }
    }
    // The stated float is listed once an opening amount was read, even if the register has no
    // settings and the value is blank. For an opening of 150, a float of 100, cash of 320 and a
    // transfer of 200, the section holds 50 and 320 in type order, then 100, then 200.
    if (openingSeen) {
        cashRows.append({{CodeKey, QStringLiteral("fixed")},
                         {PaywayDescrKey, QStringLiteral("labelStated")},
                         {SumValueKey, initialValue}});
    }
    if (transferred) {
        cashRows.append({{CodeKey, QStringLiteral("fixed")},
                         {PaywayDescrKey, QStringLiteral("labelPaymentsTransfered")},
                         {SumValueKey, *transferred}});
    }
    // Cash sales are already in the counted cash: the amount lines replace the cash payment ways.
    if (!cashRows.isEmpty())
        groups.insert(1, cashRows);
    // Beside the card totals: what cancellations left to refund on the terminal by hand. The card totals do not
    // count it, so unread it leaves them standing.
    const Fetched<double> handRefunds = Ct::cardRefundsByHandForMap(map);
    // Indexing with [2] creates the section when there were no card payments, so the refund line
    // shows even alone. A failed read adds a line in words without a sum, and a refund total of 0
    // adds nothing.
    if (handRefunds.failed()) {
        groups[2].append({{CodeKey, QStringLiteral("handRefund")},
                          {PaywayDescrKey, QStringLiteral("labelCardRefundsByHandUnread")}});
    } else if (handRefunds.value() != 0) {
        groups[2].append({{CodeKey, QStringLiteral("handRefund")},
                          {PaywayDescrKey, QStringLiteral("labelCardRefundsByHand")},
                          {SumValueKey, handRefunds.value()}});
    }
    // The cash section stands on both reads. Without the payment-way sums no section is known whole, nor which
    // there are: the one that always is says it for all.
    if (paywaysRead.failed())
        groups = {{1, {CashRegisterDetailTableViewCell::unreadRow(UnreadCaption)}}};
    else if (amountsRead.failed())
        groups.insert(1, {CashRegisterDetailTableViewCell::unreadRow(UnreadCaption)});

    // The map and its keys are replaced together before the reload: section n of the table is the
    // nth key, and a list out of step with the map would put rows under the wrong caption.
    m_posTranTableResumeDict = groups;
    m_posTranResumeKeysArray = groups.keys();
    if (isViewLoaded())
        m_tableView->reloadData();
}

// Fills the header from the stored opening and decides what is visible. It runs on the first
// appearance, after a language change and after a signature, so it has to be repeatable and reads
// no amounts.
void CashierResumeViewController::updateCashierRegisterViewForPosTranDetail()
{
    if (!m_posTranMaster)
        return;
    m_cashierNameLabel->setText(Iuser::getDescrForIuserCode(m_posTranMaster->iuser()));

    // Compares the displayed texts, not the moments. An opening closed on the same day shows its
    // date once, one closed on a later day shows both joined by " - ", and an empty finish text
    // leaves the start alone.
    auto joined = [](const QString& start, const QString& finish) {
        if (finish.isEmpty() || start == finish)
            return start;
        return start + QStringLiteral(" - %1").arg(finish);
    };
    const QDateTime start = m_posTranMaster->start();
    const QDateTime finish = m_posTranMaster->finish();
    m_dateLabel->setText(joined(DateTimeMethods::getDisplayDateMonthStringFromDate(start),
                                DateTimeMethods::getDisplayDateMonthStringFromDate(finish)));
    const DateFormatter timeFormatter = GlobalFormatters::displayTimeFormatter();
    m_timeLabel->setText(joined(timeFormatter.stringFromDate(start), timeFormatter.stringFromDate(finish)));

    applyViewAlpha(m_unlockCashierButton, m_unlockCashierButtonEnabled);
    // A register closed just now shows the signature button in place of the marks. A resume opened
    // later shows the marks, with the button beside them if a signature is still awaited.
    const bool justClosed = m_cashRegisterViewType == JustClosedResumeType;
    // An earlier closing still owing its signature offers it as well.
    m_signatureButton->setVisible(justClosed || m_posTranMaster->isAwaitingSignature());
    m_statusView->setVisible(!justClosed);

    // An empty status equals neither 1 nor 2, so it leaves the mark and its text untouched. The
    // same goes for the signature below, where 0 means not signed and is not the same as no value.
    const std::optional<qint64> status = m_posTranMaster->status();
    if (status == 1) {
        applyStatusMarkState(m_statusImageView, StateSuccess, false);
        m_statusLabel->applyTranslationKey(QStringLiteral("labelSuccessClosing"));
    } else if (status == 2) {
        applyStatusMarkState(m_statusImageView, StateWarning, false);
        m_statusLabel->applyTranslationKey(QStringLiteral("labelWithDoubt"));
    }
    const std::optional<qint64> hasSign = m_posTranMaster->has_sign();
    if (hasSign == 1) {
        applyStatusMarkState(m_hasSignImageView, StateSuccess, true);
        m_hasSignLabel->applyTranslationKey(QStringLiteral("labelHasSigned"));
    } else if (hasSign == 0) {
        applyStatusMarkState(m_hasSignImageView, StateWarning, true);
        m_hasSignLabel->applyTranslationKey(QStringLiteral("labelHasNotSigned"));
    }
}

// The signature mark changes just its image and returns early; the status mark takes a tint as
// well.
void CashierResumeViewController::applyStatusMarkState(XLNImageView* view, int state, bool isSignature)
{
    if (isSignature) {
        view->applyImageName(state == StateSuccess ? QStringLiteral("hasSignatureYes")
                                                   : QStringLiteral("hasSignatureNo"));
        return;
    }
    if (state == StateSuccess) {
        view->applyImageName(QStringLiteral("bubbleOkImage"));
        view->applyTintColorName(QStringLiteral("cashierResumeStatusSuccessBackgroundColor"));
    } else {
        view->applyImageName(QStringLiteral("notifImportantIcon"));
        view->applyTintColorName(QStringLiteral("cashierResumeStatusWithDoubtBackgroundColor"));
    }
}

// ---- list

int CashierResumeViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return static_cast<int>(m_posTranResumeKeysArray.size());
}

// The total counts as one extra row at the end: three rows with a total give 4, and index 3 is
// then the total. An unknown section or an empty one gives 0.
int CashierResumeViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    if (section < 0 || section >= m_posTranResumeKeysArray.size())
        return 0;
    const QList<QVariantMap> rows = m_posTranTableResumeDict.value(m_posTranResumeKeysArray.at(section));
    if (rows.isEmpty())
        return 0;
    return static_cast<int>(rows.size()) + (CashRegisterDetailTableViewCell::showsTotal(rows) ? 1 : 0);
}

XLNTableViewCell* CashierResumeViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                             const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    if (indexPath.section < 0 || indexPath.section >= m_posTranResumeKeysArray.size())
        return nullptr;
    const qint64 key = m_posTranResumeKeysArray.at(indexPath.section);
    const QList<QVariantMap> rows = m_posTranTableResumeDict.value(key);
    const bool total = CashRegisterDetailTableViewCell::showsTotal(rows);
    // Must agree with the row count above. An index equal to the number of rows is valid just when
    // the section shows a total, and anything beyond it gets no cell.
    if (indexPath.row < 0 || indexPath.row > rows.size() || (indexPath.row == rows.size() && !total))
        return nullptr;
    auto* cell = newFromXib<CashRegisterDetailTableViewCell>();
    // A row in words (what could not be read) takes the lines it needs.
    cell->setMinimumHeight(RowHeight);
    cell->setMaximumHeight(QWIDGETSIZE_MAX);
    cell->setLoadForResume(true);
    if (indexPath.row < rows.size()) {
        cell->setPaywayDict(rows.at(indexPath.row));
    } else {
        // The section's total closes it.
        cell->setPaywayDict(CashRegisterDetailTableViewCell::totalRow(
            indexPath.section == 0, CashRegisterDetailTableViewCell::sumOfRows(rows)));
        // Marks the cell as the closing line, after its total has been set.
        cell->loadAsFooterView();
    }
    return cell;
}

// The caption comes from the section's payment-way type, so the key list decides both the rows and
// the heading above them.
QWidget* CashierResumeViewController::tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    if (section < 0 || section >= m_posTranResumeKeysArray.size())
        return nullptr;
    auto* header = newFromXib<XLNTableViewHeaderView>();
    header->setFixedHeight(RowHeight);
    header->setDisableImageView(true);
    header->headerTitleLabel()->applyTranslationKey(
        CashRegisterDetailTableViewCell::captionForPaywayType(m_posTranResumeKeysArray.at(section)));
    return header;
}

// ---- buttons

CashierSignatureViewController* CashierResumeViewController::cashierSignatureViewController() const
{
    return m_signatureVC;
}

// The delegate and the opening are set before presenting, so the signature screen has both from
// the start. Its result comes back through
// cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature.
void CashierResumeViewController::didSignatureButtonTapped()
{
    if (!m_posTranMaster)
        return;
    auto* signature = newFromXib<CashierSignatureViewController>();
    signature->setCashierSignatureVCDelegate(this);
    signature->setPosTranMaster(m_posTranMaster);
    m_signatureVC = signature;
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(signature, TopContainerViewController::Small, this);
}

// Nothing is unlocked here. The title key passed to the alert comes back with the answer and tells
// the callback which question was meant, so it must be the same constant in both places. Deleting
// works the same way.
void CashierResumeViewController::didUnlockCashierButtonTapped()
{
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, UnlockCashierAlertTitle,
                                      QStringLiteral("alertMessageUnlockCashier"), this);
}

void CashierResumeViewController::didDeleteCashRegisterButtonTapped()
{
    AlertControllerMethods::showDestructiveQuestion(DeleteCashRegisterAlertTitle,
                                                    QStringLiteral("alertMessageDeleteCashRegister"),
                                                    QStringLiteral("buttonDelete"), this);
}

void CashierResumeViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(info);
    // Any other answer ends here and changes nothing.
    if (actionType != AlertControllerMethods::ActionYes)
        return;
    if (titleKey == UnlockCashierAlertTitle) {
        // With a passkey in the settings, a yes leads to the password prompt, and unlocking waits
        // for passwordVerifyViewControllerDidVerifyPassword. With no settings or an empty passkey,
        // the yes itself unlocks.
        const std::shared_ptr<PosPerStore> settings = PosPerStore::globalPosPerStore();
        const QString passKey = settings ? settings->reopen_cr_passkey() : QString();
        if (passKey.isEmpty()) {
            unlockCashierForEdit();
            return;
        }
        auto* prompt = newFromXib<PasswordVerifyViewController>();
        prompt->setDelegate(this);
        prompt->setVerifiedPassword(passKey);
        prompt->loadViewIfNeeded();
        prompt->applyNavigationTitle(QStringLiteral("titleUnlockPassword"));
        prompt->setTitleTranslationKey(QString());
        m_passwordVerifyVC = prompt;
        prompt->presentFromMyViewController(this);
    } else if (titleKey == DeleteCashRegisterAlertTitle) {
        // The container carries out the deletion; this screen changes none of its own data.
        if (m_cashRegisterContainerVC && m_posTranMaster)
            m_cashRegisterContainerVC->didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(m_posTranMaster);
    }
}

bool CashierResumeViewController::passwordVerifyViewControllerVerifyPassword(PasswordVerifyViewController* vc,
                                                                            const QString& text)
{
    // Exact: case and spaces count; the prompt compares without leaking the key through timing.
    return vc && vc->matchesVerifiedPassword(text);
}

// The prompt is closed before the container is told, so it is not left open over whatever the
// container does next.
void CashierResumeViewController::passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController* vc)
{
    if (vc)
        vc->didCloseButtonTapped(nullptr);
    unlockCashierForEdit();
}

// Both ways to unlock end here, with and without the prompt, so they hand the container the same
// opening.
void CashierResumeViewController::unlockCashierForEdit()
{
    if (m_cashRegisterContainerVC && m_posTranMaster)
        m_cashRegisterContainerVC->didCashierResumeUnlockCashierButtonTappedForPosTranMaster(m_posTranMaster);
}

void CashierResumeViewController::cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(
    CashierSignatureViewController* vc, const std::shared_ptr<PosTranMasterSignature>& signature)
{
    Q_UNUSED(vc);
    Q_UNUSED(signature);
    // The refresh must come first. For a register closed just now it hides the marks and shows the
    // signature button, and the two lines after it reverse that, since the view type has not
    // changed.
    updateCashierRegisterViewForPosTranDetail();
    m_statusView->setVisible(true);
    m_signatureButton->setVisible(false);
    // The navigation buttons are enabled once the stored opening itself says it is signed; the
    // callback alone is not enough.
    if (m_posTranMaster && m_posTranMaster->has_sign() == 1 && m_cashRegisterContainerVC)
        m_cashRegisterContainerVC->enableNavigationBarButtonItems(true);
}
