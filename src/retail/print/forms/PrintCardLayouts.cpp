/*
 * Lays out the issued voucher, the gift-card line and the change card as lists of print rows, with
 * the footers of the first two. A cell first hands the record and the document to its base class,
 * then reads its texts from them and appends rows from top to bottom. Code images come from
 * BarcodeImages, and a null image is the sign to draw the placeholder instead. The footers build a
 * local list, place the rows of an inner footer view last and then replace their own rows in one
 * step.
 */
#include "retail/print/forms/PrintCardLayouts.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "images/BarcodeImages.h"
#include "records/ChangeCardScenario.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "records/VoucherMessage.h"
#include "records/VoucherScenario.h"
#include "records/VoucherTran.h"
#include "retail/print/templates/PrintFormSetupDetail.h"
#include "retail/print/forms/PrintAnalysisCells.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QIcon>
#include <QTextDocument>

#include <algorithm>

namespace {

// The room matters for the placeholder only; a real code image brings its own size. The
// placeholder is asked for at twice the room's height in width, so a room of 260 by 60 requests
// 120 by 60.
PrintFormRow cardImageRow(const QImage& image, const QSize& room, bool placeholder)
{
    if (placeholder) {
        // Scaled to fit inside the room the code had, never beyond it.
        const QImage shown = printFormPlaceholderImage(QSize(room.height() * 2, room.height()));
        // The row takes the size of the picture actually returned, because QIcon may deliver a
        // pixmap smaller than the one requested.
        return PrintFormRow::imageRow(shown, QSizeF(shown.size()), Qt::AlignHCenter);
    }
    // Drawn at its own size: one image pixel a page unit, so every module stays whole.
    return PrintFormRow::imageRow(image, QSizeF(image.size()), Qt::AlignHCenter);
}

// A card's number stands on one line in its column: the column is at least as wide as 20 digits (the longest
// usual card number, so that the captions above stand over their values) or as the number itself.
qreal giftcardCodeLeastWidth(const QString& code)
{
    const QString font = QStringLiteral("receiptRegularTextLabel");
    // Measured once and kept for the life of the program, as neither the 20 zeros nor the font
    // name changes.
    static const qreal usual = PrintFormRow::oneLineWidth(QString(20, u'0'), font);
    // An empty code, which is what the header passes, gives the usual width. A longer number
    // widens its own line's column beyond that of the header.
    return code.isEmpty() ? usual : std::max(usual, PrintFormRow::oneLineWidth(code, font));
}

} // namespace

QImage printFormPlaceholderImage(const QSize& size)
{
    const QString path = Theme::imagePath(QStringLiteral("no_image_product"));
    QImage image = path.isEmpty() ? QImage() : QIcon(path).pixmap(size).toImage();
    // Covers both a theme without the picture and a picture that fails to load: a plain white
    // image of the requested size keeps the layout in place.
    if (image.isNull()) {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    return image;
}

void PrintVoucherTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                 SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const auto dt = tranObject ? tranObject->dt() : nullptr;
    // Stays empty without a document. A document with no sequence number still prints its date and
    // the dash, with nothing after it.
    QString info;
    if (dt)
        info = QStringLiteral("%1 - %2").arg(GlobalFormatters::displayDateFormatter().stringFromDate(dt->insdate()),
                                             dt->seq_nr() ? QString::number(*dt->seq_nr()) : QString());
    const auto voucher = std::dynamic_pointer_cast<VoucherTran>(printObject);
    // Cleared first so that a cell loaded again does not keep the previous voucher's value when
    // the new one has neither calculation type 1 nor 2.
    m_valueText.clear();
    if (voucher && voucher->type_of_calc() == 1)
        m_valueText = PrintFormFormatters::current().currency.stringFromNumber(voucher->value().value_or(0));
    else if (voucher && voucher->type_of_calc() == 2)
        m_valueText = PrintFormFormatters::current().percent.stringFromNumber(
            double(float(voucher->pcnt_value().value_or(0))) / 100.0);

    m_codeText = voucher ? voucher->code2() : QString();
    const QImage code = BarcodeImages::generateBarcodeStringWithMaxImageSize(m_codeText, kPrintBarcodeImageSize);
    m_showsPlaceholder = code.isNull();
    // With the placeholder shown, the number under it is dropped as well, so codeText() is then
    // empty even though the voucher has a code.
    if (m_showsPlaceholder)
        m_codeText.clear();

    const QString bold = QStringLiteral("voucherBoldTextLabel");
    m_rows << PrintFormRow::line(6);
    m_rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormVoucher")), 1, Qt::AlignHCenter, bold}});
    m_rows << PrintFormRow::columnsRow({{info, 1, Qt::AlignHCenter, bold}});
    m_rows << PrintFormRow::columnsRow({{m_valueText, 1, Qt::AlignHCenter, QStringLiteral("voucherBoldValueLabel")}});
    m_rows << PrintFormRow::space(4);
    m_rows << cardImageRow(code, kPrintBarcodeImageSize, m_showsPlaceholder);
    m_rows << PrintFormRow::columnsRow({{m_codeText, 1, Qt::AlignHCenter, QStringLiteral("receiptRegularTextLabel")}});
    m_rows << PrintFormRow::line(6);
}

// Puts the store's voucher message above the print form's footer block. The message is optional:
// without a scenario, a message record or a document made from its text, the footer rows stand
// alone and voucherMessageText() is empty.
void PrintVoucherTableViewFooterView::shouldRefreshView()
{
    beginRefresh();
    m_footerView.loadPrintFormWithTransactionObject(printForm(), tranObject());
    m_message.clear();
    QList<PrintFormRow> rows;
    if (const auto scenario = VoucherScenario::storeVoucherScenario()) {
        const auto messages = VoucherMessage::fetchVoucherMessageForCode(scenario->voucher_message());
        if (!messages.isEmpty()) {
            // One document serves twice: its plain text is kept for voucherMessageText() and the
            // formatted version becomes the printed row. Only the first message found is used.
            std::shared_ptr<QTextDocument> doc(
                PrintFormSetupDetail::getAttributedStringFromHTMLString(messages.first()->descr()));
            if (doc) {
                m_message = doc->toPlainText();
                rows << PrintFormRow::richText(doc, QStringLiteral("voucherMessage"));
            }
        }
    }
    rows << m_footerView.rows();
    m_rows = rows;
}

// Prints one gift-card line in four columns. A record that is not a GiftcardTran still gives a
// row, with four blank texts.
void PrintGiftcardTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                  SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const auto line = std::dynamic_pointer_cast<GiftcardTran>(printObject);
    const QString font = QStringLiteral("receiptRegularTextLabel");
    QString code, kind, service, value;
    if (line) {
        code = line->code1();
        const QString key = line->getTypeTranslationKey();
        kind = key.isEmpty() ? QString() : Language::translate(key);
        service = line->getServiceDescr();
        value = PrintFormFormatters::current().decimal.stringFromNumber(line->value().value_or(0));
    }
    // The widths 2, 1.6, 1.6 and 1.2 repeat those in loadAsHeader() and must change together with
    // them. The last entry of the code and value columns is a least width that keeps a long number
    // or amount on one line.
    m_rows << PrintFormRow::columnsRow({{code, 2, Qt::AlignLeft, font, giftcardCodeLeastWidth(code)},
                                        {kind, 1.6, Qt::AlignLeft, font},
                                        {service, 1.6, Qt::AlignLeft, font},
                                        {value, 1.2, Qt::AlignRight, font, PrintFormRow::oneLineWidth(value, font)}});
}

void PrintGiftcardTableViewCell::loadAsHeader()
{
    // The header does not go through the base class load, so rows left from an earlier use have to
    // be removed here.
    m_rows.clear();
    const QString bold = QStringLiteral("receiptBoldTextLabel");
    // The third column has no caption but must stay, as it holds the place of the service text in
    // the lines below.
    m_rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelCode")), 2, Qt::AlignLeft, bold,
                                         giftcardCodeLeastWidth(QString())},
                                        {Language::translate(QStringLiteral("labelType")), 1.6, Qt::AlignLeft, bold},
                                        {QString(), 1.6},
                                        {Language::translate(QStringLiteral("labelFormValue")), 1.2, Qt::AlignRight, bold}});
}

void PrintGiftcardTableViewFooterView::shouldRefreshView()
{
    beginRefresh();
    // The inner view gets the same form and document as this one; its rows are taken only at the
    // end, after the payments.
    m_footerView.loadPrintFormWithTransactionObject(printForm(), tranObject());
    SalesTransactionObject* tran = tranObject();
    const QString bold = QStringLiteral("receiptBoldTextLabel");
    QList<PrintFormRow> rows;
    rows << PrintFormRow::line(5, QStringLiteral("total"));
    // A missing document prints a total of zero here, and the loop below then runs over an empty
    // list.
    rows << PrintFormRow::columnsRow(
        {{Language::translate(QStringLiteral("labelFormTotal")), 2, Qt::AlignLeft, bold},
         {PrintFormFormatters::current().decimal.stringFromNumber(tran ? tran->totalPayValue() : 0.0), 1,
          Qt::AlignRight, bold}},
        0, QStringLiteral("total"));
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormPaymentMethod")), 1, Qt::AlignLeft, bold}},
                                     22, QStringLiteral("payway"));
    // The invoice flag is left at false, so the payments print in the receipt fonts like the rest
    // of this footer.
    PrintSimpleTableViewCell payment;
    for (const auto& ct : tran ? tran->ctModelsArray() : QList<std::shared_ptr<Ct>>()) {
        rows << payment.rowForObject(ct);
        // The cell knows nothing of blocks, so the row is tagged after it is appended, joining the
        // payments to their caption under "payway".
        rows.last().block = QStringLiteral("payway");
    }
    rows << m_footerView.rows();
    m_rows = rows;
}

// Prints the change card of one sold line. The scenario decides which image is drawn, while the
// item code, barcode text and description print in any case, blank when the record is not a Pt.
void PrintReturnCardTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                    SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const auto pt = std::dynamic_pointer_cast<Pt>(printObject);
    const QString regular = QStringLiteral("receiptRegularTextLabel");
    const QString bold = QStringLiteral("voucherBoldTextLabel");
    QString code, barcode, descr;
    if (pt) {
        code = pt->item();
        barcode = pt->getItemBarcode();
        const auto dt = tranObject ? tranObject->dt() : nullptr;
        // The description depends on the document's type code; without a document an empty code is
        // passed.
        if (const auto item = pt->itemModel())
            descr = item->descrForDocument(dt ? dt->doccode() : QString());
    }
    QImage image;
    m_showsQRcode = false;
    const auto scenario = ChangeCardScenario::cachedChangeCardScenario();
    // Kind 1 draws a barcode and kind 2 a QR code. Another kind, a missing scenario or an item
    // without the needed code leaves the image null, which leads to the placeholder.
    const qint64 kind = scenario ? scenario->type_of_barcode().value_or(0) : 0;
    if (kind == 1 && !barcode.isEmpty()) {
        image = BarcodeImages::generateBarcodeStringWithMaxImageSize(barcode, kPrintBarcodeImageSize);
    } else if (kind == 2 && pt && !pt->getItemQRCode().isEmpty()) {
        image = BarcodeImages::generateQRcodeStringWithMaxImageSize(pt->getItemQRCode(), kPrintQRcodeImageSize);
        // Set only once the QR image exists. A failed one therefore counts as no QR code, and its
        // placeholder takes the barcode's room further down.
        m_showsQRcode = !image.isNull();
    }
    m_showsPlaceholder = image.isNull();

    m_rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormReturnCard")), 1, Qt::AlignHCenter, bold}});
    m_rows << PrintFormRow::line(5);
    m_rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormItem")), 1, Qt::AlignLeft, regular},
                                        {code, 2, Qt::AlignLeft, regular}});
    m_rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelBarcode")), 1, Qt::AlignLeft, regular},
                                        {barcode, 2, Qt::AlignLeft, regular}});
    m_rows << PrintFormRow::columnsRow({{descr, 1, Qt::AlignLeft, regular}});
    m_rows << PrintFormRow::space(4);
    m_rows << cardImageRow(image, m_showsQRcode ? kPrintQRcodeImageSize : kPrintBarcodeImageSize, m_showsPlaceholder);
    // The item's barcode is printed under the image whatever the image is.
    m_rows << PrintFormRow::columnsRow({{barcode, 1, Qt::AlignHCenter, regular}});
    m_rows << PrintFormRow::line(5);
}
