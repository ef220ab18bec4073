/*
 * Lists the image files of the share destinations as two-line buttons and hands the tapped one to
 * a callback. viewDidLoad and later language changes rebuild the list through reloadFiles, which
 * fills m_files and m_buttons side by side, so a button's index is also its file's. The list is a
 * snapshot: a file that appears or vanishes while the sheet is open is noticed at the next reload.
 */
#include "ui/controls/PictureFileSheetViewController.h"

#include "images/Pictures.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/PathButtonText.h"
#include "ui/controls/ShareSheetViewController.h"

#include <QFileInfo>
#include <QVBoxLayout>

PictureFileSheetViewController::PictureFileSheetViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_list(new QVBoxLayout)
    , m_emptyLabel(new XLNLabel(QStringLiteral("messagePictureNoFile"), view()))
{
    setObjectName(QStringLiteral("pictureFileSheet"));
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    auto* caption = new XLNLabel(QStringLiteral("labelPictureFileHint"), view());
    caption->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    layout->addWidget(caption);
    m_list->setSpacing(10);
    layout->addLayout(m_list);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_emptyLabel);
    layout->addStretch(1);
}

void PictureFileSheetViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("titlePictureFile"));
    addNavigationItemType(XLNNavigationItem::Close);
    embedContentInScrollArea();
    reloadFiles();
}

void PictureFileSheetViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // Before the view is loaded there is nothing to refresh; viewDidLoad does the first fill.
    if (isViewLoaded())
        reloadFiles();
}

QStringList PictureFileSheetViewController::pictureFiles()
{
    QStringList files;
    for (const ShareDestination& destination : ShareSheetViewController::shareDestinations())
        files << Pictures::imageFilesInFolder(destination.folder);
    return files;
}

void PictureFileSheetViewController::reloadFiles()
{
    // deleteLater keeps the old buttons alive until control is back in the event loop, so a reload
    // started from a button's own click would not destroy it in the middle of its signal.
    for (XLNButton* b : std::as_const(m_buttons))
        b->deleteLater();
    m_buttons.clear();
    m_files = pictureFiles();
    for (int i = 0; i < m_files.size(); ++i) {
        const QFileInfo file(m_files.at(i));
        auto* button = new XLNButton(view());
        button->setObjectName(QStringLiteral("pictureFile%1").arg(i));
        button->applyButtonStyle(XLNButton::Secondary);
        PathButtonText::show(button, file.fileName(), file.absolutePath());
        button->setMinimumHeight(72);
        // Appended to the sheet the button already has, because setStyleSheet replaces the whole
        // text and would drop the earlier rules.
        button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton { text-align: left; }"));
        connect(button, &QPushButton::clicked, this, [this, i] { chooseFile(i); });
        m_list->addWidget(button);
        m_buttons.append(button);
    }
    m_emptyLabel->setVisible(m_files.isEmpty());
}

void PictureFileSheetViewController::chooseFile(int index)
{
    // An index can lie past the end once the list has shrunk, for example 4 after a reload found
    // three files; such a tap is ignored.
    if (index < 0 || index >= m_files.size())
        return;
    // File and callback are copied out before closeVC, so the answer needs no member of the sheet
    // after it has closed.
    const QString file = m_files.at(index);
    auto chosen = onFileChosen;
    // Closed first: the answer may show an alert over the screen below.
    closeVC();
    if (chosen)
        chosen(file);
}

PictureFileSheetViewController* PictureFileSheetViewController::presentFromViewController(
    XLNViewController* from, std::function<void(const QString&)> chosen)
{
    auto* sheet = newFromXib<PictureFileSheetViewController>();
    sheet->onFileChosen = std::move(chosen);
    TopContainerViewController::presentVCWithSizeFromVC(sheet, TopContainerViewController::Small, from);
    return sheet;
}
