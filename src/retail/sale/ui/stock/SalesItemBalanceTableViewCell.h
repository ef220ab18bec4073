#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <QPointer>

// A row of the stock list: the store, the item's stock there, and an arrow to the store's detail. With
// every store listed, retail stores carry their icon. As a header it names the columns.
class SalesItemBalanceTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit SalesItemBalanceTableViewCell(QWidget* parent = nullptr);

    void awakeFromNib() override;
    void applySkin() override;
    void applyLanguage() override;

    // Only an entry made from a stock record is shown; anything else leaves the row as it was.
    void setModelObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    std::shared_ptr<ModelDataPickerObject> modelObject() const { return m_entry; }
    void loadAsHeader();
    void setAllButtonSelected(bool selected) { m_allButtonSelected = selected; }
    bool allButtonSelected() const { return m_allButtonSelected; }
    // Read when the row is made: the per-batch column is kept only when the flag is set by then, which
    // the list never does, so that column stays hidden.
    void setHasBatchNumber(bool hasBatchNumber) { m_hasBatchNumber = hasBatchNumber; }
    bool hasBatchNumber() const { return m_hasBatchNumber; }

    XLNLabel* descrLabel() const { return m_descrLabel; }
    XLNLabel* valueLabel() const { return m_valueLabel; }
    XLNLabel* batchValueLabel() const { return m_batchValueLabel; }
    XLNImageView* storeTypeImageView() const { return m_storeTypeImageView; }
    XLNImageView* arrowImageView() const { return m_arrowImageView; }
    XLNView* containerView() const { return m_containerView; }

private:
    std::shared_ptr<ModelDataPickerObject> m_entry;
    bool m_allButtonSelected = false;
    bool m_hasBatchNumber = false;
    bool m_isHeader = false;
    XLNView* m_containerView = nullptr;
    XLNImageView* m_storeTypeImageView = nullptr;
    XLNLabel* m_descrLabel = nullptr;
    XLNLabel* m_valueLabel = nullptr;
    QPointer<XLNLabel> m_batchValueLabel;
    XLNImageView* m_arrowImageView = nullptr;
};
