#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QVariant>

#include <memory>

class TransactionVariablesViewController;
class TransactionsObject;
class VariableTran;

// A variable line in the list: the variable's code and description, the salesman, the value (typed on a
// number pad that writes straight into the document) and, while the document is open, Delete.
class TransactionVariablesTableViewCell : public XLNTableViewCell, public NumPadViewControllerDelegate {
    Q_OBJECT
public:
    explicit TransactionVariablesTableViewCell(QWidget* parent = nullptr);

    void setViewController(TransactionVariablesViewController* vc) { m_viewController = vc; }
    void setTranObject(const std::shared_ptr<TransactionsObject>& tran) { m_tran = tran; }
    void setModelObject(const std::shared_ptr<VariableTran>& line) { m_line = line; }
    std::shared_ptr<VariableTran> modelObject() const { return m_line; }
    void updateUI() override;

    // Opens the value's number pad (the value field never opens a keyboard).
    void presentNumPad();
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;

    XLNLabel* variableCodeDataLabel() const { return m_codeLabel; }
    XLNLabel* variableDescrDataLabel() const { return m_descrLabel; }
    XLNLabel* variableSalesmanDataLabel() const { return m_salesmanLabel; }
    XLNImageView* salesmanImageView() const { return m_salesmanImageView; }
    XLNTextField* variableTranLinevalueTextfield() const { return m_valueField; }
    XLNButton* deleteButton() const { return m_deleteButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TransactionVariablesViewController* m_viewController = nullptr;
    std::weak_ptr<TransactionsObject> m_tran;
    std::shared_ptr<VariableTran> m_line;
    XLNLabel* m_codeLabel;
    XLNLabel* m_descrLabel;
    XLNImageView* m_salesmanImageView;
    XLNLabel* m_salesmanLabel;
    XLNTextField* m_valueField;
    XLNButton* m_deleteButton;
};
