#pragma once

#include "ui/XLNViewController.h"

#include <QList>

#include <functional>

class QVBoxLayout;

// The device's general settings, one full page of the till: the language, the PIN lock and its idle
// minutes, and the pages the modules register (card terminals, printers), each opened by its class name.
// The language, the lock and the minutes apply and are kept at once; a page keeps its own save.
class GeneralSettingsViewController : public XLNViewController {
    Q_OBJECT
public:
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("GeneralSettingsViewController"); }

    // A page of the list: its caption, the registered screen behind it and the row's value as the saved
    // settings hold it ("1 active"). Registered once, in order.
    static void registerPage(const QString& titleKey, const QString& storyboardIdentifier,
                             std::function<QString()> displayValue);
    static void clearRegisteredPages();
    // The minutes the idle lock offers, 0 being "never".
    static QList<int> idleMinuteSteps();

    explicit GeneralSettingsViewController(QWidget* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void applyLanguage() override;

    void selectLanguage(const QString& code);
    void setPinLockActive(bool active);
    // One step of the idle minutes up (+1) or down (-1).
    void stepIdleMinutes(int direction);
    // Opens a page; null when its screen is not installed.
    XLNViewController* openPage(int index);

    // The page rows' value labels, for the list's own refresh and for tests.
    QList<XLNButton*> pageButtons() const { return m_pageButtons; }

private:
    void refresh();
    XLNButton* choiceButton(const QString& key, const QString& name);
    void showChoice(XLNButton* button, bool chosen);
    // The page's sections, each added to `layout` of the scroll's page `content`.
    void addLanguageChoice(QVBoxLayout* layout, QWidget* content);
    void addPinLockChoice(QVBoxLayout* layout, QWidget* content);
    void addIdleMinutes(QVBoxLayout* layout, QWidget* content);
    // A row per registered page, under a caption when there is any.
    void addPageRows(QVBoxLayout* layout, QWidget* content);

    XLNButton* m_greek = nullptr;
    XLNButton* m_english = nullptr;
    XLNButton* m_pinOn = nullptr;
    XLNButton* m_pinOff = nullptr;
    XLNButton* m_idleDown = nullptr;
    XLNButton* m_idleUp = nullptr;
    XLNLabel* m_idleValue = nullptr;
    QList<XLNButton*> m_pageButtons;
    QList<XLNLabel*> m_pageValues;
};
