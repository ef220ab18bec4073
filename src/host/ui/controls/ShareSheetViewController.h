#pragma once

#include "ui/XLNViewController.h"

#include <QList>
#include <QStringList>

#include <functional>

class QVBoxLayout;

// Where a file can be shared to from the till, without a desktop folder dialog: the documents folder,
// each mounted removable medium that can be written, and the folder named in the settings ("shareFolder").
struct ShareDestination {
    enum Kind { Documents, RemovableMedia, SettingsFolder };
    Kind kind = Documents;
    QString name;   // shown: the medium's label, or the translated name of the folder
    QString folder; // absolute path
};

// A touch sheet listing the destinations as large buttons; a tap answers the folder and closes the sheet,
// the X closes it changing nothing. Shown in the user's language. When the screen can mail the file and
// e-mail is set up, E-mail comes first: it asks for the address on the sheet and answers it.
class ShareSheetViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit ShareSheetViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void applyLanguage() override;

    // The destinations now (media come and go): documents first, then media, then the settings folder.
    static QList<ShareDestination> shareDestinations();
    // The folders under which a mounted volume counts as removable (for tests; /media, /run/media, /mnt).
    static void setRemovableMediaRoots(const QStringList& roots);
    static QStringList removableMediaRoots();

    void reloadDestinations();
    QList<ShareDestination> destinations() const { return m_destinations; }
    // Chooses a destination as a tap on its button does.
    void chooseDestination(int index);

    // Told the chosen folder, after the sheet closed.
    std::function<void(const QString& folder)> onFolderChosen;
    // Told a checked address, after the sheet closed; without it (or without e-mail set up) there is no E-mail.
    std::function<void(const QString& address)> onMailChosen;

    XLNButton* mailButton() const { return m_mailButton; }
    XLNTextField* mailAddressField() const { return m_mailField; }
    XLNButton* mailSendButton() const { return m_mailSendButton; }
    XLNLabel* mailWarningLabel() const { return m_mailWarning; }

    // Presents the sheet over a screen.
    static ShareSheetViewController* presentFromViewController(XLNViewController* from,
                                                               std::function<void(const QString&)> chosen,
                                                               std::function<void(const QString&)> mailChosen = {});

private:
    void showMailAddress();
    void sendMail();

    QVBoxLayout* m_list;
    XLNButton* m_mailButton = nullptr;
    XLNView* m_mailPanel = nullptr;
    XLNTextField* m_mailField = nullptr;
    XLNButton* m_mailSendButton = nullptr;
    XLNLabel* m_mailWarning = nullptr;
    XLNLabel* m_emptyLabel;
    QList<ShareDestination> m_destinations;
    QList<XLNButton*> m_buttons;
};
