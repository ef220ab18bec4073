/*
 * Builds the document screen and keeps it tied to one document object at a time. The create, edit
 * and transform methods each work on a fresh object and hand it to setTranObject only on success.
 * setTranObject then moves the delegate registration and refreshes the table and the left menu
 * through virtual hooks. The menu panel and the dimming layer lie outside the layout, so each
 * change of size or open state ends in placePanels. The view has to be loaded before a document is
 * set, because the refresh uses the menu controller that loadView makes.
 */
#include "ui/transaction/TransactionMainViewController.h"

#include "records/Dt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// A layer that dims what is behind an open panel and closes it on a tap.
class DimView : public QWidget {
public:
    std::function<void()> onTap;
    explicit DimView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("transactionDisabledView"));
        // Makes the widget paint the style sheet's background itself, whatever its class.
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,90);"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QWidget::mouseReleaseEvent(event);
        if (onTap)
            onTap();
    }
};
} // namespace

TransactionMainViewController::TransactionMainViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

TransactionMainViewController::~TransactionMainViewController()
{
    // The document is shared and can outlive the screen. Without this it would keep a pointer to a
    // destroyed delegate.
    if (m_tranObject)
        m_tranObject->removeDelegate(this);
}

void TransactionMainViewController::loadView()
{
    XLNViewController::loadView();
    // Only the main area has a stretch factor, so it takes the height that the top area and the
    // bottom bar leave over.
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topArea = new QWidget(view());
    m_topArea->setObjectName(QStringLiteral("transactionTopView"));
    column->addWidget(m_topArea, 0);
    m_mainArea = new QWidget(view());
    m_mainArea->setObjectName(QStringLiteral("transactionMainContainerView"));
    column->addWidget(m_mainArea, 1);
    m_bottomView = new XLNView(view());
    m_bottomView->setObjectName(QStringLiteral("transactionBottomView"));
    m_bottomLayout = new QHBoxLayout(m_bottomView);
    m_bottomLayout->setContentsMargins(8, 8, 8, 8);
    m_bottomLayout->setSpacing(8);
    m_leftBottomMenuButton = new XLNButton(m_bottomView);
    m_leftBottomMenuButton->setObjectName(QStringLiteral("leftBottomMenuButton"));
    m_leftBottomMenuButton->setMinimumSize(96, 64);
    // A tap on the button leaves keyboard focus where it was, for example in a field being edited.
    m_leftBottomMenuButton->setFocusPolicy(Qt::NoFocus);
    m_bottomLayout->addWidget(m_leftBottomMenuButton, 0);
    column->addWidget(m_bottomView, 0);
    connect(m_leftBottomMenuButton, &QPushButton::clicked, this,
            [this] { didLeftBottomMenuButtonTapped(m_leftBottomMenuButton); });

    // The dimming layer and the menu panel are children of the view but not of the column layout,
    // so they can overlap the other areas. Both start hidden, and placePanels sets their geometry.
    auto* dim = new DimView(view());
    dim->onTap = [this] { didDisabledViewTapped(); };
    dim->setVisible(false);
    m_dimView = dim;
    m_leftMenuPanel = new QWidget(view());
    m_leftMenuPanel->setObjectName(QStringLiteral("leftBottomMenuContainerView"));
    m_leftMenuPanel->setAttribute(Qt::WA_StyledBackground, true);
    m_leftMenuPanel->setVisible(false);
    m_leftMenu = newFromXib<DataPickerCollectionViewController>();
    m_leftMenu->setDelegate(this);
    m_leftMenu->setHideNavBar(true);
    // Wide enough for a one-word caption in the button font ("Δωροκάρτες", a document type's name).
    m_leftMenu->applyItemSize(QSize(200, 96));
    setChildViewControllerToView(m_leftMenu, m_leftMenuPanel);
    // Open, the menu hides lines of the document: a scan closes it first and is taken in sight.
    XLNScanRouter::markCover(m_leftMenuPanel, [this] { setLeftBottomMenuOpen(false); });
}

void TransactionMainViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    m_leftBottomMenuButton->applyTranslationKey(QStringLiteral("labelBottomMenu"));
    // The hook is virtual and so is called here rather than in the constructor, where a derived
    // class's override would not be reached yet.
    loadContainerViews();
}

void TransactionMainViewController::applySkin()
{
    XLNViewController::applySkin();
    m_bottomView->applyThemeBackgroundColorName(QStringLiteral("themeColor6"));
    // The id selector limits the colour to the panel itself, so the widgets inside it do not take
    // it over.
    m_leftMenuPanel->setStyleSheet(QStringLiteral("#leftBottomMenuContainerView{background-color:%1;}")
                                       .arg(QStringLiteral("white")));
}

// ---- Documents

std::shared_ptr<TransactionsObject> TransactionMainViewController::newTransactionObject()
{
    return std::make_shared<TransactionsObject>();
}

TransactionMainTableViewController* TransactionMainViewController::newTranTableViewController()
{
    return newFromXib<TransactionMainTableViewController>();
}

void TransactionMainViewController::setTranObject(const std::shared_ptr<TransactionsObject>& tranObject)
{
    // Listens to the document it shows and to no other.
    if (m_tranObject && m_tranObject != tranObject)
        m_tranObject->removeDelegate(this);
    // The pointer is swapped before the refresh because the hooks read m_tranObject. A null
    // document is accepted: the old one is let go and the views refresh with nothing to show.
    m_tranObject = tranObject;
    if (m_tranObject)
        m_tranObject->addDelegate(this);
    refreshViewsForTransaction();
}

bool TransactionMainViewController::createTransactionWithDocCodeForCustomerCode(const QString& doccode,
                                                                                const QString& customerCode)
{
    auto object = newTransactionObject();
    Error error;
    // The new document is built apart from the current one, so a failure leaves m_tranObject and
    // its delegate registration untouched.
    if (!object || !object->createTransactionWithDocCodeForCustomerCode(doccode, customerCode, &error)) {
        // A failure that brings no error of its own, such as a null object from the factory, still
        // gets a general message.
        showError(error ? error : Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionNotCreated")));
        return false;
    }
    setTranObject(object);
    return true;
}

bool TransactionMainViewController::createTransactionWithDocCode(const QString& doccode)
{
    auto object = newTransactionObject();
    Error error;
    if (!object || !object->createTransactionWithDocCode(doccode, &error)) {
        showError(error ? error : Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionNotCreated")));
        return false;
    }
    setTranObject(object);
    return true;
}

void TransactionMainViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject)
{
    // The refresh fills the left menu, which exists only after loadView, so the view is loaded
    // before the document is set.
    loadViewIfNeeded();
    setTranObject(tranObject);
}

bool TransactionMainViewController::editTransaction(const std::shared_ptr<Dt>& dt)
{
    auto object = newTransactionObject();
    Error error;
    // The null checks come first, so editTransaction runs only with both a header and an object. A
    // null dt therefore returns false with no alert, since error is still empty.
    if (!dt || !object || !object->editTransaction(dt, &error)) {
        if (error)
            showError(error);
        return false;
    }
    setTranObject(object);
    return true;
}

bool TransactionMainViewController::transformTransactionToDocCode(const std::shared_ptr<TransactionsObject>& source,
                                                                  const QString& doccode)
{
    auto object = newTransactionObject();
    Error error;
    // The result goes into a new object, and the screen switches to it only on success. As in
    // editTransaction, an alert appears only when the call filled in an error.
    if (!object || !object->transformTransactionToDocCode(source, doccode, &error)) {
        if (error)
            showError(error);
        return false;
    }
    setTranObject(object);
    return true;
}

bool TransactionMainViewController::finalizeTransaction()
{
    // With no document there is nothing to report, so this returns false without an alert.
    if (!m_tranObject)
        return false;
    Error error;
    if (!m_tranObject->finalizeTransactionWithError(&error)) {
        showError(error ? error : Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionNotFinalized")));
        return false;
    }
    // The hook runs while m_tranObject still holds the finalised document, so an override can read
    // it or start the next one.
    didFinalizeTransaction();
    return true;
}

bool TransactionMainViewController::deleteTransactionWithError(Error* error)
{
    // Shows nothing itself: the error goes back to the caller. Without a document the result is
    // false and error is left as it was. The screen keeps its document object after a successful
    // delete.
    return m_tranObject && m_tranObject->deleteTransactionWithError(error);
}

void TransactionMainViewController::showTransactionErrors(const QList<Error>& errors)
{
    // Messages are sorted into two lists, and blocking ones win. Two blocking errors and one
    // warning give a single alert with two lines, and the warning is not shown. Only when nothing
    // blocks do the warnings become a question, and an empty list shows nothing.
    QStringList blocking;
    QStringList warnings;
    for (const Error& e : errors)
        (e.isWarning() ? warnings : blocking) << e.errorMessage();
    if (!blocking.isEmpty()) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            Error::errorWithText(blocking.join(QLatin1Char('\n'))), QStringLiteral("alertTitleError"), this);
    } else if (!warnings.isEmpty()) {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion,
                                          QStringLiteral("alertTitleWarningSaveTransaction"),
                                          warnings.join(QLatin1Char('\n')), this);
    }
}

void TransactionMainViewController::showError(const Error& error)
{
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
}

// ---- Hooks

void TransactionMainViewController::loadContainerViews()
{
    // Keeps a second call from putting another table into the main area. When the factory returns
    // nullptr the member stays null, which is why its users check it.
    if (m_tableVC)
        return;
    m_tableVC = newTranTableViewController();
    if (m_tableVC)
        setChildViewControllerToView(m_tableVC, m_mainArea);
}

void TransactionMainViewController::refreshViewsForTransaction()
{
    if (m_tableVC)
        m_tableVC->loadWithTransactionObject(m_tranObject);
    // An override of this hook fills m_leftMenuList, which the next call hands to the menu. In the
    // opposite order the menu would show the entries of the previous document.
    reloadBottomMenuListArray();
    loadLeftBottomMenuView();
}

void TransactionMainViewController::refreshBottomMenuView() {}

void TransactionMainViewController::loadLeftBottomMenuView()
{
    m_leftMenu->applyDataPickerArray(m_leftMenuList);
}

void TransactionMainViewController::didLeftBottomMenuButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    setLeftBottomMenuOpen(!isLeftBottomMenuOpen());
}

// ---- Panels

bool TransactionMainViewController::isLeftBottomMenuOpen() const
{
    // Before loadView there is no panel and the answer is false. isVisible also needs the parents
    // to be shown, so a panel on a hidden screen counts as closed.
    return m_leftMenuPanel && m_leftMenuPanel->isVisible();
}

void TransactionMainViewController::setLeftBottomMenuHeight(int height)
{
    m_leftMenuHeight = height;
    // Can be called before the view is loaded: placePanels then returns at once, and the stored
    // height is used at the next placement.
    placePanels();
}

int TransactionMainViewController::leftBottomMenuWidth() const
{
    // Half the view's width, but at least 360 and never more than the view. A view 1280 wide gives
    // 640, one of 600 gives 360, and one of 320 gives 320.
    return std::min(view()->width(), std::max(360, view()->width() / 2));
}

void TransactionMainViewController::setLeftBottomMenuOpen(bool open)
{
    m_leftMenuPanel->setVisible(open);
    // The dimming layer can serve other panels too. It stays up while the dynamic property
    // "otherPanelOpen" is true, even when this menu closes. An unset property reads as false.
    m_dimView->setVisible(open || property("otherPanelOpen").toBool());
    // Comes after the visibility changes, because placePanels raises only what is visible.
    placePanels();
}

void TransactionMainViewController::didDisabledViewTapped()
{
    setLeftBottomMenuOpen(false);
}

void TransactionMainViewController::placePanels()
{
    // Resize events and setLeftBottomMenuHeight can arrive before loadView has made the widgets.
    if (!m_bottomView)
        return;
    const int bottomTop = m_bottomView->geometry().top();
    // The layer ends at the top of the bottom bar, so the menu button stays within reach and can
    // also close the menu.
    m_dimView->setGeometry(0, 0, view()->width(), bottomTop);
    // The panel stands on the bar and is cut to the space above it. With the bar at 620 and a
    // height of 240 it starts at 380. With the bar at 200 it is 200 high and starts at 0.
    const int height = std::min(m_leftMenuHeight, std::max(0, bottomTop));
    const int width = leftBottomMenuWidth();
    m_leftMenuPanel->setGeometry(0, bottomTop - height, width, height);
    // The order matters: the dimming layer is raised first and the panel after it, so the panel
    // ends up on top and its entries receive the taps.
    if (m_dimView->isVisible())
        m_dimView->raise();
    if (m_leftMenuPanel->isVisible())
        m_leftMenuPanel->raise();
}

void TransactionMainViewController::resizeEvent(QResizeEvent* event)
{
    XLNViewController::resizeEvent(event);
    // No layout manages the panels, so they are placed again by hand once the base class has
    // handled the new size.
    placePanels();
}
