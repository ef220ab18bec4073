#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QPointer>

#include <memory>

class ModelDataPickerTableViewController;
class SalesmanSelectionView;
class TransactionsObject;

class SalesmanSelectionViewDelegate {
public:
    virtual ~SalesmanSelectionViewDelegate() = default;
    // The chip was tapped, before the picker opens.
    virtual void salesmanSelectionViewDidTappedSelectSalesmanButton(SalesmanSelectionView* view, XLNButton* button)
    {
        Q_UNUSED(view) Q_UNUSED(button)
    }
    // The record's `salesman` was just written.
    virtual void salesmanSelectionViewDidSelectSalesmanForModel(SalesmanSelectionView* view,
                                                                const std::shared_ptr<PersistentRecord>& model)
    {
        Q_UNUSED(view) Q_UNUSED(model)
    }
};

// The chip of a record's salesman (photo and name): a tap picks another one among the active salesman
// attendances; picking the one the record has clears it. Bound to a document it edits the header and
// follows the salesman selected on the start-up screen until the document has a line.
class SalesmanSelectionView : public XLNView, public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit SalesmanSelectionView(QWidget* parent = nullptr);
    ~SalesmanSelectionView() override;

    void awakeFromNib() override;
    void applySkin() override;
    void applyLanguage() override;

    void setParentViewController(XLNViewController* parent) { m_parentViewController = parent; }
    void setDelegate(SalesmanSelectionViewDelegate* delegate) { m_delegate = delegate; }
    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject);
    void loadWithModelObject(const std::shared_ptr<PersistentRecord>& model);
    void setModelObject(const std::shared_ptr<PersistentRecord>& model);
    std::shared_ptr<PersistentRecord> modelObject() const { return m_model.lock(); }

    void updateUI();
    void applyGlobalSelectedSalesmanAttendance();
    void didSelectSalesCashierButtonTapped(XLNButton* button);
    ModelDataPickerTableViewController* presentModelDataPickerVCForSalesPersonSelection();
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

    XLNLabel* selectedCashierNameLabel() const { return m_nameLabel; }
    XLNImageView* selectedCashierImageView() const { return m_imageView; }
    XLNButton* selectSalesCashierButton() const { return m_button; }
    // Whether the chip shows the default picture (no salesman).
    bool showsDefaultPicture() const { return m_showsDefault; }

private:
    bool answersSalesman(const std::shared_ptr<PersistentRecord>& model) const;
    void notificationCenter(const Notification& notification);

    QPointer<XLNViewController> m_parentViewController;
    DelegatePointer<SalesmanSelectionViewDelegate> m_delegate;
    std::weak_ptr<PersistentRecord> m_model;
    std::weak_ptr<TransactionsObject> m_tranObject;
    XLNImageView* m_imageView = nullptr;
    XLNLabel* m_nameLabel = nullptr;
    XLNButton* m_button = nullptr;
    XLNImageView* m_addImageView = nullptr;
    bool m_showsDefault = true;
};
