/*
 * Gathers the folders a file can be copied to and shows them as buttons, with an optional e-mail
 * form above them. shareDestinations works out the list, and reloadDestinations rebuilds the
 * buttons from it and decides whether E-mail is offered. A tap or a checked address closes the
 * sheet and then calls the matching callback. The callbacks must be set before the buttons are
 * loaded, because onMailChosen is read at that point.
 */
#include "ui/controls/ShareSheetViewController.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "core/TextMethods.h"
#include "mail/EmailSettings.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/PathButtonText.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

// One list for the whole program, returned by reference so that setRemovableMediaRoots can replace
// it. New roots count from the next shareDestinations call; a list already on a sheet stays as it
// is.
QStringList& mediaRoots()
{
    static QStringList roots{QStringLiteral("/media/"), QStringLiteral("/run/media/"), QStringLiteral("/mnt/")};
    return roots;
}

bool underRemovableRoot(const QString& path)
{
    // The closing slash on both sides makes the match go by whole folder names: "/media/usb/" lies
    // under "/media/", while "/mediastore/" does not. The root itself is left out by p != r.
    const QString p = QDir::cleanPath(path) + QLatin1Char('/');
    for (const QString& root : mediaRoots()) {
        const QString r = QDir::cleanPath(root) + QLatin1Char('/');
        if (p.startsWith(r) && p != r)
            return true;
    }
    return false;
}

} // namespace

// Builds the fixed parts from top to bottom: mail button, mail form, caption, folder list, empty
// message. The mail button and form start hidden; reloadDestinations and showMailAddress reveal
// them.
ShareSheetViewController::ShareSheetViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_list(new QVBoxLayout)
    , m_emptyLabel(new XLNLabel(QStringLiteral("messageShareNoDestination"), view()))
{
    setObjectName(QStringLiteral("shareSheet"));
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    m_mailButton = new XLNButton(view());
    m_mailButton->setObjectName(QStringLiteral("shareDestinationMail"));
    m_mailButton->applyButtonStyle(XLNButton::Secondary);
    m_mailButton->applyTranslationKey(QStringLiteral("shareDestinationMail"));
    m_mailButton->setMinimumHeight(72);
    m_mailButton->setVisible(false);
    connect(m_mailButton, &QPushButton::clicked, this, [this] { showMailAddress(); });
    layout->addWidget(m_mailButton);
    m_mailPanel = new XLNView(view());
    auto* mail = new QVBoxLayout(m_mailPanel);
    mail->setContentsMargins(0, 0, 0, 0);
    mail->setSpacing(8);
    m_mailField = new XLNTextField(m_mailPanel);
    m_mailField->setObjectName(QStringLiteral("shareMailAddressField"));
    m_mailField->applyPlaceholderTranslationKey(QStringLiteral("placeholderShareMailAddress"));
    m_mailField->setMinimumHeight(56);
    m_mailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_mailField, &QLineEdit::returnPressed, this, [this] { sendMail(); });
    // The old warning goes as soon as the address is edited; sendMail checks again.
    connect(m_mailField, &QLineEdit::textChanged, this, [this] { m_mailWarning->setVisible(false); });
    m_mailWarning = new XLNLabel(QStringLiteral("messageCustomerValidationEmail"), m_mailPanel);
    m_mailWarning->setObjectName(QStringLiteral("shareMailWarningLabel"));
    m_mailWarning->applyThemeTextColorName(QStringLiteral("errorTextColor"));
    m_mailWarning->setWordWrap(true);
    m_mailWarning->setVisible(false);
    m_mailSendButton = new XLNButton(m_mailPanel);
    m_mailSendButton->setObjectName(QStringLiteral("shareMailSendButton"));
    m_mailSendButton->applyButtonStyle(XLNButton::Primary);
    m_mailSendButton->applyTranslationKey(QStringLiteral("buttonShareMailSend"));
    m_mailSendButton->setMinimumHeight(56);
    connect(m_mailSendButton, &QPushButton::clicked, this, [this] { sendMail(); });
    mail->addWidget(m_mailField);
    mail->addWidget(m_mailWarning);
    mail->addWidget(m_mailSendButton);
    m_mailPanel->setVisible(false);
    layout->addWidget(m_mailPanel);
    // The folders' caption under mail: it speaks of the copy a folder gets.
    auto* caption = new XLNLabel(QStringLiteral("titleShareFolder"), view());
    caption->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    layout->addWidget(caption);
    m_list->setSpacing(10);
    layout->addLayout(m_list);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_emptyLabel);
    layout->addStretch(1);
}

void ShareSheetViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("buttonShare"));
    addNavigationItemType(XLNNavigationItem::Close);
    embedContentInScrollArea();
    reloadDestinations();
}

// The destination names are stored already translated, so a language change needs the list built
// again. Before the view is loaded there is nothing to rebuild, and viewDidLoad fills it later.
void ShareSheetViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    if (isViewLoaded())
        reloadDestinations();
}

void ShareSheetViewController::setRemovableMediaRoots(const QStringList& roots)
{
    mediaRoots() = roots;
}

QStringList ShareSheetViewController::removableMediaRoots()
{
    return mediaRoots();
}

QList<ShareDestination> ShareSheetViewController::shareDestinations()
{
    QList<ShareDestination> result;
    QStringList seen;
    // Paths are compared after cleaning, and the first entry wins: a settings folder equal to the
    // documents folder shows once, under the documents name.
    auto add = [&](ShareDestination::Kind kind, const QString& name, const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        if (clean.isEmpty() || seen.contains(clean))
            return;
        seen << clean;
        result.append({kind, name, clean});
    };

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath creates a missing documents folder and also succeeds when it exists, so this entry is
    // left out just when the folder cannot be made.
    if (!documents.isEmpty() && QDir().mkpath(documents))
        add(ShareDestination::Documents, Language::translate(QStringLiteral("shareDestinationDocuments")), documents);

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Read-only volumes are skipped because a copy could not be written there, and the root
        // check keeps system disks out of the list.
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly() || !underRemovableRoot(volume.rootPath()))
            continue;
        // With an empty display name the last part of the mount path is shown, such as "usb1" for
        // "/media/usb1".
        const QString label = volume.displayName().isEmpty() ? QFileInfo(volume.rootPath()).fileName()
                                                             : volume.displayName();
        add(ShareDestination::RemovableMedia, label, volume.rootPath());
    }

    const QString named = SettingsBundle::readFromSettingsValueForKey(QStringLiteral("shareFolder")).toString();
    // Unlike the documents folder, this one is not created; a named path that is missing or is a
    // file is left out.
    if (!named.isEmpty() && QFileInfo(named).isDir())
        add(ShareDestination::SettingsFolder, Language::translate(QStringLiteral("shareDestinationSettingsFolder")),
            named);
    return result;
}

void ShareSheetViewController::reloadDestinations()
{
    // Deletion is deferred, so a button that is still handling an event is not destroyed under it.
    for (XLNButton* b : std::as_const(m_buttons))
        b->deleteLater();
    m_buttons.clear();
    m_destinations = shareDestinations();
    for (int i = 0; i < m_destinations.size(); ++i) {
        const ShareDestination& d = m_destinations.at(i);
        auto* button = new XLNButton(view());
        button->setObjectName(QStringLiteral("shareDestination%1").arg(i));
        button->applyButtonStyle(XLNButton::Secondary);
        button->applyImageName(d.kind == ShareDestination::RemovableMedia ? QStringLiteral("shareRemovable")
                                                                          : QStringLiteral("shareFolder"));
        button->setIconSize(QSize(32, 32));
        PathButtonText::show(button, d.name, d.folder);
        button->setMinimumHeight(72);
        button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton { text-align: left; }"));
        // The index i points into m_destinations, so the buttons and that list must be rebuilt
        // together, as here.
        connect(button, &QPushButton::clicked, this, [this, i] { chooseDestination(i); });
        m_list->addWidget(button);
        m_buttons.append(button);
    }
    const bool mail = onMailChosen && EmailSettings::isEnabled();
    // isVisibleTo asks whether the form would show with its view, even before the sheet is on
    // screen. A reload while the address is being typed therefore keeps the form open and does not
    // bring the button back.
    m_mailButton->setVisible(mail && !m_mailPanel->isVisibleTo(view()));
    // The empty message appears only when there is neither a folder nor E-mail to offer.
    m_emptyLabel->setVisible(m_destinations.isEmpty() && !mail);
}

void ShareSheetViewController::showMailAddress()
{
    m_mailButton->setVisible(false);
    m_mailPanel->setVisible(true);
    m_mailField->setFocus();
}

// Spaces around the address are dropped before the check. A bad address leaves the sheet open with
// the warning, so the user can correct it.
void ShareSheetViewController::sendMail()
{
    const QString address = m_mailField->text().trimmed();
    if (!isValidEmail(address)) {
        m_mailWarning->setVisible(true);
        return;
    }
    // Copied to a local, as nothing of the sheet should be touched once it has been closed.
    auto chosen = onMailChosen;
    // Closed first: the answer comes later, over the screen below.
    closeVC();
    if (chosen)
        chosen(address);
}

void ShareSheetViewController::chooseDestination(int index)
{
    // Also callable from outside with any index; one out of range does nothing and leaves the
    // sheet open.
    if (index < 0 || index >= m_destinations.size())
        return;
    // The folder and the callback are both copied before closing, so the answer does not rely on
    // the sheet's members.
    const QString folder = m_destinations.at(index).folder;
    auto chosen = onFolderChosen;
    // Closed first: the answer may show an alert over the screen below.
    closeVC();
    if (chosen)
        chosen(folder);
}

ShareSheetViewController* ShareSheetViewController::presentFromViewController(
    XLNViewController* from, std::function<void(const QString&)> chosen, std::function<void(const QString&)> mailChosen)
{
    auto* sheet = newFromXib<ShareSheetViewController>();
    // Both callbacks are in place before the sheet is presented, so the loading of the buttons can
    // see whether mail is possible.
    sheet->onFolderChosen = std::move(chosen);
    sheet->onMailChosen = std::move(mailChosen);
    TopContainerViewController::presentVCWithSizeFromVC(sheet, TopContainerViewController::Small, from);
    return sheet;
}
