#pragma once

#include "ui/XLNViewController.h"

#include <QStringList>

#include <functional>

class QVBoxLayout;

// A touch sheet listing the image files (PNG, JPEG) found where the share sheet would put a copy: the
// documents folder, mounted removable media and the folder named in the settings. A tap answers the file
// and closes the sheet; the X closes it choosing nothing. No desktop file dialog.
class PictureFileSheetViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit PictureFileSheetViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void applyLanguage() override;

    // The files now, folder by folder as the share sheet orders its destinations.
    static QStringList pictureFiles();

    void reloadFiles();
    QStringList files() const { return m_files; }
    QList<XLNButton*> fileButtons() const { return m_buttons; }
    void chooseFile(int index);

    std::function<void(const QString& file)> onFileChosen;

    static PictureFileSheetViewController* presentFromViewController(XLNViewController* from,
                                                                     std::function<void(const QString&)> chosen);

private:
    QVBoxLayout* m_list;
    XLNLabel* m_emptyLabel;
    QStringList m_files;
    QList<XLNButton*> m_buttons;
};
