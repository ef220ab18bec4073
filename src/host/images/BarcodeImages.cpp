#include "images/BarcodeImages.h"

#include <zint.h>

#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool barcodeModuleIsSet(const zint_symbol* symbol, int row, int column)
{
    // zint keeps each row's modules packed eight to a byte, lowest bit first.
    return (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Encodes the text; nothing when zint reports an error (a warning still gives a usable symbol).
SymbolPtr encodeBarcodeSymbol(int symbology, const QByteArray& data, int option1, int eci)
{
    if (data.isEmpty())
        return {};
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->option_1 = option1;
    symbol->eci = eci;
    symbol->show_hrt = 0;
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                       int(data.size()));
    if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0)
        return {};
    return symbol;
}

// Paints the module matrix at `module` pixels a module after `quiet` empty modules on each side. Rows of a
// one-dimensional symbol stretch to the image's height.
QImage paintBarcodeModules(const zint_symbol* symbol, int module, int quietX, int quietY, int height)
{
    const int width = (symbol->width + 2 * quietX) * module;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int rowHeight = symbol->rows == 1 ? height - 2 * quietY * module : module;
    for (int row = 0; row < symbol->rows; ++row)
        for (int column = 0; column < symbol->width; ++column)
            if (barcodeModuleIsSet(symbol, row, column))
                painter.fillRect((quietX + column) * module, quietY * module + row * rowHeight, module, rowHeight,
                                 Qt::black);
    return image;
}

bool isPlainAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

namespace BarcodeImages {

bool isValidEan13(const QString& text)
{
    if (text.size() != 13 || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += text.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == text.at(12).digitValue();
}

QImage generateBarcodeStringWithMaxImageSize(const QString& text, const QSize& maxImageSize)
{
    if (text.isEmpty() || maxImageSize.width() <= 0 || maxImageSize.height() <= 0)
        return {};
    const bool ean = isValidEan13(text);
    // EAN-13 asks for 11 modules of quiet zone on the left and 7 on the right; 11 both sides keeps it
    // centred. Code 128 asks for 10.
    const int quiet = ean ? 11 : 10;
    SymbolPtr symbol = encodeBarcodeSymbol(ean ? BARCODE_EANX : BARCODE_CODE128, text.toUtf8(), 0, 0);
    if (!symbol)
        return {};
    const int module = maxImageSize.width() / (symbol->width + 2 * quiet);
    if (module < 1)
        return {};
    return paintBarcodeModules(symbol.get(), module, quiet, 0, maxImageSize.height());
}

QImage generateQRcodeStringWithMaxImageSize(const QString& text, const QSize& maxImageSize)
{
    if (text.isEmpty() || maxImageSize.width() <= 0 || maxImageSize.height() <= 0)
        return {};
    constexpr int qrLevelM = 2;
    constexpr int eciUtf8 = 26;
    SymbolPtr symbol = encodeBarcodeSymbol(BARCODE_QRCODE, text.toUtf8(), qrLevelM, isPlainAscii(text) ? 0 : eciUtf8);
    if (!symbol)
        return {};
    constexpr int quiet = 4;
    const int side = std::min(maxImageSize.width(), maxImageSize.height());
    const int module = side / (std::max(symbol->width, symbol->rows) + 2 * quiet);
    if (module < 1)
        return {};
    return paintBarcodeModules(symbol.get(), module, quiet, quiet, (symbol->rows + 2 * quiet) * module);
}

} // namespace BarcodeImages
