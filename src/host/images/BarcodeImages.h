#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Barcode and QR images of a text, drawn by zint module by module: every module is a whole number of pixels
// (no smoothing, so a thermal printer and a scanner see sharp edges) and the image fits inside the size asked
// for, quiet zones included. A null image when zint refuses the text or when the symbol would need less than
// one pixel a module at that size: the caller shows its placeholder then.
namespace BarcodeImages {

// Code 128, or EAN-13 for thirteen digits whose last one is their check digit. The bars fill the height.
QImage generateBarcodeStringWithMaxImageSize(const QString& text, const QSize& maxImageSize);

// QR code at error correction level M (UTF-8, marked as such when the text is not plain ASCII); square.
QImage generateQRcodeStringWithMaxImageSize(const QString& text, const QSize& maxImageSize);

// Thirteen digits whose last is the EAN check digit of the first twelve.
bool isValidEan13(const QString& text);

} // namespace BarcodeImages
