#pragma once

#include "records/CustomerSearchCatalogue.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/customer/EditDelegateMethodsListProtocol.h"

#include <QPointer>

#include <memory>

class Customer;
class CustomerEditViewController;
class Dt;
class ChoiceButton;
class QScrollArea;
class QVBoxLayout;

// The customer list, in one of two modes.
// - Search: a field that searches the registered customers as the cashier types (name, code, mobile or
//   VAT number; first 50), starting from the customers added here and those chosen before; a tap on a
//   customer chooses it and closes the list.
// - Anonymous details (`editModel`): a form over a copy of a document header for the default customer's
//   details: tourist, nationality, dial code, mobile, club and card number. Done asks the list delegate
//   whether it may close; the header itself is changed by the delegate, from `model()`, when it closes.
// The ✕ closes without choosing or changing anything.
class CustomerListViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit CustomerListViewController(QWidget* parent = nullptr);

    // Held, not owned; a delegate that is a QObject is forgotten when it is destroyed.
    void setListDelegate(EditDelegateMethodsListProtocol* delegate);
    void setLoadAsContainerView(bool container) { m_loadAsContainerView = container; }
    void setOpenForSelectAndAddCustomer(bool open) { m_openForSelectAndAdd = open; }
    void setIsCustomerSearchEnabled(bool enabled) { m_searchEnabled = enabled; }
    bool isCustomerSearchEnabled() const { return m_searchEnabled; }
    // The customers shown before anything is typed.
    void setCustomerList(const QList<std::shared_ptr<Customer>>& customers);
    // Anonymous-details mode over a copy of the header.
    void editModel(const std::shared_ptr<Dt>& dt);

    // ---- What the list holds when it closes
    std::shared_ptr<Customer> selectedCustomer() const { return m_selected; }
    // The edited copy of the header (anonymous-details mode), else nullptr.
    std::shared_ptr<Dt> model() const { return m_model; }
    // The edited copy when it differs from the header it was made from.
    RecordList getOriginalModifiedModelsArray() const;

    // ---- Search
    void searchText(const QString& text);
    // The hits as a list that reuses its rows.
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QList<CustomerSearchCatalogue::Hit> visibleHits() const { return m_hits; }
    // Chooses a customer of the list by code and closes when the delegate agrees.
    bool didSelectCustomerCode(const QString& code);

    // ---- Anonymous-details form: the row of a column, its check, the required fields
    QWidget* getItemForColumnForModel(const QString& column, const std::shared_ptr<Dt>& model) const;
    bool checkValueValidation(const QString& column) const;
    // The nationality of a tourist.
    bool checkRequiredFieldsForModel(const std::shared_ptr<Dt>& model) const;
    // Puts a value into a form row as if it was entered ("is_tourist", "country", "mobile_dial_code",
    // "mobile", "club", "cardnumber").
    void applyValueForColumn(const QString& column, const QVariant& value);

    // Search mode opened for adding: the form of a new customer, who is chosen once saved.
    CustomerEditViewController* showAddCustomer();

    // Done: asks the delegate, then closes. Answers whether the list closed.
    bool tryDismiss();
    void didDoneButtonTapped(QObject* sender) override;

    void loadView() override;
    void viewDidLoad() override;
    void applyLanguage() override;

private:
    void buildSearch();
    void buildAnonymousForm();
    // Each of the form's boxes and fields writes its column as it changes, but not while the model fills it.
    void wireAnonymousForm();
    void showHits(const QList<CustomerSearchCatalogue::Hit>& hits);
    // The customers are still being read: a progress indicator until they are in, then the search again.
    void waitForCatalogue();
    void refreshFormFromModel();
    void showTouristState();

    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    EditDelegateMethodsListProtocol* m_listDelegate = nullptr;
    bool m_loadAsContainerView = true;
    bool m_openForSelectAndAdd = false;
    bool m_searchEnabled = true;
    QList<std::shared_ptr<Customer>> m_initial;
    std::shared_ptr<Customer> m_selected;
    std::shared_ptr<Dt> m_model;
    std::shared_ptr<Dt> m_original;
    bool m_waitingForCatalogue = false;
    QList<CustomerSearchCatalogue::Hit> m_hits;

    XLNTextField* m_searchField = nullptr;
    XLNLabel* m_emptyLabel = nullptr;
    XLNTableView* m_hitsTable = nullptr;

    XLNButton* m_touristBox = nullptr;
    ChoiceButton* m_countryBox = nullptr;
    XLNTextField* m_dialCodeField = nullptr;
    XLNTextField* m_mobileField = nullptr;
    ChoiceButton* m_clubBox = nullptr;
    XLNTextField* m_cardField = nullptr;
    bool m_filling = false;
};
