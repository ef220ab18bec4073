/*
 * Shows one customer as a read-only form built from a table of columns and captions. loadView
 * creates a value label per table row and files it in m_values under the column name; refreshView
 * later walks that map and fills the labels from the record. It runs when the view has loaded,
 * when another customer is set and when the language changes. The right navigation button opens
 * the edit form, whose save callback comes back through setCustomer.
 */
#include "ui/customer/CustomerContainerViewController.h"

#include "records/Country.h"
#include "records/Customer.h"
#include "ui/TopContainerViewController.h"
#include "ui/customer/CustomerEditViewController.h"

#include <QPointer>

#include <QFormLayout>
#include <QVBoxLayout>

namespace {

struct ProfileRow {
    const char* column;
    const char* captionKey;
};

// The order here is the order of the rows on screen. The street number has no row of its own,
// since refreshView appends it to the address.
const ProfileRow kProfileRows[] = {
    {"code", "labelCustomerProfileCode"},   {"afm", "labelCustomerProfileAfm"},
    {"doy", "labelCustomerProfileDoy"},     {"address", "labelCustomerProfileAddress"},
    {"city", "labelCustomerProfileCity"},   {"country", "labelCustomerNationality"},
    {"mobile", "labelCustomerMobile"},      {"phone1", "labelCustomerProfilePhone"},
    {"email", "labelCustomerProfileEmail"}, {"occupation", "labelCustomerProfileOccupation"},
};

} // namespace

CustomerContainerViewController::CustomerContainerViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void CustomerContainerViewController::setCustomer(const std::shared_ptr<Customer>& customer)
{
    m_customer = customer;
    // Before the view is loaded the labels do not exist yet; viewDidLoad fills them from the
    // stored customer.
    if (isViewLoaded())
        refreshView();
}

void CustomerContainerViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 16);
    auto* host = new QWidget(view());
    m_form = new QFormLayout(host);
    m_form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_form->setVerticalSpacing(10);
    m_form->setHorizontalSpacing(24);
    for (const ProfileRow& row : kProfileRows) {
        auto* caption = new XLNLabel(QString::fromLatin1(row.captionKey), host);
        caption->setWordWrap(true);
        auto* value = new XLNLabel(host);
        value->setObjectName(QStringLiteral("customerProfile_") + QString::fromLatin1(row.column));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_form->addRow(caption, value);
        m_values.insert(QString::fromLatin1(row.column), value);
    }
    layout->addWidget(host);
    layout->addStretch(1);
}

void CustomerContainerViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonCustomerEdit"));
    refreshView();
}

CustomerEditViewController* CustomerContainerViewController::showEditCustomer()
{
    if (!m_customer)
        return nullptr;
    auto* editor = newFromXib<CustomerEditViewController>();
    // The customer is handed over before the form is presented, because the form takes its title
    // and rows from it while loading.
    editor->setCustomerToEdit(m_customer);
    const QPointer<CustomerContainerViewController> self(this);
    editor->setDidSaveCustomer([self](const std::shared_ptr<Customer>& customer) {
        // The editor saves into the very record it was given, so this usually sets the same
        // pointer again and serves to redraw the labels.
        if (self)
            self->setCustomer(customer);
    });
    TopContainerViewController::presentVCWithSizeFromVC(editor, TopContainerViewController::Medium, this);
    return editor;
}

void CustomerContainerViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    showEditCustomer();
}

void CustomerContainerViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    refreshView();
}

QString CustomerContainerViewController::displayedValueForColumn(const QString& column) const
{
    const XLNLabel* label = m_values.value(column);
    // An unknown column gives an empty string, while a known column without a value gives the dash
    // that refreshView put there.
    return label ? label->text() : QString();
}

void CustomerContainerViewController::refreshView()
{
    if (!m_customer)
        return;
    xlnNavigationItem()->applyNavigationTitleText(m_customer->getCustomerDescr());
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        // The raw column value is the starting point, and two columns are then reworked: a country
        // code becomes its description, and address "Main" with number "12" becomes "Main 12". An
        // empty country skips the lookup, so that it ends up as the dash.
        QString text = m_customer->columnValue(it.key()).toString();
        if (it.key() == QStringLiteral("country") && !text.isEmpty())
            text = Country::getDescrForCountryCode(text);
        if (it.key() == QStringLiteral("address") && !m_customer->address_nr().isEmpty())
            text += QLatin1Char(' ') + m_customer->address_nr();
        it.value()->setText(text.isEmpty() ? QStringLiteral("—") : text);
    }
}
