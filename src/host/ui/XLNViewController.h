#pragma once

#include "core/Error.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "db/PersistentRecord.h"
#include "ui/XLNTouch.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

class QScrollArea;
class QVBoxLayout;
class XLNNavigationBar;
class XLNNavigationController;
class XLNViewController;
class TopContainerViewController;

// The smallest side of anything a finger must hit at the counter.
constexpr int XLNMinimumTouchSize = 48;

// Posted by the language switch; live screens and views re-apply their texts.
inline const QString& LanguageDidChangeNotification = Language::LanguageDidChangeNotification;

// ---------------------------------------------------------------------------------------------------
// Theme helpers shared by every widget of the kit. Colour names may carry an opacity ("name||50").

namespace XLNTheme {
void applyThemeBackgroundColorName(QWidget* widget, const QString& colorName);
void applyThemeTextColorName(QWidget* widget, const QString& colorName);
void applyThemeFontName(QWidget* widget, const QString& fontRole);
// Numeric colour codes of the host theme: code n is the theme colour "themeColor<n>".
QString themeColorNameForCode(int code);
void applyThemeBackgroundColor(QWidget* widget, int code);
void applyThemeTextColor(QWidget* widget, int code);
} // namespace XLNTheme

// ---------------------------------------------------------------------------------------------------
// Leaf controls. Each keeps its translation key and theme names, so a language or theme change only has
// to call applyLanguage() / applySkin() on it.

class XLNLabel : public QLabel {
    Q_OBJECT
public:
    explicit XLNLabel(QWidget* parent = nullptr);
    explicit XLNLabel(const QString& translationKey, QWidget* parent = nullptr);

    // The text becomes the translation of the key, now and after every language switch.
    void applyTranslationKey(const QString& key);
    QString translationKey() const { return m_translationKey; }
    void applyThemeTextColorName(const QString& colorName);
    void applyThemeBackgroundColorName(const QString& colorName);
    void applyThemeFontName(const QString& fontRole);

    virtual void applySkin();
    virtual void applyLanguage();

    // Amounts and dates: one line whose font shrinks (down to the minimum scale) until the text fits the
    // label; turning it on turns word wrap off. Labels in the amount font do it by default.
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    bool adjustsFontSizeToFitWidth() const;
    void setMinimumScaleFactor(qreal factor) { m_minimumScale = qBound<qreal>(0.1, factor, 1.0); update(); }
    qreal minimumScaleFactor() const { return m_minimumScale; }
    // Titles: one line ending in an ellipsis when it is too long (text() stays whole); marks the label as
    // eliding on purpose for the fit check.
    void setElidesAtEnd(bool elides);
    bool elidesAtEnd() const { return m_elides; }
    // The font the text is drawn in now (smaller than font() while it shrinks to fit).
    QFont fittedFont() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawsItself() const;
    QString m_translationKey;
    QString m_textColorName;
    QString m_backgroundColorName;
    QString m_fontRole;
    int m_adjusts = -1; // -1 follows the font role
    bool m_elides = false;
    qreal m_minimumScale = 0.5;
};

class XLNButton : public QPushButton {
    Q_OBJECT
public:
    explicit XLNButton(QWidget* parent = nullptr);
    explicit XLNButton(const QString& translationKey, QWidget* parent = nullptr);

    void applyTranslationKey(const QString& key);
    QString translationKey() const { return m_translationKey; }
    void applyThemeTextColorName(const QString& colorName);
    void applyThemeBackgroundColorName(const QString& colorName);
    void applyThemeFontName(const QString& fontRole);
    void applyImageName(const QString& imageName);
    QString imageName() const { return m_imageName; }

    virtual void applySkin();
    virtual void applyLanguage();

    // Styles. Primary: filled in the theme's colours (the default). Secondary: light fill and a frame.
    // Destructive: red, for an action that loses something (its text names the verb).
    enum Style { Primary, Secondary, Destructive };
    void applyButtonStyle(Style style);
    Style buttonStyle() const { return m_style; }
    // An amount shown on a button reads at its right edge, like every amount; the button keeps its flat fill.
    void setTextAlignedRight(bool right);
    // Its text drawn larger than its role's size by `scale` (a form that grows with a large screen).
    void setFontScale(qreal scale);
    // The font the text is drawn in now: smaller than the role's font while a long text shrinks to fit.
    QFont fittedFont() const;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize textArea() const;
    XLNTapGuard m_tapGuard;
    Style m_style = Primary;
    bool m_textRight = false;
    qreal m_fontScale = 1.0;
    QFont baseFont() const;
    QString m_translationKey;
    QString m_textColorName = QStringLiteral("buttonTextColor");
    QString m_backgroundColorName = QStringLiteral("buttonBackgroundColor");
    QString m_fontRole = QStringLiteral("fontButton");
    QString m_imageName;
};

class XLNTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit XLNTextField(QWidget* parent = nullptr);

    void applyPlaceholderTranslationKey(const QString& key);
    QString placeholderTranslationKey() const { return m_placeholderKey; }
    void applyThemeTextColorName(const QString& colorName);
    void applyThemeBackgroundColorName(const QString& colorName);
    void applyThemeFontName(const QString& fontRole);
    // A secret field: the characters are hidden and never shown back.
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return echoMode() != QLineEdit::Normal; }

    virtual void applySkin();
    virtual void applyLanguage();

private:
    QString m_placeholderKey;
    QString m_textColorName = QStringLiteral("textFieldTextColor");
    QString m_backgroundColorName = QStringLiteral("textFieldBackgroundColor");
    QString m_fontRole = QStringLiteral("fontBody");
};

class XLNImageView : public QLabel {
    Q_OBJECT
public:
    explicit XLNImageView(QWidget* parent = nullptr);

    // A theme image by name, scaled to the view and kept in proportion.
    void applyImageName(const QString& imageName);
    QString imageName() const { return m_imageName; }
    // Paints the image's opaque pixels in a theme colour (for one-colour logos and icons).
    void applyTintColorName(const QString& colorName);
    void setImage(const QPixmap& pixmap);
    // A picture of its own (an item's, a user's photo; see Pictures) untinted when there is one, else the
    // named theme image.
    void showPictureOrImageName(const QPixmap& picture, const QString& imageName);
    // Per-state images: setCurrentState shows the image named for that state, or none for a state without one.
    void setImageNameForState(const QString& imageName, int state);
    void setCurrentState(int state);
    int currentState() const { return m_state; }

    virtual void applySkin();

    // The view's own minimum, never the picture's size: a fixed-size view keeps its size in a layout and a
    // free one takes the room it is given.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSizeHint() const override { return minimumSize(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshPixmap();
    QString m_imageName;
    QString m_tintColorName;
    QPixmap m_source;
    QMap<int, QString> m_stateImages;
    int m_state = 0;
};

// ---------------------------------------------------------------------------------------------------
// Views and cells. Made with newFromXib<T>(...): construction, then awakeFromNib, applySkin, applyLanguage.

class XLNView : public QWidget {
    Q_OBJECT
public:
    explicit XLNView(QWidget* parent = nullptr);
    ~XLNView() override;

    // Once, after the constructor (newFromXib calls it; a first show calls it for views made with new).
    void xlnDidConstruct();
    bool isAwake() const { return m_awake; }

    // Each override calls the base first. The base of applySkin/applyLanguage refreshes the kit's labels,
    // buttons, text fields and images inside this view.
    virtual void awakeFromNib() {}
    virtual void applySkin();
    virtual void applyLanguage();

    void applyThemeBackgroundColorName(const QString& colorName);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool findParentScreen() const;
    bool m_awake = false;
    QString m_backgroundColorName;
};

struct XLNIndexPath {
    int section = 0;
    int row = 0;
    int item() const { return row; }
    bool operator==(const XLNIndexPath& o) const { return section == o.section && row == o.row; }
    bool operator!=(const XLNIndexPath& o) const { return !(*this == o); }
};

// Press, tap and selection state that list and grid cells share.
struct XLNCellTouch {
    QPointF pressPosition;
    bool pressed = false;
    bool selected = false;
    QString selectedColorName = QStringLiteral("cellSelectedBackgroundColor");
    XLNTapGuard guard;

    void press(const QMouseEvent* event);
    // True when the release ends a tap inside the cell, not a drag that scrolls the list.
    bool release(const QWidget* cell, const QMouseEvent* event);
    // True when the selection changed.
    bool setSelected(bool value);
    void paint(QWidget* cell) const;
};

class XLNTableViewCell : public XLNView {
    Q_OBJECT
public:
    explicit XLNTableViewCell(QWidget* parent = nullptr);

    // Shows the cell's current model; called after the owner set it.
    virtual void updateUI() {}

    XLNIndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(const XLNIndexPath& indexPath) { m_indexPath = indexPath; }
    bool isSelected() const { return m_touch.selected; }
    virtual void setSelected(bool selected);
    // The theme colour of a selected cell's background.
    void setSelectedBackgroundColorName(const QString& name) { m_touch.selectedColorName = name; }
    void setReuseIdentifier(const QString& id) { m_reuseIdentifier = id; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }

signals:
    void tapped(XLNTableViewCell* cell);
    // The cell's selection changed, whoever changed it (its list keeps count of its selected rows).
    void selectedChanged(XLNTableViewCell* cell, bool selected);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    XLNCellTouch m_touch;
    XLNIndexPath m_indexPath;
    QString m_reuseIdentifier;
};

class XLNCollectionViewCell : public XLNView {
    Q_OBJECT
public:
    explicit XLNCollectionViewCell(QWidget* parent = nullptr);

    virtual void updateUI() {}

    XLNIndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(const XLNIndexPath& indexPath) { m_indexPath = indexPath; }
    bool isSelected() const { return m_touch.selected; }
    virtual void setSelected(bool selected);
    void setSelectedBackgroundColorName(const QString& name) { m_touch.selectedColorName = name; }

signals:
    void tapped(XLNCollectionViewCell* cell);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    XLNCellTouch m_touch;
    XLNIndexPath m_indexPath;
};

// ---------------------------------------------------------------------------------------------------
// Navigation item: what the screen's bar shows. One left item (2 close, 3 back) and one right item
// (4 text button, 7 image button); NoItem where there is none.

class XLNNavigationItem : public QObject {
    Q_OBJECT
public:
    enum Type { Close = 2, Back = 3, Right = 4, ImageButton = 7 };
    static constexpr int NoItem = std::numeric_limits<int>::max();

    explicit XLNNavigationItem(QObject* parent = nullptr);

    void addNavigationItemType(int type);
    // Type 4 with its caption (default "buttonDone"); other types take the key as their caption too.
    void addNavigationItemTypeWithTranslationKey(int type, const QString& translationKey);
    void addNavigationItemTypeWithImageName(int type, const QString& imageName);
    // The bundle number is kept for callers that pass it; every image comes from the one theme table.
    void addNavigationItemTypeWithImageNameFromImageBundlePath(int type, const QString& imageName, int bundle);
    void removeNavigationItemType(int type);

    void applyNavigationTitle(const QString& translationKey);
    QString titleKey() const { return m_titleKey; }
    // A ready text for the title (a document number); wins over the key when set.
    void applyNavigationTitleText(const QString& text);
    QString titleText() const { return m_titleText; }

    int leftNavigationItemType() const { return m_leftType; }
    int rightNavigationItemType() const { return m_rightType; }
    QString leftTranslationKey() const { return m_leftKey; }
    QString rightTranslationKey() const { return m_rightKey; }
    QString leftImageName() const { return m_leftImage; }
    QString rightImageName() const { return m_rightImage; }

    void rightBarButtonEnable(bool enable);
    void rightBarButtonVisible(bool visible);
    void leftBarButtonEnable(bool enable);
    void leftBarButtonVisible(bool visible);
    bool isRightBarButtonEnabled() const { return m_rightEnabled; }
    bool isRightBarButtonVisible() const { return m_rightVisible; }
    bool isLeftBarButtonEnabled() const { return m_leftEnabled; }
    bool isLeftBarButtonVisible() const { return m_leftVisible; }
    bool isEmpty() const;

signals:
    void changed();

private:
    QString m_titleKey;
    QString m_titleText;
    int m_leftType = NoItem;
    int m_rightType = NoItem;
    QString m_leftKey;
    QString m_rightKey;
    QString m_leftImage;
    QString m_rightImage;
    bool m_rightEnabled = true;
    bool m_rightVisible = true;
    bool m_leftEnabled = true;
    bool m_leftVisible = true;
};

// ---------------------------------------------------------------------------------------------------
// The screen base. Build your content inside view() (it has no layout yet); the navigation bar sits above
// it and shows only when the navigation item has a title or an item.
//
// Hook order: postInit (by newFromXib/newViewController, or at load for screens made with new), loadView,
// viewDidLoad, applySkin, applyLanguage (first load), then on every show viewWillAppear and, the first time,
// viewWillAppearForFirstTime; after the show viewDidAppear and, the first time, viewDidAppearForFirstTime.
// Every override calls the base first.

class XLNViewController : public QWidget {
    Q_OBJECT
public:
    explicit XLNViewController(QWidget* parent = nullptr);
    ~XLNViewController() override;

    // Once, after the constructor.
    void xlnDidConstruct();
    // Loads the view now (postInit first when it has not run): loadView, viewDidLoad, applySkin, applyLanguage.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_loaded; }
    bool hasAppeared() const { return m_appeared; }

    // The content area of the screen.
    QWidget* view() const { return m_contentView; }

    // Hooks.
    virtual void postInit() {}
    // Builds the screen's widgets (before viewDidLoad); subclasses add to what the base built.
    virtual void loadView() {}
    virtual void viewDidLoad() {}
    virtual void applySkin();
    virtual void applyLanguage();
    virtual void viewWillAppear() {}
    virtual void viewWillAppearForFirstTime() {}
    virtual void viewDidAppear() {}
    virtual void viewDidAppearForFirstTime() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    // Notifications asked with registerNotification arrive here on the GUI thread, told apart by name.
    void registerNotification(const QString& name);
    void unregisterNotification(const QString& name = {});
    virtual void notificationCenter(const Notification& notification) { Q_UNUSED(notification); }
    // The synchroniser's notifications for screens registered with it.
    virtual void synchroNotificationCenter(const Notification& notification) { Q_UNUSED(notification); }
    void postNotificationNamed(const QString& name, const QVariant& mainModel = {}) const;

    // Navigation.
    XLNNavigationItem* xlnNavigationItem() const { return m_navigationItem; }
    void applyNavigationTitle(const QString& key) { m_navigationItem->applyNavigationTitle(key); }
    void addNavigationItemType(int type) { m_navigationItem->addNavigationItemType(type); }
    void rightBarButtonEnable(bool enable) { m_navigationItem->rightBarButtonEnable(enable); }
    void rightBarButtonVisible(bool visible) { m_navigationItem->rightBarButtonVisible(visible); }
    void leftBarButtonEnable(bool enable) { m_navigationItem->leftBarButtonEnable(enable); }
    // The bar's buttons (null while the item has none); for tests and for screens that style them.
    XLNButton* leftBarButton() const;
    XLNButton* rightBarButton() const;
    XLNNavigationBar* navigationBar() const { return m_navigationBar; }
    // Hides the bar whatever the item holds (a login form inside the start-up screen).
    void setNavigationBarHidden(bool hidden);
    bool isNavigationBarHidden() const;
    XLNNavigationController* xlnNavigationController() const;
    void setXlnNavigationController(XLNNavigationController* controller);

    // Bar taps. Close (type 2) with nullptr or any sender closes the screen in its container: the top
    // container dismisses, else a navigation controller pops it, else a window closes. Back (3) pops.
    virtual void didCloseButtonTapped(QObject* sender);
    virtual void didBackButtonTapped(QObject* sender);
    virtual void didDoneButtonTapped(QObject* sender) { Q_UNUSED(sender); }
    virtual void didImageButtonTapped(QObject* sender) { Q_UNUSED(sender); }
    // Whether the container showing this screen may close now (a lock screen refuses while locked).
    virtual bool canBeDismissed() const { return true; }
    // Whether a tap outside its sheet may close this screen (as its ✕ would): only when nothing would be
    // lost. The base says no once the user has typed into one of its fields; a screen that holds other work
    // (a payment under way, a list being built) answers no while it does.
    virtual bool dismissesOnOutsideTap() const;
    // Closes as the close button does, without a sender.
    void closeVC() { didCloseButtonTapped(nullptr); }

    // Presentation links, kept by TopContainerViewController. The container is this screen's own, or that of
    // the navigation controller or parent screen holding it.
    TopContainerViewController* topContainerViewController() const;
    void setTopContainerViewController(TopContainerViewController* container);
    XLNViewController* presentedViewController() const { return m_presented; }
    void setPresentedViewController(XLNViewController* vc) { m_presented = vc; }
    XLNViewController* presentingViewController() const { return m_presenting; }
    void setPresentingViewController(XLNViewController* vc) { m_presenting = vc; }
    // This screen, or the last XLNViewController reached by following presentedViewController.
    XLNViewController* topMostPresentedViewController();

    // Children embedded in one of this screen's areas (fill the area).
    void setChildViewControllerToView(XLNViewController* child, QWidget* container);
    void removeChildViewControllersFromView(QWidget* container);
    QList<XLNViewController*> childViewControllers() const;
    XLNViewController* parentXLNViewController() const { return m_parentViewController; }

    // Saving from a screen: the list in one transaction. On failure the records keep their values and
    // marks (a retry writes them again), the failure is logged and false comes back; the caller chooses
    // whether to reset the records and what to tell the user.
    bool updateModelsArray(const RecordList& records);
    bool updateModelsArray(const RecordList& records, Error* error);
    bool deleteModelsArray(const RecordList& records);
    bool deleteModelsArray(const RecordList& records, Error* error);
    // Logs a failed save (a warning with the technical detail; never a secret).
    virtual void logUpdateError(const QString& text) const;

    // Class-level names for newViewController; subclasses hide them with their own.
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return {}; }

signals:
    void viewControllerWillClose(XLNViewController* vc);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Puts the content inside a vertical scroll area (XLNScrollViewController).
    void embedContentInScrollArea();
    QScrollArea* contentScrollArea() const { return m_scrollArea; }

private:
    QVBoxLayout* m_rootLayout = nullptr;
    XLNNavigationBar* m_navigationBar = nullptr;
    QWidget* m_contentView = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    XLNNavigationItem* m_navigationItem = nullptr;
    QPointer<XLNNavigationController> m_navigationController;
    QPointer<TopContainerViewController> m_topContainer;
    QPointer<XLNViewController> m_presented;
    QPointer<XLNViewController> m_presenting;
    QPointer<XLNViewController> m_parentViewController;
    QList<QPointer<XLNViewController>> m_children;
    bool m_constructed = false;
    bool m_loaded = false;
    bool m_appeared = false;
    bool m_didAppearOnce = false;
};

// A screen whose content scrolls vertically (forms taller than the popup).
class XLNScrollViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit XLNScrollViewController(QWidget* parent = nullptr);
    QScrollArea* scrollView() const { return contentScrollArea(); }
};

// ---------------------------------------------------------------------------------------------------
// Class constructors. newFromXib<T>(args...) constructs T and runs its post-construction hook (postInit for
// screens, awakeFromNib + applySkin + applyLanguage for views and cells). newViewController<T>(storyboard,
// identifier) uses the factory registered under that pair when there is one (a module may register a
// subclass), else T itself.

template <class T, class... Args>
T* newFromXib(Args&&... args)
{
    static_assert(std::is_base_of_v<XLNViewController, T> || std::is_base_of_v<XLNView, T>,
                  "newFromXib makes screens and views of the kit");
    T* object = new T(std::forward<Args>(args)...);
    object->xlnDidConstruct();
    return object;
}

class ViewControllerRegistry {
public:
    using Factory = std::function<XLNViewController*()>;
    static void registerViewController(const QString& storyboardName, const QString& identifier, Factory factory);
    static void unregisterViewController(const QString& storyboardName, const QString& identifier);
    // A new screen from the registered factory (postInit done), or nullptr when none is registered.
    static XLNViewController* instantiate(const QString& storyboardName, const QString& identifier);
};

template <class T>
T* newViewController(const QString& storyboardName = T::storyboardName(),
                     const QString& identifier = T::storyboardIdentifier())
{
    static_assert(std::is_base_of_v<XLNViewController, T>, "newViewController makes screens");
    if (XLNViewController* made = ViewControllerRegistry::instantiate(storyboardName, identifier)) {
        if (T* typed = dynamic_cast<T*>(made))
            return typed;
        delete made;
    }
    return newFromXib<T>();
}
