/*
 * Shows a sheet with two point figures above a list of redeem methods, and opens the exchange
 * screen from the products row. Loading a document, finishing the view, changing the language and
 * closing the exchange screen all lead to refreshView, which rebuilds the figures, methods and
 * rows together. The document is held weakly, so the sheet does not keep it alive and must lock it
 * at each use. The rows are centred vertically through layout margins, worked out again when the
 * list's frame changes.
 */
#include "retail/sale/ui/customer/LoyaltyRedeemViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "transaction/TransactionsObject.h"
#include "ui/XLNTouch.h"
#include "ui/transaction/TransactionExchangeViewController.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

LoyaltyRedeemViewController::LoyaltyRedeemViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Clearing the remembered frame makes the next real frame count as a change, so the rows get
// centred.
void LoyaltyRedeemViewController::postInit()
{
    XLNViewController::postInit();
    m_lastTableViewRect = QRect();
}

// May be called before the view exists: the refresh then returns at once, and viewDidLoad does it
// later with the document kept here.
void LoyaltyRedeemViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    m_tran = tran;
    refreshView();
}

void LoyaltyRedeemViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto* top = new QWidget(view());
    top->setObjectName(QStringLiteral("loyaltyTopView"));
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    m_loyalTitle = new XLNLabel(top);
    m_loyalData = new XLNLabel(top);
    m_loyalData->setObjectName(QStringLiteral("loyalDataLabel"));
    m_redeemTitle = new XLNLabel(top);
    m_redeemData = new XLNLabel(top);
    m_redeemData->setObjectName(QStringLiteral("redeemDataLabel"));
    for (XLNLabel* data : {m_loyalData, m_redeemData}) {
        data->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        data->applyThemeFontName(QStringLiteral("fontAmount"));
    }
    grid->addWidget(m_loyalTitle, 0, 0);
    grid->addWidget(m_loyalData, 0, 1);
    grid->addWidget(m_redeemTitle, 1, 0);
    grid->addWidget(m_redeemData, 1, 1);
    layout->addWidget(top);

    m_table = new QScrollArea(view());
    m_table->setObjectName(QStringLiteral("loyaltyRedeemTableView"));
    // The rows' host is stretched to the viewport, which gives the margins and the closing stretch
    // room to work in.
    m_table->setWidgetResizable(true);
    m_table->setFrameShape(QFrame::NoFrame);
    XLNTouch::enableTouchScrolling(m_table);
    m_rowsHost = new QWidget(m_table);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_table->setWidget(m_rowsHost);
    // The filter turns resizes of the list into a new centring; it must be on the scroll area
    // itself, as eventFilter compares with that.
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);
}

void LoyaltyRedeemViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelLoyaltyRedeemTitle"));
    addNavigationItemType(XLNNavigationItem::Close);
    refreshView();
}

void LoyaltyRedeemViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    refreshView();
}

void LoyaltyRedeemViewController::refreshView()
{
    // The labels and the rows' layout are made in loadView and are null before it.
    if (!isViewLoaded())
        return;
    const auto number = GlobalFormatters::numFormatter();
    // No source of loyalty figures: held and exchanged points read 0.
    const double loyal = 0;
    const std::optional<double> exchanged;
    m_loyalTitle->setText(QStringLiteral("%1:").arg(Language::translate(QStringLiteral("labelLoyal"))));
    m_loyalData->setText(number.stringFromNumber(loyal));
    m_redeemTitle->setText(QStringLiteral("%1:").arg(Language::translate(QStringLiteral("labelExchange"))));
    m_redeemData->setText(number.stringFromNumber(exchanged.value_or(0)));

    const auto tran = m_tran.lock();
    m_methods.clear();
    // The order here is the order of the rows, and a row's position is later used as index into
    // m_methods.
    for (unsigned method : {0u, 1u, 2u}) {
        LoyaltyRedeemObject object;
        object.setRedeemMethod(method);
        if (method == LoyaltyRedeemObject::Products) {
            object.setEditRedeemPoints(exchanged);
            // The value is the number of exchange models the document currently has, which is why
            // closing the exchange screen calls for a refresh.
            object.setEditRedeemValue(double(TransactionExchangeViewController::gtModelsArrayForTransaction(tran.get()).size()));
        }
        m_methods.append(object);
    }
    // An item taken from the layout belongs to the caller, so it is deleted here; its widget is a
    // separate object. The widget goes by deleteLater so that a row still handling an event is not
    // destroyed under it. The stretch at the end is an item without a widget.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_rowWidgets.clear();
    for (int i = 0; i < m_methods.size(); ++i) {
        QWidget* row = makeRow(m_methods.at(i), i);
        m_rows->addWidget(row);
        m_rowWidgets.append(row);
    }
    // Takes up the spare height, so the rows keep together.
    m_rows->addStretch(1);
    // False asks for new margins even though the frame may be the same, since the rows have just
    // been rebuilt.
    refreshTableViewInsetsWithCheck(false);
}

// Answers a cell that wraps the button. The cell is 100 high: a button of 92 with margins of 4
// above and below, so the cells add up to the content height used for centring.
QWidget* LoyaltyRedeemViewController::makeRow(const LoyaltyRedeemObject& object, int index)
{
    auto* row = new XLNButton(m_rowsHost);
    row->setObjectName(QStringLiteral("loyaltyRedeemRow_%1").arg(object.redeemMethod()));
    row->applyButtonStyle(XLNButton::Secondary);
    row->setFixedHeight(RowHeight - 8);
    auto* inner = new QVBoxLayout(row);
    inner->setContentsMargins(16, 6, 16, 6);
    auto* title = new XLNLabel(object.titleTranslationKey(), row);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->applyThemeFontName(QStringLiteral("fontSubtitle"));
    // Clicks on the text pass through to the button beneath; otherwise the labels could swallow
    // them.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(title);
    auto* line = new XLNLabel(row);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (object.showsEditView()) {
        line->setObjectName(QStringLiteral("editTitleLabel"));
        line->setText(object.editTitleText() + QStringLiteral("  ·  ")
                      + GlobalFormatters::numFormatter().stringFromNumber(object.editRedeemPoints()));
    } else {
        line->setObjectName(QStringLiteral("addTitleLabel"));
        line->applyTranslationKey(object.addTranslationKey());
    }
    inner->addWidget(line);
    // The index is fixed when the row is made. It stays right because rows and methods are rebuilt
    // together.
    connect(row, &QPushButton::clicked, this, [this, index] { tableViewDidSelectRowAtIndexPath(index); });
    auto* cell = new QWidget(m_rowsHost);
    auto* cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(0, 4, 0, 4);
    cellLayout->addWidget(row);
    cell->setFixedHeight(RowHeight);
    return cell;
}

XLNViewController* LoyaltyRedeemViewController::tableViewDidSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= m_methods.size())
        return nullptr;
    auto* exchange = newFromXib<TransactionExchangeViewController>();
    exchange->loadWithTransactionObject(m_tran.lock());
    if (m_methods.at(row).redeemMethod() != LoyaltyRedeemObject::Products) {
        // This screen was not presented, so no container takes it over and it is released here.
        exchange->deleteLater();
        return nullptr;
    }
    // The sheet registers as delegate to hear of the dismissal. Without a container there is
    // nothing to register with, yet the screen is still answered.
    if (auto* container = TopContainerViewController::presentVCWithSizeFromVC(exchange, TopContainerViewController::Small, this))
        container->addDelegate(this);
    return exchange;
}

void LoyaltyRedeemViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(container) Q_UNUSED(returnedObject)
    if (qobject_cast<TransactionExchangeViewController*>(vc))
        refreshView();
}

// Half the spare height, rounded down: a frame of 405 with content of 300 gives 52.
int LoyaltyRedeemViewController::centredInset(int frameHeight, int contentHeight)
{
    if (contentHeight <= 0 || frameHeight - contentHeight <= 0)
        return 0;
    return int(std::floor((frameHeight - contentHeight) / 2.0));
}

// With check true the margins are redone when the frame differs from the last one; with check
// false a frame that has a size is enough. Three rows in a frame 500 high give 300 of content and
// insets of 100.
void LoyaltyRedeemViewController::refreshTableViewInsetsWithCheck(bool check)
{
    if (!m_table)
        return;
    const QRect frame = m_table->geometry();
    const bool recompute = (!check && frame.width() > 0 && frame.height() > 0) || frame != m_lastTableViewRect;
    if (!recompute)
        return;
    const int inset = centredInset(frame.height(), int(m_methods.size()) * RowHeight);
    // Remembered so that repeated show and resize events with the same frame do no work.
    m_lastTableViewRect = frame;
    m_inset = QMargins(0, inset, 0, inset);
    m_rows->setContentsMargins(m_inset);
}

bool LoyaltyRedeemViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The rows are centred again whenever the list's frame changes.
    if (watched == m_table && event->type() == QEvent::Resize)
        refreshTableViewInsetsWithCheck(true);
    return XLNViewController::eventFilter(watched, event);
}

void LoyaltyRedeemViewController::showEvent(QShowEvent* event)
{
    XLNViewController::showEvent(event);
    // Covers a frame that was settled before the sheet became visible; an unchanged one is
    // skipped.
    refreshTableViewInsetsWithCheck(true);
}
