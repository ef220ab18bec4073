#pragma once

#include "retail/print/PrintJobPresenter.h"
#include "PrintWalkSale.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>

class PrintTranFormMethods;
class PrintTranFormObject;
class QGridLayout;
class QHBoxLayout;
class SalesTransactionObject;

// The developer walk through a finished document's print jobs, the way the sale completion drives them:
// pick a store, a register and a sale code, make the demo sale, then per job (receipt, change cards,
// vouchers) authenticate, print, preview or choose the items, each through the job's own operation.
class PrintWalkViewController : public XLNViewController,
                                public PrintJobPresenter,
                                public PrintTranFormObjectDelegate,
                                public ModelDataPickerViewControllerDelegate {
public:
    explicit PrintWalkViewController(const PrintWalkRecipe& recipe, QWidget* parent = nullptr);
    ~PrintWalkViewController() override;

    void loadView() override;
    void applyLanguage() override;

    // The choice; the buttons call these.
    void selectStore(const QString& store);
    void selectRegister(const QString& cashRegister);
    void selectDocumentCode(const QString& doccode);
    QString selectedStore() const { return m_store; }
    QString selectedRegister() const { return m_register; }
    QString selectedDocumentCode() const { return m_doccode; }
    // Makes the sale and shows its jobs; an alert says why when it could not be made.
    bool makeSale();

    // Per job row (0 receipt, 1 change cards, 2 vouchers).
    enum Action { Authenticate, Print, Preview, Choose };
    void tapJobAction(int row, Action action);
    XLNButton* jobButton(int row, Action action) const;
    XLNLabel* jobStateLabel(int row) const;
    XLNButton* makeSaleButton() const { return m_makeSaleButton; }
    std::shared_ptr<SalesTransactionObject> sale() const { return m_sale; }
    PrintTranFormObject* job(int row) const;

    // The jobs' ends.
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override;
    // What the jobs show through the walk.
    void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) override;
    void showPrintAlert(const QString& titleKey, const QString& message) override;
    XLNViewController* alertViewController() const override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

private:
    struct JobRow {
        XLNLabel* name = nullptr;
        XLNLabel* state = nullptr;
        XLNButton* buttons[4] = {};
    };
    void fillChoiceRow(QHBoxLayout* row, QList<XLNButton*>& buttons, const QList<PrintWalkSale::Choice>& choices,
                       const QString& selected, void (PrintWalkViewController::*select)(const QString&));
    void refreshChoices();
    void refreshSaleLabel();
    void refreshJobRows();
    void presentOverWalk(XLNViewController* vc, int sizeCode);

    PrintWalkRecipe m_recipe;
    QString m_store;
    QString m_register;
    QString m_doccode;
    std::shared_ptr<SalesTransactionObject> m_sale;
    std::unique_ptr<PrintTranFormMethods> m_printTranForm;
    QString m_saleError;

    QHBoxLayout* m_storeRow = nullptr;
    QHBoxLayout* m_registerRow = nullptr;
    QHBoxLayout* m_documentRow = nullptr;
    QList<XLNButton*> m_storeButtons;
    QList<XLNButton*> m_registerButtons;
    QList<XLNButton*> m_documentButtons;
    XLNButton* m_makeSaleButton = nullptr;
    XLNLabel* m_saleLabel = nullptr;
    XLNLabel* m_folderLabel = nullptr;
    QList<JobRow> m_rows;
};
