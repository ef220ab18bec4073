/*
 * Puts PDF data into a temporary file, copies files into a chosen folder, and joins both share
 * routes to the sheet. The sheet answers with a folder, which leads to copyFileToFolder and an
 * alert, or with an address, which goes through the function from mailerFor to ShareFileMailer.
 * Both answers come later, so the callbacks hold the screens through QPointer and check them
 * before use.
 */
#include "ui/controls/ShareFileMethods.h"

#include "ui/controls/ShareFileMailer.h"

#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ActivityItemsSource.h"
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/ShareSheetViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString ShareFileMethods::getTemporaryPdfFileUrlWithPdfDataAndFileName(const QByteArray& pdfData,
                                                                       const QString& fileName, Error* error)
{
    const Error failed = Error::errorWithTranslationKey(QStringLiteral("alertMessageFileNotShared"));
    if (pdfData.isEmpty()) {
        setError(error, failed);
        return {};
    }
    const QString folder = FilePreviewPdfWriter::temporaryFolder();
    if (!QDir().mkpath(folder)) {
        setError(error, Error(failed).withDetail(folder));
        return {};
    }
    // cleanedFileName turns every separator into "-", so the file cannot land outside the folder.
    const QString path = QDir(folder).filePath(FilePreviewPdfWriter::cleanedFileName(fileName));
    // QSaveFile writes beside the target and replaces it on commit, so a failed open, a short
    // write or a failed commit leaves an older file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdfData) != pdfData.size() || !file.commit()) {
        setError(error, Error(failed).withDetail(file.errorString()));
        return {};
    }
    return path;
}

QString ShareFileMethods::copyFileToFolder(const QString& filePath, const QString& folder, Error* error)
{
    const Error failed = Error::errorWithTranslationKey(QStringLiteral("alertMessageFileNotShared"));
    if (filePath.isEmpty() || !QFileInfo::exists(filePath)) {
        setError(error, failed);
        return {};
    }
    const QDir dir(folder);
    // An empty path would make QDir mean the working directory, which exists, so it is refused by
    // itself. The folder is not created: a medium pulled out meanwhile ends here.
    if (folder.isEmpty() || !dir.exists()) {
        setError(error, Error(failed).withDetail(folder));
        return {};
    }
    const QFileInfo source(filePath);
    QString target = dir.filePath(source.fileName());
    // With "report.pdf" and "report (2).pdf" already there, n reaches 3 and the copy becomes
    // "report (3).pdf". completeBaseName drops just the last extension, so "a.b.pdf" gives "a.b
    // (2).pdf".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(QStringLiteral("%1 (%2).%3").arg(source.completeBaseName()).arg(n).arg(source.suffix()));
    // QFile::copy does not overwrite, so a file that appears after the loop's check makes the copy
    // fail rather than being replaced.
    if (!QFile::copy(filePath, target)) {
        setError(error, Error(failed).withDetail(target));
        return {};
    }
    return target;
}

ShareSheetViewController* ShareFileMethods::presentActivityControllerToViewControllerWithFile(
    XLNViewController* from, const QString& filePath, std::function<void(const QString&)> done,
    ActivityItemsSource* itemsSource)
{
    if (!from || filePath.isEmpty())
        return nullptr;
    QPointer<XLNViewController> presenter(from);
    return ShareSheetViewController::presentFromViewController(
        from, [presenter, filePath, done = std::move(done)](const QString& folder) {
            Error error;
            const QString copy = copyFileToFolder(filePath, folder, &error);
            if (presenter) {
                if (copy.isEmpty())
                    AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                        error, QStringLiteral("alertTitleError"), presenter);
                else
                    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                        QStringLiteral("alertTitleFileShared"), QDir::toNativeSeparators(copy), presenter);
            }
            // Called even when the screen has gone, since the copy was still attempted.
            if (done)
                done(copy);
        },
        mailerFor(from, itemsSource));
}

// An empty function tells the sheet that there is no mail, so its E-mail button stays hidden.
std::function<void(const QString&)> ShareFileMethods::mailerFor(XLNViewController* from, ActivityItemsSource* itemsSource)
{
    if (!itemsSource)
        return {};
    QPointer<XLNViewController> presenter(from);
    // QPointer needs a QObject, so the source is cast across to watch its lifetime. A source that
    // is not a QObject gives null here, and then nothing is sent.
    QPointer<QObject> sourceObject(dynamic_cast<QObject*>(itemsSource));
    return [presenter, sourceObject, itemsSource](const QString& address) {
        // The source is a screen: gone with it, nothing is sent.
        if (sourceObject)
            ShareFileMailer::mailFileToAddress(presenter, itemsSource, address);
    };
}
