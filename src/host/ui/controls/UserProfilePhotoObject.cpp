/*
 * Shows a user's picture inside a button and lets a long press replace it. A mouse press starts
 * the timer, and release, leaving or hiding stops it; if it runs out first, the file sheet opens.
 * The file picked there goes through applySelectedUserProfilePhotoFile, which stores it, reloads
 * the picture and then tells onPhotoChanged. The object is a child of the button, so it is
 * destroyed with it. setIuser stores the code without redrawing, so loadUserPhotoButtonImage has
 * to follow it.
 */
#include "ui/controls/UserProfilePhotoObject.h"

#include "images/Pictures.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"
#include "ui/controls/PictureFileSheetViewController.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QStyleHints>
#include <QTimer>

UserProfilePhotoObject::UserProfilePhotoObject(XLNButton* button)
    : QObject(button)
    , m_button(button)
    , m_photoView(new XLNImageView(button))
    , m_pressTimer(new QTimer(this))
{
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_photoView);
    m_photoView->setObjectName(QStringLiteral("userPhotoView"));
    // Presses on the picture are delivered to the button itself, whose event filter starts the
    // timer.
    m_photoView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pressTimer->setSingleShot(true);
    connect(m_pressTimer, &QTimer::timeout, this, [this] { presentUserPhotoActionSheetFromView(); });
    button->installEventFilter(this);
    loadUserPhotoButtonImage();
}

void UserProfilePhotoObject::setIuser(const QString& iuserCode)
{
    m_iuser = iuserCode;
}

void UserProfilePhotoObject::loadUserPhotoButtonImage()
{
    const QPixmap photo = Pictures::userPhoto(m_iuser);
    if (photo.isNull())
        m_photoView->applyImageName(QStringLiteral("user"));
    else
        m_photoView->setImage(photo);
}

bool UserProfilePhotoObject::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as the parent it is: while the button is being destroyed a guarded pointer to it would be
    // read as a button that is no longer one.
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Without a user code there is nobody to store a photo for, so the press starts no
            // timer.
            if (m_button->isEnabled() && !m_iuser.isEmpty())
                m_pressTimer->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
        case QEvent::Hide:
            m_pressTimer->stop();
            break;
        default:
            break;
        }
    }
    // The event is passed on unconsumed, so the button still handles its own presses and clicks.
    return QObject::eventFilter(watched, event);
}

XLNViewController* UserProfilePhotoObject::presentingScreen() const
{
    for (QObject* o = m_button ? m_button->parent() : nullptr; o; o = o->parent()) {
        if (auto* screen = qobject_cast<XLNViewController*>(o))
            return screen;
    }
    return nullptr;
}

PictureFileSheetViewController* UserProfilePhotoObject::presentUserPhotoActionSheetFromView()
{
    if (m_iuser.isEmpty())
        return nullptr;
    // The guarded pointer turns a file chosen after this object is gone into a call that does
    // nothing.
    QPointer<UserProfilePhotoObject> self(this);
    return PictureFileSheetViewController::presentFromViewController(presentingScreen(), [self](const QString& file) {
        if (self)
            self->applySelectedUserProfilePhotoFile(file);
    });
}

bool UserProfilePhotoObject::applySelectedUserProfilePhotoFile(const QString& file)
{
    Error error;
    if (!Pictures::chooseUserPhoto(m_iuser, file, &error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            error, QStringLiteral("alertTitlePictureUnreadable"), presentingScreen());
        return false;
    }
    loadUserPhotoButtonImage();
    if (onPhotoChanged)
        onPhotoChanged(m_iuser);
    return true;
}
