#pragma once

#include "ui/controls/EditCustomListViewController.h"

#include <functional>
#include <memory>

class Customer;

// Adding a registered customer at the counter, or correcting one: the customer's name, tax details,
// address and contacts on one form. Done checks and writes the record in one save; a refused or failed
// save keeps the form as typed and says why. A new customer gets a code of this device
// ("<device>-0001", the next free one), is written without a synchronisation stamp, so that the back
// office takes it up and searches show it first, and is announced as chosen (CUSTOMER_SELECTION_NOTIF);
// an edited one is announced with CUSTOMER_EDIT_NOTIF. Either way the saved record replaces the cached one.
class CustomerEditViewController : public EditCustomListViewController {
    Q_OBJECT
public:
    explicit CustomerEditViewController(QWidget* parent = nullptr);

    // A new customer with a proposed code, or a copy of an existing one to edit (the cached record stays
    // as it was until the save succeeds).
    void setNewCustomer();
    void setCustomerToEdit(const std::shared_ptr<Customer>& customer);
    std::shared_ptr<Customer> customer() const { return m_customer; }
    bool isNewCustomer() const { return m_isNew; }

    // Told the saved record after a successful save, just before the form closes.
    void setDidSaveCustomer(std::function<void(const std::shared_ptr<Customer>&)> done) { m_didSave = std::move(done); }

    // The next free code of this device ("<device>-NNNN"; "NEW-NNNN" without a device code).
    static QString proposedCustomerCode();

    // Checks and saves; on failure shows "alertTitleError" with the reason and keeps the form.
    bool saveCustomer(Error* error = nullptr);

    void viewDidLoad() override;
    void buildEditViewController() override;
    void didDoneButtonTapped(QObject* sender) override;

private:
    Error checkCustomer() const;

    std::shared_ptr<Customer> m_customer;
    std::shared_ptr<Customer> m_cached;
    bool m_isNew = false;
    std::function<void(const std::shared_ptr<Customer>&)> m_didSave;
};
