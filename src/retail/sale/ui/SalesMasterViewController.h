#pragma once

#include "ui/AlertControllerMethods.h"
#include "ui/transaction/TransactionMainInfoViewController.h"

class SalesTransactionObject;

// The header editor of a retail document: date, series and number, the documents it follows or is made
// from, free lists and the campaign. Dates, series, documents, free-list values and campaigns are chosen
// from lists. A paid document may be dated only within the active register opening, up to the day it was
// made; handwritten series are checked for numbers already used.
class SalesMasterViewController : public TransactionMainInfoViewController, public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    explicit SalesMasterViewController(QWidget* parent = nullptr);

    std::shared_ptr<Dt> getEditDt() const;
    std::shared_ptr<SalesTransactionObject> getSalesTranObject() const;

    void viewDidLoad() override;

protected:
    QStringList headerColumns() const override;

private:
    // Gives a list row its choices; answers false when the row has nothing to offer.
    bool attachPickerToItem(const std::shared_ptr<EditTableViewItem>& item, const QString& name,
                            const std::shared_ptr<Dt>& header);

public:
    void didApplyTranObjectAsNew(bool asNew) override;
    bool shouldAddItemWithItemColumnNameFromScenario(const std::shared_ptr<EditTableViewItem>& item,
                                                     const QString& column, bool fromScenario) override;
    void didAddCellItem(const std::shared_ptr<EditTableViewItem>& item) override;
    bool isInsDateValidForValueForItem(const QDateTime& value, const std::shared_ptr<EditTableViewItem>& item) override;
    bool shouldContinueRefreshModels() override;
    void didRefreshModelsAndDismiss() override;
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
};
