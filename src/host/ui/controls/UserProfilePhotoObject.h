#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class PictureFileSheetViewController;
class QTimer;
class XLNButton;
class XLNImageView;
class XLNViewController;

// The photo of a user on a round photo button: shows the user's photo (the default user image when there
// is none or it cannot be read) and, on a long press, offers the image files to choose a new one from.
// A file that is no image says so and changes nothing.
class UserProfilePhotoObject : public QObject {
    Q_OBJECT
public:
    // Puts its image view into the button and watches the button for a long press.
    explicit UserProfilePhotoObject(XLNButton* button);

    void setIuser(const QString& iuserCode);
    QString iuser() const { return m_iuser; }
    // Shows the user's photo, or the default one, on the button.
    void loadUserPhotoButtonImage();
    // The sheet of image files, over the button's screen.
    PictureFileSheetViewController* presentUserPhotoActionSheetFromView();
    // Takes a file as the user's photo (as a tap on it in the sheet does). Answers whether it was taken.
    bool applySelectedUserProfilePhotoFile(const QString& file);

    XLNImageView* photoView() const { return m_photoView; }
    // Told after the user's photo changed.
    std::function<void(const QString& iuserCode)> onPhotoChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    XLNViewController* presentingScreen() const;

    QPointer<XLNButton> m_button;
    XLNImageView* m_photoView;
    QTimer* m_pressTimer;
    QString m_iuser;
};
