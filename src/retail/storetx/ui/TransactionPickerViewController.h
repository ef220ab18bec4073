#pragma once

#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QMap>
#include <QStringList>

// Who hears of the picker's choice: asked first whether the picker may close, then told the entry (its
// object is the Document or PaywayDoctype chosen).
class TransactionPickerViewControllerDelegate : public ModelDataPickerViewControllerDelegate {
public:
    virtual bool modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(
        ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
    {
        Q_UNUSED(picker); Q_UNUSED(items);
        return true;
    }
};

// What can be started in the store, in up to three titled sections: warehouse documents, register
// documents and cash movements (payment document types), searched by code and description. Without an
// active register opening only warehouse documents that take no payment are offered.
class TransactionPickerViewController : public ModelDataPickerTableViewController {
    Q_OBJECT
public:
    static constexpr int SectionHeaderHeight = 44;
    // The section title keys, in the order they are shown.
    static QStringList sectionKeys();

    explicit TransactionPickerViewController(QWidget* parent = nullptr);

    void setModelDataPickerDelegate(TransactionPickerViewControllerDelegate* delegate) { m_pickerDelegate = delegate; }

    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;

    // Builds the shown sections from the full lists (and the search text).
    void populateModelResultsArrayToReloadView();
    void refreshFilteredArrayAfterResultsArrayChanged();
    bool modelArrayHasMoreThanOneResult() const;
    // The section's shown entries.
    ModelDataPickerObjectList getModelsArrayAtIndex(int section) const;
    // The title keys of the sections shown, in order.
    QStringList shownSectionKeys() const { return m_transactionsKeys; }
    QMap<QString, ModelDataPickerObjectList> originalDictionary() const { return m_originalDictionary; }

    // A tap on a row of a section.
    void didSelectRowAtIndexPath(const XLNIndexPath& indexPath);

    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;
    int tableViewHeightForHeaderInSection(XLNTableView* tableView, int section);
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    DelegatePointer<TransactionPickerViewControllerDelegate> m_pickerDelegate;
    QMap<QString, ModelDataPickerObjectList> m_originalDictionary;
    QStringList m_transactionsKeys;
    QMap<QString, ModelDataPickerObjectList> m_transactionsDictionary;
};
