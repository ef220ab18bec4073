/*
 * Builds the start-up screen in code and keeps it in step with the shift, the register and the
 * salesmen. loadView() creates three areas one under another: cashier, totals and salesmen.
 * viewDidLoad() then subscribes to notifications and fills them. Later changes arrive as
 * notifications and lead to the same refresh methods, which copy data from the globals into member
 * arrays and reload the lists; the data source methods answer from those arrays. Row heights are
 * worked out from the height of their table, so an event filter sets them again whenever a table
 * is resized.
 */
#include "retail/shell/startup/UserStartupRTViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Theme.h"
#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"
#include "records/Store.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/startup/CashierDetailsTableViewCell.h"
#include "ui/ViewAlpha.h"
#include "ui/XLNTwoLineLabel.h"
#include "ui/controls/UserProfilePhotoObject.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A total is one line of body text: five of them fit the sheet at 1024x768.
constexpr int MinimumDetailsRowHeight = 36;
}

// No view is built here. The areas come into being in loadView(), which is why the skin, language
// and refresh methods check for them first.
UserStartupRTViewController::UserStartupRTViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

UserStartupRTViewController::~UserStartupRTViewController() = default;

// Joins the store and the register position: a store "North" with a position "Till 2" gives "North
// - Till 2". Without a position, or with an empty description, the store stands alone, with no
// trailing dash.
QString UserStartupRTViewController::getTitleDescription()
{
    QString title = Store::getDescrForStore(Store::getCachedCurrentLoggedInStore());
    const auto posPerStore = PosPerStore::globalPosPerStore();
    if (posPerStore && !posPerStore->descr().isEmpty())
        title += QStringLiteral(" - ") + posPerStore->descr();
    return title;
}

void UserStartupRTViewController::loadView()
{
    XLNViewController::loadView();
    auto* root = new QVBoxLayout(view());
    root->setContentsMargins(12, 8, 12, 12);
    root->setSpacing(8);
    // The stretch factors share out the spare height 4 : 3 : 2 between cashier, totals and
    // salesmen; the minimum heights set in the builders come before that share. All three areas
    // must be built before the loop and the connections below, which use their widgets.
    root->addWidget(buildCashierView(), 4);
    root->addWidget(buildCashierDetailsView(), 3);
    addSalesmenArea(root);

    for (XLNTableView* table : {m_cashierAttendanceTableView, m_cashierDetailsTableView}) {
        table->setAllowsSelection(false);
        table->setCustomSeparatorStyle(false);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Cells get a fixed height computed from the table's height, so they would keep their old
        // size after a resize if the filter did not see it.
        table->installEventFilter(this);
    }
    // The tiles' width is likewise set by hand from the list's width.
    m_salesmanCollectionView->installEventFilter(this);

    connect(m_addCashierButton, &QPushButton::clicked, this, [this] { didAddCashierButtonTapped(m_addCashierButton); });
    connect(m_addSalesmanButton, &QPushButton::clicked, this, [this] { didAddSalesmanButtonTapped(m_addSalesmanButton); });
}

XLNView* UserStartupRTViewController::buildCashierView()
{
    // The cashier area: the cashier with the two rows, or in its place the add-cashier button.
    m_cashierView = new XLNView(view());
    auto* cashierColumn = new QVBoxLayout(m_cashierView);
    cashierColumn->setContentsMargins(8, 8, 8, 8);
    m_cashierLabel = new XLNLabel(m_cashierView);
    cashierColumn->addWidget(m_cashierLabel);
    m_cashierMainView = new XLNView(m_cashierView);
    auto* stack = new QStackedLayout(m_cashierMainView);
    // Both pages lie in the same place and stay laid out together; refreshCashierView() decides
    // which of them is seen.
    stack->setStackingMode(QStackedLayout::StackAll);
    cashierColumn->addWidget(m_cashierMainView, 1);

    // Needs m_cashierMainView to exist already, since the page is created as its child.
    stack->addWidget(buildCashierInfoView());

    m_addCashierButton = new XLNButton(m_cashierMainView);
    m_addCashierButton->setMinimumSize(XLNMinimumTouchSize * 2, XLNMinimumTouchSize * 2);
    stack->addWidget(m_addCashierButton);
    // A stacked layout does not pass its pages' minimum on: the two rows must stay whole under a name on two
    // lines (a longer one gives way to "…" at the end of the second).
    const int nameHeight = 2 * QFontMetrics(Theme::font(QStringLiteral("fontTitle"))).lineSpacing();
    // The photo is 56 high and the name may be taller; the larger counts, plus 6 and two rows of
    // 64. With a line spacing of 30 the name needs 60, so the minimum is 60 + 6 + 128 = 194; with
    // 24 it needs 48, the photo wins, and it is 190.
    m_cashierMainView->setMinimumHeight(qMax(56, nameHeight) + 6 + 2 * 64);
    return m_cashierView;
}

XLNView* UserStartupRTViewController::buildCashierInfoView()
{
    m_cashierInfoView = new XLNView(m_cashierMainView);
    auto* info = new QVBoxLayout(m_cashierInfoView);
    info->setContentsMargins(0, 0, 0, 0);
    m_cashierProfileView = new XLNView(m_cashierInfoView);
    auto* profile = new QHBoxLayout(m_cashierProfileView);
    profile->setContentsMargins(0, 0, 0, 0);
    m_cashierUserButton = new XLNButton(m_cashierProfileView);
    m_cashierUserButton->setFixedSize(56, 56);
    // A long press on the photo chooses a new one; the salesmen's tiles show the same user's photo.
    m_cashierUserProfilePhotoObject = new UserProfilePhotoObject(m_cashierUserButton);
    // The other direction, from a tile to this photo, is
    // shouldRefreshAttendanceWithUserProfilePhotoForIuser().
    m_cashierUserProfilePhotoObject->onPhotoChanged = [this](const QString&) { refreshSalesmenView(); };
    m_cashierNameLabel = new XLNLabel(m_cashierProfileView);
    profile->addWidget(m_cashierUserButton);
    profile->addWidget(m_cashierNameLabel, 1);
    info->addWidget(m_cashierProfileView);
    m_cashierAttendanceTableView = new XLNTableView(m_cashierInfoView);
    m_cashierAttendanceTableView->setMinimumHeight(2 * 64);
    info->addWidget(m_cashierAttendanceTableView, 1);
    return m_cashierInfoView;
}

XLNView* UserStartupRTViewController::buildCashierDetailsView()
{
    // The totals of the register opening.
    m_cashierDetailsView = new XLNView(view());
    m_cashierDetailsView->setObjectName(QStringLiteral("cashierDetailsView"));
    auto* details = new QVBoxLayout(m_cashierDetailsView);
    details->setContentsMargins(8, 8, 8, 8);
    m_detailsLabel = new XLNLabel(m_cashierDetailsView);
    // A one-line heading: a wrapping one would fix the area at its preferred height instead of letting it stretch.
    m_detailsLabel->setWordWrap(false);
    m_cashierDetailsTableView = new XLNTableView(m_cashierDetailsView);
    // The table scrolls: its rows must not raise the area's minimum over the cashier rows.
    m_cashierDetailsTableView->setMinimumHeight(2 * MinimumDetailsRowHeight);
    details->addWidget(m_detailsLabel);
    details->addWidget(m_cashierDetailsTableView, 1);
    return m_cashierDetailsView;
}

// Adds the header line and the tile list straight to the root layout, without a container of their
// own, so hiding the totals above lets this list grow.
void UserStartupRTViewController::addSalesmenArea(QVBoxLayout* root)
{
    auto* salesmenHeader = new QHBoxLayout;
    m_salesManImageView = new XLNImageView(view());
    m_salesManImageView->setFixedSize(24, 24);
    m_salesmanStartDateLabel = new XLNLabel(view());
    m_addSalesmanButton = new XLNButton(view());
    m_addSalesmanButton->setObjectName(QStringLiteral("addSalesmanButton"));
    m_addSalesmanButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    salesmenHeader->addWidget(m_salesManImageView);
    salesmenHeader->addWidget(m_salesmanStartDateLabel, 1);
    salesmenHeader->addWidget(m_addSalesmanButton);
    root->addLayout(salesmenHeader);
    m_salesmanCollectionView = new XLNCollectionView(view());
    m_salesmanCollectionView->setContentsMargins(0, 22, 0, 0);
    m_salesmanCollectionView->setSpacing(0);
    // Room for one salesman row whole (its margin and a 100 px row): the sheet grows for it rather than
    // cut the row's date at its bottom edge.
    m_salesmanCollectionView->setMinimumHeight(22 + 100 + 4);
    root->addWidget(m_salesmanCollectionView, 2);
}

void UserStartupRTViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->applyNavigationTitleText(getTitleDescription());

    registerNotification(GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif);
    registerNotification(GlobalsDelegateObject::UpdateCurrentUserNotif);
    registerNotification(GlobalsRetail::RefreshCashRegisterNotif);

    // The tile list keeps its data source from here on, whereas the two tables get theirs, and
    // lose it, in refreshCashierView().
    m_salesmanCollectionView->setDataSource(this);
    refreshCashierView();
    refreshActiveSalesmenView();
}

void UserStartupRTViewController::applySkin()
{
    XLNViewController::applySkin();
    // The skin may be applied before loadView() has run; the widgets used below do not exist until
    // then.
    if (!m_cashierView)
        return;
    for (XLNButton* add : {m_addCashierButton, m_addSalesmanButton}) {
        add->applyThemeBackgroundColorName(QStringLiteral("slideMenuViewActionBackgroundColor"));
        add->applyThemeTextColorName(QStringLiteral("slideMenuTextColor"));
        add->applyImageName(QStringLiteral("user"));
    }
    XLNTheme::applyThemeBackgroundColor(view(), 6);
    m_detailsLabel->applyThemeTextColorName(QStringLiteral("cashierDetailViewTitleLabelTextColor"));
    m_detailsLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_cashierLabel->applyThemeTextColorName(QStringLiteral("cashierMainViewTitleTextColor"));
    m_cashierLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_cashierNameLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_cashierNameLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    m_salesmanStartDateLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    // The photo button's image is loaded again along with the skin.
    m_cashierUserProfilePhotoObject->loadUserPhotoButtonImage();
    m_cashierDetailsView->applyThemeBackgroundColorName(QStringLiteral("startupCashierDetailsViewBackgroundColor"));
    m_cashierView->applyThemeBackgroundColorName(QStringLiteral("startupCashierViewBackgroundColor"));
    // The two-line name makes the area's height follow its width, and that height leaves out the stacked
    // rows' minimum: hold the minimum explicitly, for the fonts now in use.
    m_cashierView->setMinimumHeight(0);
    m_cashierView->setMinimumHeight(m_cashierView->minimumSizeHint().height());
}

void UserStartupRTViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // As in applySkin(): no labels to translate before the views are built.
    if (!m_cashierView)
        return;
    m_detailsLabel->applyTranslationKey(QStringLiteral("labelDetailsUpper"));
    m_cashierLabel->applyTranslationKey(QStringLiteral("labelCashierUpper"));
    // With no cashier shown (after End shift) the area is this button: it says what it does.
    m_addCashierButton->applyTranslationKey(QStringLiteral("buttonLogInCashier"));
}

// Turns each notification into the smallest refresh that covers it: a change of user touches tiles
// and cashier area, a change of the salesman list only the tiles, a change of the register only
// the totals.
void UserStartupRTViewController::notificationCenter(const Notification& notification)
{
    XLNViewController::notificationCenter(notification);
    if (notification.name == GlobalsDelegateObject::UpdateCurrentUserNotif) {
        refreshActiveSalesmenView();
        refreshCashierView();
    } else if (notification.name == GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif) {
        // Changes of the salesman list are followed only while the screen is visible; the other
        // two notifications act either way.
        if (isVisible())
            refreshActiveSalesmenView();
    } else if (notification.name == GlobalsRetail::RefreshCashRegisterNotif) {
        refreshCashierDetailsTableView();
    }
}

// Rebuilds the cashier area from nothing on each call, so it can be called after any change. It
// shows either the cashier with the two rows and the totals, or the login button alone.
void UserStartupRTViewController::refreshCashierView()
{
    if (!m_cashierInfoView)
        return;
    // Both pages are hidden and both tables emptied first, so that no row of the previous cashier
    // survives the early return below.
    applyViewAlpha(m_cashierInfoView, false);
    applyViewAlpha(m_addCashierButton, false);
    for (XLNTableView* table : {m_cashierAttendanceTableView, m_cashierDetailsTableView}) {
        table->setDataSource(nullptr);
        table->reloadData();
    }

    const auto cashier = GlobalsRetail::activeCashierAttendance();
    const auto current = GlobalsDelegateObject::currentAttendance();
    // Three cases show a cashier: an active cashier shift, whoever is logged in; a current
    // attendance that is open; or a current attendance not yet stored, if its user is a cashier. A
    // user who is no cashier, logged in with no shift active, therefore gets the login button.
    bool showCashier = cashier || (current && current->isOpened());
    if (!showCashier && current && !current->attid()) {
        // A cashier logged in whose shift has not been started yet.
        const auto iuser = Iuser::cachedIuserWithCode(current->iuser());
        showCashier = iuser && iuser->cashier().value_or(0) != 0;
    }
    // Without a cashier there is no shift to sum up: the box gives its room to the salesmen.
    m_cashierDetailsView->setVisible(showCashier);
    // The tables stay without a data source here, so a later reload of the totals finds no rows to
    // show.
    if (!showCashier) {
        applyViewAlpha(m_addCashierButton, true);
        return;
    }

    // The active shift goes before the logged-in user: with A's shift active and B logged in, A's
    // name, photo and rows are shown. The test above guarantees that one of the two exists.
    const auto shown = cashier ? cashier : current;
    XLNTwoLineLabel::showOnTwoLines(m_cashierNameLabel,
                                    Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(shown->iuser())));
    // The two identifiers stand for the two rows, shift first and register second. They never
    // change, so they are filled in once, but this must happen before the reload below counts
    // them.
    if (m_cashierAttendanceArray.isEmpty())
        m_cashierAttendanceArray = {CashierProfileShiftCellIdentifier, CashierProfileCashRegisterCellIdentifier};
    m_cashierUserProfilePhotoObject->setIuser(shown->iuser());
    m_cashierUserProfilePhotoObject->loadUserPhotoButtonImage();

    m_cashierAttendanceTableView->setDataSource(this);
    m_cashierAttendanceTableView->reloadData();
    m_cashierDetailsTableView->setDataSource(this);
    // This reads the totals afresh before reloading, so the table needs no reload of its own here.
    refreshCashierDetailsTableView();

    // The photo button works only for the cashier shown: with A's shift active and B logged in it
    // is disabled. With no active shift the user shown is the current one, so it is enabled.
    m_cashierUserButton->setEnabled(!cashier || (current && current->iuser() == cashier->iuser()));
    applyViewAlpha(m_cashierInfoView, true);
}

// Called by a salesman tile when its user's photo changes; this area reloads its image only if it
// shows the same user.
void UserStartupRTViewController::shouldRefreshAttendanceWithUserProfilePhotoForIuser(const QString& iuserCode)
{
    if (m_cashierUserProfilePhotoObject && m_cashierUserProfilePhotoObject->iuser() == iuserCode)
        m_cashierUserProfilePhotoObject->loadUserPhotoButtonImage();
}

void UserStartupRTViewController::refreshCashierDetailsTableView()
{
    // The array is replaced before the reload, because the row count, the cells and the row
    // heights all come from it.
    m_cashierDetailsArray = SalesReportInfoObject::getSalesReportInfoObjectsArray();
    if (m_cashierDetailsTableView) {
        // Every total on a readable line when the screen has room: the room is taken from the salesmen's
        // list below, which scrolls; past six totals the table scrolls instead.
        const int rows = qBound(2, static_cast<int>(m_cashierDetailsArray.size()), 6);
        // The count is held between 2 and 6: no totals still reserve 2 x 36 = 72, five take 180,
        // and nine stop at 6 x 36 = 216.
        m_cashierDetailsTableView->setMinimumHeight(rows * MinimumDetailsRowHeight);
        m_cashierDetailsTableView->reloadData();
    }
}

// ---- lists

int UserStartupRTViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    // Both tables have a single block of rows, so the table alone decides the count.
    Q_UNUSED(section);
    if (tableView == m_cashierAttendanceTableView)
        return static_cast<int>(m_cashierAttendanceArray.size());
    if (tableView == m_cashierDetailsTableView)
        return static_cast<int>(m_cashierDetailsArray.size());
    return 0;
}

// Makes a new cell on every call, fills it and fixes its height. An unknown table or a row past
// the end of its array gives null.
XLNTableViewCell* UserStartupRTViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                             const XLNIndexPath& indexPath)
{
    XLNTableViewCell* made = nullptr;
    if (tableView == m_cashierAttendanceTableView && indexPath.row < m_cashierAttendanceArray.size()) {
        auto* cell = newFromXib<CashierProfileTableViewCell>();
        // Both rows are the same class; here only the identifier tells the shift row from the
        // register row, so it is set before the cell refreshes.
        cell->setReuseIdentifier(m_cashierAttendanceArray.at(indexPath.row));
        cell->refreshViewWithDelegate(this);
        // The size these heights are based on is noted, so that the event filter can pass over a
        // resize that changes nothing.
        m_lastTableviewSize = tableView->size();
        made = cell;
    } else if (tableView == m_cashierDetailsTableView && indexPath.row < m_cashierDetailsArray.size()) {
        auto* cell = newFromXib<CashierDetailsTableViewCell>();
        cell->setReuseIdentifier(CashierDetailsCellIdentifier);
        cell->setModelObject(QVariant::fromValue(m_cashierDetailsArray.at(indexPath.row)));
        cell->updateUI();
        m_lastCashierDetailsTableViewSize = tableView->size();
        made = cell;
    }
    if (made)
        made->setFixedHeight(tableViewHeightForRowAtIndexPath(tableView, indexPath));
    return made;
}

// Splits a table's height among its rows, rounding down so that they do not overflow it. The two
// cashier rows get half each: 129 gives 64 and 64. Five totals in 200 get 40 each; eight would get
// 25, so they are held at 36, need 288 and scroll. The 44 is for no table, another table or an
// empty list of totals.
int UserStartupRTViewController::tableViewHeightForRowAtIndexPath(XLNTableView* tableView,
                                                                  const XLNIndexPath& indexPath) const
{
    Q_UNUSED(indexPath);
    if (!tableView)
        return 44;
    const float height = static_cast<float>(tableView->height());
    // The divisor is the number of identifiers in m_cashierAttendanceArray; a third row there
    // would need a change here too.
    if (tableView == m_cashierAttendanceTableView)
        return static_cast<int>(std::floor(height / 2.0f));
    // The totals share the table's height, but never shrink below a readable line (the table scrolls then).
    if (tableView == m_cashierDetailsTableView && !m_cashierDetailsArray.isEmpty())
        return qMax(MinimumDetailsRowHeight,
                    static_cast<int>(std::floor(height / static_cast<float>(m_cashierDetailsArray.size()))));
    return 44;
}

// Adjusts the cells already there instead of reloading, so their contents and state survive a
// resize. Only the two tables may be passed in: whatever is not the cashier table is recorded as
// the totals table.
void UserStartupRTViewController::relayoutTableRows(XLNTableView* tableView)
{
    for (XLNTableViewCell* cell : tableView->visibleCells())
        cell->setFixedHeight(tableViewHeightForRowAtIndexPath(tableView, cell->indexPath()));
    if (tableView == m_cashierAttendanceTableView)
        m_lastTableviewSize = tableView->size();
    else
        m_lastCashierDetailsTableViewSize = tableView->size();
}

// One tile per line, as wide as the list less its scroll bar.
void UserStartupRTViewController::applySalesmanItemSize()
{
    // A list 320 wide gives tiles of 303. Before the layout has run the width can be less than 17,
    // and the lower bound of 1 keeps the size from turning zero or negative.
    if (m_salesmanCollectionView)
        m_salesmanCollectionView->setItemSize(QSize(qMax(1, m_salesmanCollectionView->width() - 17), 100));
}

bool UserStartupRTViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The comparison with the remembered size leaves out resizes for which the cells were
        // already made or adjusted.
        if (watched == m_cashierAttendanceTableView && m_cashierAttendanceTableView->size() != m_lastTableviewSize)
            relayoutTableRows(m_cashierAttendanceTableView);
        else if (watched == m_cashierDetailsTableView
                 && m_cashierDetailsTableView->size() != m_lastCashierDetailsTableViewSize)
            relayoutTableRows(m_cashierDetailsTableView);
        else if (watched == m_salesmanCollectionView)
            applySalesmanItemSize();
    }
    // Resizes are only observed: every event, handled above or not, still goes to the base class,
    // whose answer decides whether it travels on.
    return XLNViewController::eventFilter(watched, event);
}
