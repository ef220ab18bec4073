/*
 * Edits a customer on a working record and writes it back in one step. setNewCustomer or
 * setCustomerToEdit prepares m_customer and has to run before the view loads, as the title and the
 * rows depend on it. saveCustomer then checks the values, has the base class write the model,
 * copies the result into the record the other screens share, caches it, and tells first the
 * callback and then the notification's listeners. m_cached holds that shared record while an
 * existing customer is edited and is null for a new one.
 */
#include "ui/customer/CustomerEditViewController.h"

#include "core/Globals.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "records/Customer.h"
#include "records/CustomerModelMethods.h"
#include "ui/AlertControllerMethods.h"

#include <QRegularExpression>

namespace {

struct CustomerEditRow {
    const char* column;
    const char* captionKey;
    bool numeric;
};

const CustomerEditRow kCustomerEditRows[] = {
    {"lname", "labelCustomerEditLastName", false},    {"fname", "labelCustomerEditFirstName", false},
    {"afm", "labelCustomerProfileAfm", false},         {"doy", "labelCustomerProfileDoy", false},
    {"occupation", "labelCustomerProfileOccupation", false},
    {"address", "labelCustomerProfileAddress", false}, {"address_nr", "labelCustomerEditAddressNr", false},
    {"city", "labelCustomerProfileCity", false},       {"zip", "labelCustomerEditZip", false},
    {"phone1", "labelCustomerProfilePhone", false},    {"mobile", "labelCustomerMobile", false},
    {"email", "labelCustomerProfileEmail", false},
};

} // namespace

CustomerEditViewController::CustomerEditViewController(QWidget* parent)
    : EditCustomListViewController(parent)
{
}

QString CustomerEditViewController::proposedCustomerCode()
{
    // For device "POS1" the prefix is "POS1-", 5 characters long, so the query reads the number
    // from character 6 on. A highest number of 41 gives "POS1-0042".
    QString device = Globals::sharedSingletonInstance().pda().trimmed();
    if (device.isEmpty())
        device = QStringLiteral("NEW");
    const QString prefix = device + QLatin1Char('-');
    // The highest number this device has given; codes synchronised from elsewhere never carry its prefix.
    const auto rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT MAX(CAST(substr(code, ?) AS INTEGER)) AS highest FROM customer WHERE substr(code, 1, ?) = ?"),
        {prefix.size() + 1, prefix.size(), prefix});
    // MAX over no matching codes is null, which counts as 0 and makes the first code end in 0001.
    // Four digits are a minimum width: after 9999 comes 10000.
    const QVariant highest = rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("highest"));
    const qint64 next = (highest.isNull() ? 0 : highest.toLongLong()) + 1;
    return prefix + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

void CustomerEditViewController::setNewCustomer()
{
    m_isNew = true;
    m_cached.reset();
    m_customer = Customer::initWithDefaultValues();
    m_customer->setCode(proposedCustomerCode());
    m_customer->setCountry(QStringLiteral("GR"));
    m_customer->setActive(1);
}

void CustomerEditViewController::setCustomerToEdit(const std::shared_ptr<Customer>& customer)
{
    m_isNew = false;
    m_cached = customer;
    m_customer = nullptr;
    // With no customer m_customer stays null; the form then gets no rows and saveCustomer refuses.
    if (!customer)
        return;
    // The row is read afresh by its code, so typing changes a separate record and not the
    // caller's. If no such row is found, a copy of the caller's record is edited instead.
    m_customer = Customer::loadWithKey({customer->code()});
    if (!m_customer) {
        m_customer = std::make_shared<Customer>();
        m_customer->copyAllFromModel(*customer);
    }
    m_customer->setMainClub(customer->mainClub());
    m_customer->prepareUpdate();
}

void CustomerEditViewController::viewDidLoad()
{
    EditCustomListViewController::viewDidLoad();
    xlnNavigationItem()->applyNavigationTitle(m_isNew ? QStringLiteral("labelCustomerAddTitle")
                                                      : QStringLiteral("labelCustomerEditTitle"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonDone"));
}

void CustomerEditViewController::buildEditViewController()
{
    EditCustomListViewController::buildEditViewController();
    if (!m_customer)
        return;
    // Registers the record with the base class, whose updateEditModels writes it when saveCustomer
    // asks.
    addUpdateModel(m_customer);
    auto code = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("code"), m_customer);
    code->setTitleTranslationKey(QStringLiteral("labelCustomerProfileCode"));
    // The code is the key that setCustomerToEdit loads the row by, so it is shown but cannot be
    // typed over.
    code->setIsDisplayOnly(true);
    addCellItem(code);
    for (const CustomerEditRow& row : kCustomerEditRows) {
        auto item = EditTableViewItem::initWithColumnNameForModel(QString::fromLatin1(row.column), m_customer);
        item->setTitleTranslationKey(QString::fromLatin1(row.captionKey));
        item->setIsRequired(QLatin1String(row.column) == QLatin1String("lname"));
        addCellItem(item);
    }
}

// Returns the first rule broken, or an empty Error when all hold. It reads m_customer without
// testing it, so the caller has to make sure there is one. Mobile and VAT number may be left
// blank.
Error CustomerEditViewController::checkCustomer() const
{
    if (m_customer->lname().trimmed().isEmpty())
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageCustomerNameRequired"));
    const QString mobile = m_customer->mobile().trimmed();
    if (!mobile.isEmpty() && !CustomerModelMethods::isValidMobile(mobile))
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageCustomerMobileInvalid"));
    // A VAT number is printed on invoices and sent to the tax authority: digits only.
    static const QRegularExpression vatNumber(QStringLiteral("^[0-9]{9}$"));
    const QString afm = m_customer->afm().trimmed();
    if (!afm.isEmpty() && !vatNumber.match(afm).hasMatch())
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageCustomerAfmInvalid"));
    // Asked for a new customer only: an existing one would find its own row. The proposed code may
    // have been used since the form was opened.
    if (m_isNew) {
        const auto taken = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT 1 FROM customer WHERE code = ?"), {m_customer->code()});
        if (!taken.isEmpty())
            return Error::errorWithTranslationKey(QStringLiteral("alertMessageCustomerCodeTaken"))
                .withArguments({m_customer->code()});
    }
    return {};
}

bool CustomerEditViewController::saveCustomer(Error* error)
{
    if (!m_customer)
        return false;
    // A value still being typed counts.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    Error failure = checkCustomer();
    // The write is tried only after the checks pass. If it fails and gives a reason, that reason
    // is kept; if it fails without one, the last test puts in the general error so that the alert
    // still has something to show.
    if (!failure && !updateEditModels(&failure) && !failure)
        failure = Error::errorWithTranslationKey(QStringLiteral("alertTitleError"));
    if (failure) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(failure, QStringLiteral("alertTitleError"),
                                                                            this);
        setError(error, failure);
        return false;
    }
    // The record the screens hold (a sale's header, the profile) takes the saved values, so that they
    // all show the edit; a new customer is a record of its own.
    std::shared_ptr<Customer> saved = m_cached ? m_cached : std::make_shared<Customer>();
    saved->copyAllFromModel(*m_customer);
    saved->setMainClub(m_customer->mainClub());
    // Caching comes before the callback, because the customer list answers the callback by looking
    // the code up in the cache.
    Customer::cacheSalesCustomerModel(saved);
    if (m_isNew)
        CustomerModelMethods::rememberSelectedCustomerCode(saved->code());
    if (m_didSave)
        m_didSave(saved);
    // The variant holds a pointer to the base record type, so a listener has to read that type and
    // cast it down to Customer.
    postNotificationNamed(m_isNew ? CUSTOMER_SELECTION_NOTIF : CUSTOMER_EDIT_NOTIF,
                          QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(saved)));
    return true;
}

void CustomerEditViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (saveCustomer())
        closeVC();
}
