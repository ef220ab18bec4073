/*
 * Builds the settings screen and keeps its controls in step with the stored settings. loadView
 * makes the widgets once, with one row for each page registered by then; a press goes to a method
 * that stores the new value, and refresh then reads the state back and redraws it. Because the
 * controls are redrawn from what is in force and not from the press, a failed write shows the old
 * choice again. The registered pages are one list shared by all instances, and a page's position
 * in it ties together its row, its value label and the index given to openPage.
 */
#include "settings/GeneralSettingsViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One row's data. `displayValue` may be empty, and the row then shows no value; otherwise it is
// called at each refresh, so it should be quick.
struct SettingsPageEntry {
    QString titleKey;
    QString identifier;
    std::function<QString()> displayValue;
};

QList<SettingsPageEntry>& settingsPages()
{
    // Made at the first call, so a page can be registered during static initialisation, whatever
    // the order of the source files.
    static QList<SettingsPageEntry> pages;
    return pages;
}

XLNLabel* settingsSectionLabel(const QString& key, QWidget* parent)
{
    auto* label = new XLNLabel(key, parent);
    label->setContentsMargins(0, 12, 0, 0);
    label->applyThemeFontName(QStringLiteral("fontSubtitle"));
    label->setWordWrap(true);
    return label;
}

// Built on view() and moved into the scroll's page: the kit's buttons take their skin from the screen.
QWidget* settingsWidgetOnPage(QWidget* widget, QWidget* content)
{
    // The new parent also takes ownership: the widget is deleted with the page's content.
    widget->setParent(content);
    return widget;
}

} // namespace

void GeneralSettingsViewController::registerPage(const QString& titleKey, const QString& storyboardIdentifier,
                                                 std::function<QString()> displayValue)
{
    // The identifier is the key: a second registration is dropped, even with another caption or
    // value function, and the first keeps its place.
    for (const auto& page : std::as_const(settingsPages())) {
        if (page.identifier == storyboardIdentifier)
            return;
    }
    settingsPages().append({titleKey, storyboardIdentifier, std::move(displayValue)});
}

void GeneralSettingsViewController::clearRegisteredPages()
{
    // Rows already on a loaded screen stay; openPage and refresh check their indexes against the
    // list for that reason.
    settingsPages().clear();
}

QList<int> GeneralSettingsViewController::idleMinuteSteps()
{
    // Must stay in ascending order: the first and last entries are the limits at which refresh
    // disables the buttons, and stepIdleMinutes takes the first match of its scan as the nearest
    // step.
    return {0, 1, 2, 3, 5, 10, 15, 20, 30, 45, 60};
}

GeneralSettingsViewController::GeneralSettingsViewController(QWidget* parent) : XLNViewController(parent) {}

// An empty `key` is for buttons whose text is not translated: the languages carry theirs in the
// "choiceText" property, and the minute buttons set a sign directly.
XLNButton* GeneralSettingsViewController::choiceButton(const QString& key, const QString& name)
{
    auto* b = new XLNButton(key, view());
    b->setObjectName(name);
    b->setMinimumHeight(56);
    b->setMinimumWidth(160);
    return b;
}

void GeneralSettingsViewController::showChoice(XLNButton* button, bool chosen)
{
    // The chosen one is filled and marked, the other framed: the state reads without colour too.
    button->applyThemeBackgroundColorName(chosen ? QStringLiteral("accentColor")
                                                 : QStringLiteral("buttonSecondaryBackground"));
    button->applyThemeTextColorName(chosen ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
    // setChecked does not emit clicked, the signal the choices are connected to, so a redraw never
    // starts another change.
    button->setChecked(chosen);
    const QString key = button->translationKey();
    // The word is fetched afresh each time rather than taken from the button's text, which may
    // already carry the tick; repeated refreshes would otherwise add one tick after another.
    const QString word = key.isEmpty() ? button->property("choiceText").toString() : Language::translate(key);
    button->setText(chosen ? QStringLiteral("✓ ") + word : word);
}

void GeneralSettingsViewController::loadView()
{
    auto* outer = new QVBoxLayout(view());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(view());
    // The content takes the width of the viewport, so the rows fill the page and only the height
    // scrolls when it has to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    XLNTouch::enableTouchScrolling(scroll);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The order of these calls is the order on the screen. The stretch after them keeps the
    // sections at the top when the page is taller than they are.
    addLanguageChoice(layout, content);
    addPinLockChoice(layout, content);
    addIdleMinutes(layout, content);
    addPageRows(layout, content);
    layout->addStretch();
}

void GeneralSettingsViewController::addLanguageChoice(QVBoxLayout* layout, QWidget* content)
{
    layout->addWidget(settingsWidgetOnPage(settingsSectionLabel(QStringLiteral("labelSettingsLanguage"), view()), content));
    auto* languages = new QHBoxLayout;
    // The key is empty because these names must not follow the current language; showChoice then
    // reads "choiceText".
    m_greek = choiceButton({}, QStringLiteral("languageGreek"));
    m_english = choiceButton({}, QStringLiteral("languageEnglish"));
    // Each language is named in itself, so that a user who cannot read the other finds his own.
    m_greek->setProperty("choiceText", QStringLiteral("Ελληνικά"));
    m_english->setProperty("choiceText", QStringLiteral("English"));
    for (XLNButton* b : {m_greek, m_english}) {
        // A checkable button flips its own state when pressed, even if it was the chosen one. The
        // refresh that ends selectLanguage puts the pair right again.
        b->setCheckable(true);
        languages->addWidget(settingsWidgetOnPage(b, content));
    }
    languages->addStretch();
    layout->addLayout(languages);
    connect(m_greek, &QPushButton::clicked, this, [this] { selectLanguage(QStringLiteral("el")); });
    connect(m_english, &QPushButton::clicked, this, [this] { selectLanguage(QStringLiteral("en")); });
}

void GeneralSettingsViewController::addPinLockChoice(QVBoxLayout* layout, QWidget* content)
{
    layout->addWidget(settingsWidgetOnPage(settingsSectionLabel(QStringLiteral("labelSettingsPinLock"), view()), content));
    auto* pin = new QHBoxLayout;
    m_pinOn = choiceButton(QStringLiteral("labelSettingsOn"), QStringLiteral("pinLockOn"));
    m_pinOff = choiceButton(QStringLiteral("labelSettingsOff"), QStringLiteral("pinLockOff"));
    // Two separate checkable buttons with no button group: that just one of them is chosen comes
    // from refresh, which passes `pin` to one and its opposite to the other.
    for (XLNButton* b : {m_pinOn, m_pinOff}) {
        b->setCheckable(true);
        pin->addWidget(settingsWidgetOnPage(b, content));
    }
    pin->addStretch();
    layout->addLayout(pin);
    connect(m_pinOn, &QPushButton::clicked, this, [this] { setPinLockActive(true); });
    connect(m_pinOff, &QPushButton::clicked, this, [this] { setPinLockActive(false); });
}

void GeneralSettingsViewController::addIdleMinutes(QVBoxLayout* layout, QWidget* content)
{
    layout->addWidget(
        settingsWidgetOnPage(settingsSectionLabel(QStringLiteral("labelSettingsIdleMinutes"), view()), content));
    auto* idle = new QHBoxLayout;
    m_idleDown = choiceButton({}, QStringLiteral("idleMinutesDown"));
    m_idleUp = choiceButton({}, QStringLiteral("idleMinutesUp"));
    m_idleDown->setText(QStringLiteral("−"));
    m_idleUp->setText(QStringLiteral("+"));
    for (XLNButton* b : {m_idleDown, m_idleUp}) {
        // Overrides the width of 160 set by choiceButton, as these two carry a single sign. They
        // are not checkable, for they step a value and hold no state.
        b->setMinimumWidth(72);
        b->applyButtonStyle(XLNButton::Secondary);
    }
    m_idleValue = new XLNLabel(content);
    m_idleValue->setObjectName(QStringLiteral("idleMinutesValue"));
    m_idleValue->setAlignment(Qt::AlignCenter);
    // The fixed minimum keeps the plus button from shifting as the text changes between "never"
    // and a number of minutes.
    m_idleValue->setMinimumWidth(200);
    m_idleValue->applyThemeFontName(QStringLiteral("fontSubtitle"));
    idle->addWidget(settingsWidgetOnPage(m_idleDown, content));
    idle->addWidget(m_idleValue);
    idle->addWidget(settingsWidgetOnPage(m_idleUp, content));
    idle->addStretch();
    layout->addLayout(idle);
    connect(m_idleDown, &QPushButton::clicked, this, [this] { stepIdleMinutes(-1); });
    connect(m_idleUp, &QPushButton::clicked, this, [this] { stepIdleMinutes(1); });
}

void GeneralSettingsViewController::addPageRows(QVBoxLayout* layout, QWidget* content)
{
    if (!settingsPages().isEmpty())
        layout->addWidget(
            settingsWidgetOnPage(settingsSectionLabel(QStringLiteral("labelSettingsDevices"), view()), content));
    // The rows are made from the list as it stands now; a page registered after the view has
    // loaded gets no row in this instance.
    for (int i = 0; i < settingsPages().size(); ++i) {
        // The whole row is one target: the caption, the page's value and the arrow lie on the button.
        auto* row = new XLNButton(view());
        row->setObjectName(QStringLiteral("settingsPage_") + settingsPages().at(i).identifier);
        row->applyButtonStyle(XLNButton::Secondary);
        row->setMinimumHeight(64);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 16, 6);
        auto* title = new XLNLabel(settingsPages().at(i).titleKey, row);
        title->applyThemeFontName(QStringLiteral("fontButton"));
        auto* value = new XLNLabel(row);
        value->setObjectName(QStringLiteral("pageValue"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* arrow = new XLNImageView(row);
        arrow->setFixedSize(20, 20);
        arrow->applyImageName(QStringLiteral("rightArrowButton"));
        // Mouse events pass through the three children to the row button under them. The casts
        // give the braced list one element type, which the loop needs.
        for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(value), static_cast<QWidget*>(arrow)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(title, 1);
        line->addWidget(value);
        line->addWidget(arrow);
        layout->addWidget(settingsWidgetOnPage(row, content));
        // Both lists grow together, so entry i of each belongs to registered page i, the index
        // which the click handler captures by value.
        m_pageButtons << row;
        m_pageValues << value;
        connect(row, &QPushButton::clicked, this, [this, i] { openPage(i); });
    }
}

void GeneralSettingsViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelGeneralSettings"));
    xlnNavigationItem()->addNavigationItemTypeWithImageNameFromImageBundlePath(XLNNavigationItem::Close,
                                                                             QStringLiteral("homeIcon"), 3);
    // The widgets exist from here on, so this is the first refresh that can fill them.
    refresh();
}

void GeneralSettingsViewController::viewWillAppear()
{
    XLNViewController::viewWillAppear();
    // Back from a page: its row tells what it holds now.
    refresh();
}

void GeneralSettingsViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The ticked words, the minutes text and the page values are put together in code, so they
    // have to be built again in the new language.
    refresh();
}

void GeneralSettingsViewController::refresh()
{
    // The language may change before the view is loaded. loadView makes all the controls in one
    // pass, so this pointer stands for the others too.
    if (!m_greek)
        return;
    const QString language = Language::currentLanguage();
    showChoice(m_greek, language == QLatin1String("el"));
    showChoice(m_english, language == QLatin1String("en"));
    const bool pin = GlobalsDelegateObject::isPinSecurityActive();
    showChoice(m_pinOn, pin);
    showChoice(m_pinOff, !pin);
    const int minutes = IdleTimeMonitor::idleTimeMinutes();
    // 0 reads as "never", 1 has a text of its own for the singular, and from 2 on the number is
    // put into the common text.
    m_idleValue->setText(minutes == 0 ? Language::translate(QStringLiteral("labelSettingsIdleNever"))
                                      : minutes == 1 ? Language::translate(QStringLiteral("labelSettingsOneMinute"))
                                      : Language::translate(QStringLiteral("labelSettingsMinutes")).arg(minutes));
    // The limits are compared by value, not by position, so a stored value outside the list still
    // works: at 90 minutes up is disabled, while down leads to 60.
    m_idleDown->setEnabled(minutes > idleMinuteSteps().constFirst());
    m_idleUp->setEnabled(minutes < idleMinuteSteps().constLast());
    // Both sizes are tested because the registered list can shrink or grow after the rows were
    // made.
    for (int i = 0; i < m_pageValues.size() && i < settingsPages().size(); ++i) {
        const auto& displayValue = settingsPages().at(i).displayValue;
        m_pageValues.at(i)->setText(displayValue ? displayValue() : QString());
    }
}

void GeneralSettingsViewController::selectLanguage(const QString& code)
{
    // A code without texts, or the language already in use, changes nothing and shows no alert.
    if (Language::hasLanguage(code) && Language::currentLanguage() != code) {
        Error error;
        // Tested before the switch, so that the screens do not change to a language that the
        // settings could not keep.
        if (!SettingsBundle::checkWritableWithError(&error)) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                error, QStringLiteral("labelGeneralSettings"), this);
        } else {
            // Every screen on show takes the new texts at once.
            Language::setCurrentLanguage(code);
        }
    }
    refresh();
}

void GeneralSettingsViewController::setPinLockActive(bool active)
{
    Error error;
    // The setting is written first and the running state follows only on success, so the two do
    // not part: after a failed write the lock goes on as it was.
    if (!SettingsBundle::writeToSettingsValueForKey(active, GlobalsDelegateObject::PinSecurityActiveKey, &error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            error, QStringLiteral("labelGeneralSettings"), this);
    } else {
        GlobalsDelegateObject::setPinSecurityActive(active);
    }
    refresh();
}

void GeneralSettingsViewController::stepIdleMinutes(int direction)
{
    const int minutes = IdleTimeMonitor::idleTimeMinutes();
    const QList<int> steps = idleMinuteSteps();
    // Stays equal to `minutes` when no step lies that way, and then nothing is written or
    // announced.
    int next = minutes;
    // A value typed into the settings file between two steps moves to the nearest step that way.
    if (direction > 0) {
        // The first larger step is the nearest one: from 10 or from 12 it is 15, and from 60 there
        // is none.
        for (int step : steps) {
            if (step > minutes) {
                next = step;
                break;
            }
        }
    } else {
        // Read from the end, the first smaller step is the nearest: from 12 it is 10, from 90 it
        // is 60.
        for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
            if (*it < minutes) {
                next = *it;
                break;
            }
        }
    }
    if (next != minutes) {
        Error error;
        // The new minutes are announced only once they are stored, so listeners do not take up a
        // value that was not kept.
        if (!SettingsBundle::writeToSettingsValueForKey(next, IdleTimeMonitor::IdleTimeMinutesKey, &error))
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                error, QStringLiteral("labelGeneralSettings"), this);
        else
            postNotificationNamed(IdleTimeMonitor::IdleTimeMinutesDidChangeNotif, next);
    }
    refresh();
}

XLNViewController* GeneralSettingsViewController::openPage(int index)
{
    // An index out of range returns null without an alert, unlike a page whose screen cannot be
    // made.
    if (index < 0 || index >= settingsPages().size())
        return nullptr;
    // A copy, so the entry stays valid even if the registered list changes while the page is being
    // made.
    const SettingsPageEntry entry = settingsPages().at(index);
    XLNViewController* page = ViewControllerRegistry::instantiate(QString(), entry.identifier);
    if (!page) {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, entry.titleKey,
                                          QStringLiteral("alertMessageMenuScreenNotAvailable"), this);
        return nullptr;
    }
    page->loadViewIfNeeded();
    // The way back names where it leads.
    page->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Back,
                                                                      QStringLiteral("labelGeneralSettings"));
    // Inside a navigation controller the page is pushed onto its stack; without one it is
    // presented over this screen at almost full size.
    if (XLNNavigationController* navigation = xlnNavigationController())
        navigation->pushViewController(page);
    else
        TopContainerViewController::presentVCWithSizeFromVC(page, TopContainerViewController::AlmostFull, this);
    return page;
}
