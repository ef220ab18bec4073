#pragma once

#include "retail/print/forms/PrintFormTableViewCell.h"
#include "retail/print/forms/PrintFormTableViewFooterView.h"

#include <QSize>

// The pages customers take away besides the receipt: an issued voucher ("PrintVoucher": its value, its code as
// a barcode, the document it came from, then the store's voucher message), a gift-card line ("PrintGiftcard")
// and a change card for a sold line ("PrintReturnCard": the item, its barcode, a barcode or QR image).
// A code that cannot be drawn in the room it has shows the placeholder image instead.

// The room a code image has on the page, in page units: one pixel a module at the least.
inline constexpr QSize kPrintBarcodeImageSize(260, 60);
inline constexpr QSize kPrintQRcodeImageSize(120, 120);

class PrintVoucherTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
    // The value text and the code text under the image, as last filled; whether the placeholder is shown.
    QString valueText() const { return m_valueText; }
    QString codeText() const { return m_codeText; }
    bool showsPlaceholder() const { return m_showsPlaceholder; }

private:
    QString m_valueText;
    QString m_codeText;
    bool m_showsPlaceholder = false;
};

class PrintVoucherTableViewFooterView : public PrintFormTableViewFooterView {
public:
    QString voucherMessageText() const { return m_message; }

protected:
    void shouldRefreshView() override;

private:
    PrintFormTableViewFooterView m_footerView;
    QString m_message;
};

class PrintGiftcardTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
    void loadAsHeader();
};

// Under a gift-card document's lines: what the customer paid, its total and the payments it was paid with,
// then the print form's footer block, as a receipt's money ends.
class PrintGiftcardTableViewFooterView : public PrintFormTableViewFooterView {
protected:
    void shouldRefreshView() override;

private:
    PrintFormTableViewFooterView m_footerView;
};

class PrintReturnCardTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
    bool showsPlaceholder() const { return m_showsPlaceholder; }
    bool showsQRcode() const { return m_showsQRcode; }

private:
    bool m_showsPlaceholder = false;
    bool m_showsQRcode = false;
};

// The placeholder drawn where a code or picture cannot be.
QImage printFormPlaceholderImage(const QSize& size);
