#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>

class ActivityItemsSource;
class ShareSheetViewController;
class XLNViewController;

// Sharing a file from the till: the PDF is first written into this run's temporary folder, then the user
// picks a place on the touch sheet (documents, a removable medium, the settings folder) and a copy goes there.
// The temporary file stays where it is, so sharing it again shares the same file.
class ShareFileMethods {
public:
    // Writes the PDF data into FilePreviewPdfWriter::temporaryFolder() under the cleaned name (no folder part,
    // ".pdf" added; an older file of that name is replaced) and answers its path. Empty, with the error, when
    // there is no data or the file cannot be written.
    static QString getTemporaryPdfFileUrlWithPdfDataAndFileName(const QByteArray& pdfData, const QString& fileName,
                                                                Error* error = nullptr);

    // Copies the file into the folder and answers the copy's path. A file of that name already there is kept:
    // the copy gets " (2)", " (3)" ... before the extension. Empty, with the error, when it cannot.
    static QString copyFileToFolder(const QString& filePath, const QString& folder, Error* error = nullptr);

    // The share sheet over a screen for one file: the chosen folder receives a copy, and the user is told
    // where it went (or why it did not). `done` hears the copy's path, empty when it failed; closing the sheet
    // with its X calls nothing. With a source of items (the screen itself, or its owner) the sheet also offers
    // E-mail, which sends what the source gives for mail.
    static ShareSheetViewController* presentActivityControllerToViewControllerWithFile(
        XLNViewController* from, const QString& filePath, std::function<void(const QString& copy)> done = {},
        ActivityItemsSource* itemsSource = nullptr);
    // What the sheet does with a chosen address: the source's mail items go to it (nothing without a source).
    static std::function<void(const QString& address)> mailerFor(XLNViewController* from, ActivityItemsSource* itemsSource);
};
