#pragma once

#include "retail/goodsreceipt/ReceiptTranDoc.h"
#include "retail/goodsreceipt/ReceiptTranLines.h"
#include "ui/XLNTableView.h"

#include <QHash>
#include <QMap>
#include <QPointer>

class Item;
class ReceiptTranDetailMethods;

// A source document of the receipt: date, type, number, trade code and notes. Made as the column header
// with loadAsHeader.
class ReceiptTranDetailDeliveryTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit ReceiptTranDetailDeliveryTableViewCell(QWidget* parent = nullptr);
    void setModelObject(const std::shared_ptr<ReceiptTranDoc>& doc);
    std::shared_ptr<ReceiptTranDoc> modelObject() const { return m_doc; }
    void updateUI() override;
    void loadAsHeader();

private:
    std::shared_ptr<ReceiptTranDoc> m_doc;
    XLNLabel* m_insDateLabel;
    XLNLabel* m_doccodeLabel;
    XLNLabel* m_seqNumberLabel;
    XLNLabel* m_tradecodeLabel;
    XLNLabel* m_notesLabel;
    XLNLabel* m_arrowLabel;
};

// What the supplier's documents said would arrive: the receipt's source documents; a tap shows one
// document's expected items box by box. Read only.
class ReceiptTranDetailDeliveryViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit ReceiptTranDetailDeliveryViewController(QWidget* parent = nullptr);

    void loadWithTranDetailMethods(ReceiptTranDetailMethods* methods);
    QList<std::shared_ptr<ReceiptTranDoc>> receiptTranDocsArray() const { return m_docs; }
    XLNTableView* tableView() const { return m_table; }
    // Opens the items of the document of a row.
    XLNViewController* didSelectRow(int row);

    void loadView() override;
    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    QPointer<ReceiptTranDetailMethods> m_methods;
    QList<std::shared_ptr<ReceiptTranDoc>> m_docs;
    XLNTableView* m_table = nullptr;
};

// One source document's expected items, a section per box (boxes in the order of the user's language,
// lines without a box last) and the total quantity.
class ReceiptTranDetailDeliveryInfoViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit ReceiptTranDetailDeliveryInfoViewController(QWidget* parent = nullptr);

    void loadWithReceiptTranDocAndReceiptTranDetailMethods(const std::shared_ptr<ReceiptTranDoc>& doc,
                                                           ReceiptTranDetailMethods* methods);
    QMap<QString, QList<std::shared_ptr<ReceiptTranDetail>>> getReceiptTranDetailDictionaryForReceiptTranDoc(
        const std::shared_ptr<ReceiptTranDoc>& doc);
    QStringList boxNumbersArray() const { return m_boxNumbers; }
    std::optional<qint64> tranDetailSumQty() const { return m_sumQty; }
    QString footerQtyText() const;
    QString screenTitle() const { return m_title; }
    XLNTableView* tableView() const { return m_table; }

    void loadView() override;
    void viewDidLoad() override;
    int numberOfSectionsInTableView(XLNTableView* tableView) override { Q_UNUSED(tableView); return int(m_boxNumbers.size()); }
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;

private:
    QMap<QString, QList<std::shared_ptr<ReceiptTranDetail>>> m_lines;
    QStringList m_boxNumbers;
    std::optional<qint64> m_sumQty;
    QHash<QString, std::shared_ptr<Item>> m_items;
    QString m_title;
    XLNTableView* m_table = nullptr;
    XLNLabel* m_footerLabel = nullptr;
    XLNLabel* m_footerQtyLabel = nullptr;
};
