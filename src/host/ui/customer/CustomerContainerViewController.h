#pragma once

#include "ui/XLNViewController.h"

#include <memory>

class Customer;
class CustomerEditViewController;
class QFormLayout;

// A registered customer's profile: name, code, VAT number and tax office, address, phones and e-mail,
// as the database holds them (a refresh from the back office shows here once it has been written).
// Edit opens the customer's form.
class CustomerContainerViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit CustomerContainerViewController(QWidget* parent = nullptr);

    static QString storyboardName() { return QStringLiteral("CustomerStoryboard"); }
    static QString storyboardIdentifier() { return QStringLiteral("CustomerContainerViewControllerStoryboardID"); }

    void setCustomer(const std::shared_ptr<Customer>& customer);
    std::shared_ptr<Customer> customer() const { return m_customer; }
    // The value shown for a column (tests read it).
    QString displayedValueForColumn(const QString& column) const;

    // The form that corrects the customer; a save shows the saved record here.
    CustomerEditViewController* showEditCustomer();
    void didDoneButtonTapped(QObject* sender) override;

    void loadView() override;
    void viewDidLoad() override;
    void applyLanguage() override;

private:
    void refreshView();

    std::shared_ptr<Customer> m_customer;
    QFormLayout* m_form = nullptr;
    QHash<QString, XLNLabel*> m_values;
};
