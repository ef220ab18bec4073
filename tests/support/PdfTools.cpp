/*
 * Reads PDFs back through command-line tools: each reader writes the bytes to a file in one shared
 * temporary folder, runs a poppler program on it and parses what that prints. A file that cannot
 * be written, or a tool that does not start or finish in time, gives an empty result instead of an
 * error.
 */
#include "support/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QByteArray runPdfTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started, so a missing tool ends here too. The
    // second wait lets the killed process end before QProcess is destroyed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return process.readAllStandardOutput();
}

QTemporaryDir& pdfToolsFolder()
{
    // Made on first use and kept until the program ends, when the folder and its files are
    // removed; paths handed out stay usable until then.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

QString PdfTools::writeTemporaryPdf(const QByteArray& pdf, const QString& name)
{
    const QString path = pdfToolsFolder().filePath(name);
    QFile file(path);
    // A short write counts as a failure, so no truncated PDF reaches a tool. Opening truncates, so
    // a second call with the same name replaces the first one's file.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    return path;
}

QString PdfTools::layoutText(const QByteArray& pdf)
{
    const QString path = writeTemporaryPdf(pdf, QStringLiteral("text.pdf"));
    if (path.isEmpty())
        return {};
    return QString::fromUtf8(runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

QList<QSizeF> PdfTools::pageSizes(const QByteArray& pdf)
{
    const QString path = writeTemporaryPdf(pdf, QStringLiteral("info.pdf"));
    if (path.isEmpty())
        return {};
    // With a page range pdfinfo prints one size line per page, which the pattern below needs:
    // "Page 1 size: 595 x 842 pts" becomes QSizeF(595, 842). Pages past 999 are not listed.
    const QString info = QString::fromUtf8(runPdfTool(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("999"), path}));
    QList<QSizeF> sizes;
    static const QRegularExpression pageSize(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    for (auto it = pageSize.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        sizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

QList<PdfTools::Word> PdfTools::words(const QByteArray& pdf)
{
    const QString path = writeTemporaryPdf(pdf, QStringLiteral("words.pdf"));
    if (path.isEmpty())
        return {};
    const QString html = QString::fromUtf8(runPdfTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")}));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        // The ampersand goes last: "&amp;lt;" stands for the text "&lt;", and decoding "&amp;"
        // first would turn it into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out << Word{text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return out;
}
