/*
 * Checks the two steps of sharing a PDF: writing its bytes to a file in the temporary folder, then
 * copying that file to a folder of the user's choice. Both steps return the resulting path, and an
 * empty path means failure, with the reason in the optional error argument. The tests work on real
 * files and look at the disk as well as at the returned values.
 */
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/ShareFileMethods.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty data fails for a
// missing file too.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ShareFileMethodsTest, PdfGoesIntoTheTemporaryFolderUnderACleanedName)
{
    const QByteArray pdf("%PDF-1.4 receipt");
    struct Case {
        QString name;
        QString expectedFileName;
    };
    const Case cases[] = {{QStringLiteral("Receipt.20261215_011500"), QStringLiteral("Receipt.20261215_011500.pdf")},
                          // a print form named like a path stays inside the folder
                          {QStringLiteral("../../x"), QStringLiteral("-..-x.pdf")}};
    for (const Case& c : cases) {
        Error error;
        const QString path = ShareFileMethods::getTemporaryPdfFileUrlWithPdfDataAndFileName(pdf, c.name, &error);
        ASSERT_FALSE(path.isEmpty()) << error.errorMessage().toStdString();
        const QFileInfo info(path);
        // Both sides are made absolute, so the comparison does not depend on how the folder's path
        // was written.
        EXPECT_EQ(info.absolutePath(), QFileInfo(FilePreviewPdfWriter::temporaryFolder()).absoluteFilePath());
        EXPECT_EQ(info.fileName(), FilePreviewPdfWriter::cleanedFileName(c.name));
        EXPECT_EQ(readWholeFile(path), pdf);
    }
}

TEST(ShareFileMethodsTest, NoDataIsAnErrorAndWritesNothing)
{
    Error error;
    EXPECT_TRUE(ShareFileMethods::getTemporaryPdfFileUrlWithPdfDataAndFileName({}, QStringLiteral("empty"), &error)
                    .isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageFileNotShared"));
    // Looks under the name a successful write would have used; the check needs that no such file
    // was there beforehand.
    EXPECT_FALSE(QFileInfo::exists(QDir(FilePreviewPdfWriter::temporaryFolder())
                                       .filePath(FilePreviewPdfWriter::cleanedFileName(QStringLiteral("empty")))));
}

TEST(ShareFileMethodsTest, CopiesKeepWhatIsAlreadyInTheFolder)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString source = ShareFileMethods::getTemporaryPdfFileUrlWithPdfDataAndFileName(
        QByteArray("%PDF-1.4 a"), QStringLiteral("Copy me"));
    // The copies below need a real source, so the test stops here if none was written.
    ASSERT_FALSE(source.isEmpty());
    const QString first = ShareFileMethods::copyFileToFolder(source, target.path());
    const QString second = ShareFileMethods::copyFileToFolder(source, target.path());
    EXPECT_EQ(QFileInfo(first).fileName(), QFileInfo(source).fileName());
    // The name is taken by the first copy, so a number goes between base name and extension: a
    // source "a.b.pdf" has the complete base name "a.b" and its second copy is "a.b (2).pdf".
    EXPECT_EQ(QFileInfo(second).fileName(), QFileInfo(source).completeBaseName() + QStringLiteral(" (2).pdf"));
    EXPECT_TRUE(QFileInfo::exists(source)) << "the shared file stays in the temporary folder";

    Error error;
    // The folder "missing" was not created inside the target, so the copy has nowhere to go and
    // must report it.
    EXPECT_TRUE(ShareFileMethods::copyFileToFolder(source, target.filePath(QStringLiteral("missing")), &error).isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageFileNotShared"));
    EXPECT_TRUE(ShareFileMethods::copyFileToFolder(QString(), target.path(), &error).isEmpty());
}
