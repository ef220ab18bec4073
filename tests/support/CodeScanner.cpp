/*
 * Reads codes by running command line tools and parsing what they print. Images and PDF pages
 * become PNG files in a temporary folder deleted when the call returns, and both end in scanFile.
 * A scanner that cannot start or runs too long gives an empty list, the same as a picture without
 * codes.
 */
#include "support/CodeScanner.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray runScannerTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not start, so a tool that is not installed gives empty
    // output too.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

QList<ScannedCode> CodeScanner::scanFile(const QString& path)
{
    QList<ScannedCode> codes;
    const QByteArray output = runScannerTool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), path});
    // One "TYPE:data" line a symbol; data may itself hold ":".
    for (const QString& line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        // "QR-Code:a:b" splits at the first colon into type "QR-Code" and data "a:b"; a line
        // without a type is dropped.
        if (colon > 0)
            codes.append({line.left(colon), line.mid(colon + 1)});
    }
    return codes;
}

QList<ScannedCode> CodeScanner::scanImage(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.png"));
    if (!dir.isValid() || !image.save(path))
        return {};
    return scanFile(path);
}

QList<ScannedCode> CodeScanner::scanPdf(const QString& pdfPath)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    runScannerTool(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"), pdfPath,
                    dir.filePath(QStringLiteral("page"))});
    QList<ScannedCode> codes;
    for (const QString& page : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        codes += scanFile(dir.filePath(page));
    return codes;
}
