/*
 * Draws barcodes and QR codes within given sizes and reads them back with CodeScanner, so an image
 * counts as right when the scanner finds the same text and type in it. Further checks cover the
 * size, the sharp edges and the input that must give a null image. Tests that look at pixels or
 * scan assert first that the image is not null.
 */
#include "images/BarcodeImages.h"
#include "support/CodeScanner.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace BarcodeImages;

namespace {

// Only pure black and pure white: drawn without smoothing, so every edge is sharp.
bool hasOnlyBlackAndWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte: opaque black is 0xFF000000 and compares as 0x000000.
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            if (pixel != 0x000000 && pixel != 0xFFFFFF)
                return false;
        }
    // An image without pixels also ends here, so callers rule out a null one first.
    return true;
}

} // namespace

TEST(BarcodeImagesTest, Ean13CheckDigitDecidesTheSymbology)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // For 5201234567894 the digits in odd places sum to 25 and those in even places to 27; 25 + 3
    // × 27 = 106, and 4 is missing to 110, so the last digit must be 4 and a 0 fails. The later
    // cases have 12 digits, 14 digits, a letter, or nothing.
    const Case cases[] = {{"5201234567894", true},  {"5201234567890", false}, {"4006381333931", true},
                          {"400638133393", false},  {"40063813339310", false}, {"400638133393a", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isValidEan13(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(BarcodeImagesTest, BarcodesScanBackAsTheirTextAndType)
{
    struct Case {
        QString text;
        QString type;
    };
    const Case cases[] = {{QStringLiteral("5201234567894"), QStringLiteral("EAN-13")},
                          // a wrong check digit is no EAN: it is still printed, as Code 128
                          {QStringLiteral("5201234567890"), QStringLiteral("CODE-128")},
                          {QStringLiteral("VC-2026-000017"), QStringLiteral("CODE-128")}};
    for (const Case& c : cases) {
        const QImage image = generateBarcodeStringWithMaxImageSize(c.text, QSize(400, 80));
        ASSERT_FALSE(image.isNull()) << c.text.toStdString();
        // The width may stay under its limit, as modules are whole pixels; the height is filled
        // exactly.
        EXPECT_LE(image.width(), 400);
        EXPECT_EQ(image.height(), 80);
        EXPECT_TRUE(hasOnlyBlackAndWhite(image));
        const QList<ScannedCode> codes = CodeScanner::scanImage(image);
        ASSERT_EQ(codes.size(), 1) << c.text.toStdString();
        EXPECT_EQ(codes.first().type, c.type);
        EXPECT_EQ(codes.first().data, c.text);
    }
}

TEST(BarcodeImagesTest, QrCodesScanBackIncludingGreekText)
{
    const QStringList texts = {QStringLiteral("https://example.invalid/receipt?id=17&amp=20.00"),
                               QStringLiteral("Κάρτα ρέστων 5,00 €")};
    for (const QString& text : texts) {
        // The box is not square, so its shorter side, 200, limits the symbol.
        const QImage image = generateQRcodeStringWithMaxImageSize(text, QSize(300, 200));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), image.height()) << "a QR image is square";
        EXPECT_LE(image.width(), 200);
        EXPECT_TRUE(hasOnlyBlackAndWhite(image));
        const QList<ScannedCode> codes = CodeScanner::scanImage(image);
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(codes.first().type, QStringLiteral("QR-Code"));
        EXPECT_EQ(codes.first().data, text);
    }
}

TEST(BarcodeImagesTest, ModulesAreWholePixelsAndGrowWithTheRoom)
{
    // At one pixel a module the image is as wide as the symbol; with more room every module takes the same
    // whole number of pixels, never a fraction.
    const QImage narrow = generateBarcodeStringWithMaxImageSize(QStringLiteral("5201234567894"), QSize(200, 40));
    const QImage wide = generateBarcodeStringWithMaxImageSize(QStringLiteral("5201234567894"), QSize(400, 40));
    ASSERT_FALSE(narrow.isNull());
    ASSERT_FALSE(wide.isNull());
    EXPECT_GT(wide.width(), narrow.width());
    EXPECT_EQ(wide.width() % narrow.width(), 0);
    EXPECT_LE(wide.width(), 400);
    // One more pixel a module would add another narrow width: with a narrow image of 110 the wide
    // one is 330, as 440 would pass 400.
    EXPECT_GT(wide.width() + narrow.width(), 400) << "the widest whole module that fits is taken";
}

TEST(BarcodeImagesTest, NothingWhenTheCodeCannotBeMadeOrDoesNotFit)
{
    struct Case {
        const char* why;
        QImage image;
    };
    // The images are all made while this table is filled; the loop only looks at them. At 11
    // modules each, 80 characters need over 880 pixels, not 500. 200 small letters need a QR
    // symbol of at least 53 modules a side, more than 40 pixels, and 8000 pass the 2953 bytes of
    // the largest symbol.
    const Case cases[] = {
        {"empty text", generateBarcodeStringWithMaxImageSize({}, QSize(400, 80))},
        {"empty QR text", generateQRcodeStringWithMaxImageSize({}, QSize(400, 400))},
        {"no room", generateBarcodeStringWithMaxImageSize(QStringLiteral("123"), QSize(0, 80))},
        {"80 characters on a roll", generateBarcodeStringWithMaxImageSize(
                                                QStringLiteral("ITEM-BARCODE-").repeated(7).left(80), QSize(500, 60))},
        {"Greek is no Code 128", generateBarcodeStringWithMaxImageSize(QStringLiteral("ΚΩΔ123"), QSize(500, 60))},
        {"emoji is no Code 128", generateBarcodeStringWithMaxImageSize(QStringLiteral("AB\U0001F600"), QSize(500, 60))},
        {"QR under a pixel a module", generateQRcodeStringWithMaxImageSize(QString(200, u'q'), QSize(40, 40))},
        {"QR beyond its capacity", generateQRcodeStringWithMaxImageSize(QString(8000, u'z'), QSize(4000, 4000))},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.image.isNull()) << c.why;
}

TEST(BarcodeImagesTest, ALongCodeFitsWhenThereIsRoomForIt)
{
    // 120 digits are legal Code 128; they only need the width.
    const QString text(120, u'9');
    // Even with two digits to a symbol character, 60 of them at 11 modules make 660, already more
    // than 600 pixels.
    EXPECT_TRUE(generateBarcodeStringWithMaxImageSize(text, QSize(600, 60)).isNull());
    const QImage image = generateBarcodeStringWithMaxImageSize(text, QSize(4000, 60));
    ASSERT_FALSE(image.isNull());
    const QList<ScannedCode> codes = CodeScanner::scanImage(image);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().data, text);
}
