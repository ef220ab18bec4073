/*
 * Tests a number pad at two levels: NumPadValue, which turns keys into a text and an optional
 * number, and NumPadViewController, which adds modes, bounds, delegates, writing to a model and
 * presentation. The type() helpers feed a key string to either one. Done first checks the bounds,
 * then asks the pad's delegate, then the edit delegate, and reports back in the reverse order; a
 * refusal ends the chain. PadListener records these calls so that tests can compare the sequence.
 * The last tests lay the pad out in several languages and sizes.
 */
#include "ControlsTestSupport.h"
#include "support/FitCheck.h"
#include "ProbeRecord.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "ui/controls/NumPadViewController.h"

#include <QStringList>

namespace {

// Types a key sequence: digits, "," for the separator, "<" for erase.
void type(NumPadValue& value, const QString& keys)
{
    // Any other character is skipped without a failure, so a mistake in a key string shows only in
    // the result compared later.
    for (const QChar k : keys) {
        if (k.isDigit())
            value.appendDigit(k.digitValue());
        else if (k == QLatin1Char(','))
            value.appendDecimalSeparator();
        else if (k == QLatin1Char('<'))
            value.backspace();
    }
}

// Goes through the pad's own key handlers instead of its value, so effects such as clearing an
// error message are exercised too. The comma means the separator key, whatever character the pad
// displays.
void type(NumPadViewController* pad, const QString& keys)
{
    for (const QChar k : keys) {
        if (k.isDigit())
            pad->didDigitTapped(k.digitValue());
        else if (k == QLatin1Char(','))
            pad->didDecimalSeparatorTapped();
        else if (k == QLatin1Char('<'))
            pad->didBackspaceTapped();
    }
}

TEST(NumPadValueTest, TypedKeysGiveTheTextAndNumberShown)
{
    struct Case {
        int decimals;
        // When empty, setNumber() is not called and the case starts with a blank entry.
        std::optional<double> preset;
        QString keys;
        QString text;
        // Holds std::nullopt for a blank entry, which callers must be able to tell from a typed 0.
        std::optional<double> number;
    };
    // The expected texts also fix the limits: of thirteen digits typed twelve stay, and after
    // "12,34" the 5 is dropped while the rest is kept. The value 2.675 is stored as a double
    // slightly below it, so rounding the exact stored value would give 2,67; the expected 2,68
    // rounds the number as it is written.
    const QList<Case> cases = {
        {2, {}, QString(), QString(), std::nullopt},       // nothing typed is no number, not 0
        {2, {}, "0", "0", 0.0},                             // a typed zero is a number
        {2, {}, "05", "5", 5.0},                            // no leading zeros
        {2, {}, ",5", "0,5", 0.5},
        {2, {}, "12,345", "12,34", 12.34},                  // a third decimal is refused
        {2, {}, "1,,2", "1,2", 1.2},                        // one separator
        {0, {}, "3,4", "34", 34.0},                         // whole numbers: no separator
        {2, {}, "7<", QString(), std::nullopt},             // erased back to nothing
        {2, {}, "1234567890123", "123456789012", 123456789012.0},
        {2, 12.5, QString(), "12,50", 12.5},                // a preset shows with its decimals
        {2, 100.0, QString(), "100", 100.0},
        {2, 12.5, "7", "7", 7.0},                           // the first digit replaces a preset
        {2, 12.5, "<", "12,5", 12.5},                       // erasing edits it
        {2, 2.675, QString(), "2,68", 2.68},                // rounded half away from zero
    };
    for (const Case& c : cases) {
        NumPadValue value(QLatin1Char(','));
        // Set before the preset, so that the preset is rounded and shown with this case's
        // decimals, as 12.5 becomes "12,50" with two.
        value.setDecimalDigits(c.decimals);
        if (c.preset)
            value.setNumber(c.preset);
        type(value, c.keys);
        EXPECT_EQ(value.text(), c.text) << c.keys.toStdString();
        // Two optionals are equal when both are empty or both hold equal numbers, so a missing
        // number cannot pass for 0.0.
        EXPECT_EQ(value.number(), c.number) << c.keys.toStdString();
    }
}

TEST(NumPadValueTest, BoundsRefuseOnlyNumbersOutsideThem)
{
    // Passed along so that a limit in an error message is written as the pad writes numbers: the
    // limit 10.0 appears as "10".
    NumPadValue format(QLatin1Char(','));
    // A blank entry passes even with a minimum of 1, so bounds alone do not make a number
    // mandatory.
    EXPECT_FALSE(NumPadValue::checkBounds(std::nullopt, 1.0, 10.0, format));
    // Both limits are inclusive: 10 and 1 pass, while 10.01 and 0.5 do not.
    EXPECT_FALSE(NumPadValue::checkBounds(10.0, 1.0, 10.0, format));
    EXPECT_FALSE(NumPadValue::checkBounds(1.0, 1.0, 10.0, format));
    const Error above = NumPadValue::checkBounds(10.01, 1.0, 10.0, format);
    EXPECT_EQ(above.messageTranslationKey(), QStringLiteral("alertMessageNumPadMaxValue"));
    EXPECT_EQ(above.arguments(), QStringList{QStringLiteral("10")});
    // The maximum is left out here, so a single bound works without the other.
    EXPECT_EQ(NumPadValue::checkBounds(0.5, 1.0, std::nullopt, format).messageTranslationKey(),
              QStringLiteral("alertMessageNumPadMinValue"));
}

// Records what a pad tells, in order.
struct PadListener : NumPadViewControllerDelegate, EditDelegateValue {
    QStringList calls;
    // Stays invalid until didApply arrives, which lets a test see from the value alone whether
    // Done went through.
    QVariant appliedValue;
    QString appliedColumn;
    std::shared_ptr<PersistentRecord> appliedModel;
    bool refuseValue = false;
    // The one button code to refuse; other codes are let through. It works for mode keys as well
    // as for Done.
    QString refuseCode;
    bool numPadViewControllerShouldContinueWithTappedButtonCode(NumPadViewController*, const QString& code) override
    {
        // Recorded before the answer is given, so a refused key leaves "should:" without a
        // matching "did:".
        calls << QStringLiteral("should:") + code;
        return code != refuseCode;
    }
    void numPadViewControllerDidTappedButtonCode(NumPadViewController*, const QString& code) override
    {
        calls << QStringLiteral("did:") + code;
    }
    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject*, const QVariant&, const QString&, const QString&, const std::shared_ptr<PersistentRecord>&,
        EditTableViewItem*) override
    {
        calls << QStringLiteral("shouldApply");
        // Refusing here comes after the bounds check and the pad delegate's consent, and must
        // still keep the value out of the model.
        return !refuseValue;
    }
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject*, const QVariant& value, const QString&, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem*) override
    {
        calls << QStringLiteral("didApply");
        appliedValue = value;
        appliedColumn = column;
        appliedModel = model;
    }
};

using NumPadTest = ControlsTest;

TEST_F(NumPadTest, EmptyEntryIsReportedAsNoNumber)
{
    auto* pad = newFromXib<NumPadViewController>();
    PadListener listener;
    pad->setDelegate(&listener);
    pad->setEditTextViewDelegate(&listener);
    pad->setColumn(QStringLiteral("amount"));
    pad->applySelectedNumber(40.0);
    // Clearing removes the preset as well, so Done must not fall back to 40.
    pad->didClearTapped();
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);

    EXPECT_EQ(pad->getNumberValue(), std::nullopt);
    // The edit delegate's two calls lie between the pad delegate's two, so when "did:" arrives the
    // value has already been applied.
    EXPECT_EQ(listener.calls, (QStringList{"should:" + NUMPAD_BUTTON_DONE, "shouldApply", "didApply",
                                           "did:" + NUMPAD_BUTTON_DONE}));
    // A variant never assigned is null too, but the call list above proves that didApply ran, so
    // this null was really passed.
    EXPECT_TRUE(listener.appliedValue.isNull());
    EXPECT_EQ(listener.appliedColumn, QStringLiteral("amount"));
    // The pad was never presented, so nothing else closes it and the test deletes it.
    delete pad;
}

TEST_F(NumPadTest, ValueAboveMaximumIsRefusedWithAMessageAndNotReturned)
{
    auto* pad = newFromXib<NumPadViewController>();
    PadListener listener;
    pad->setDelegate(&listener);
    pad->setEditTextViewDelegate(&listener);
    pad->applyMaxValue(100.0);
    pad->applySelectedNumber(80.0);
    // The first digit replaces the preset 80, so the entry is 150 and not 80150.
    type(pad, QStringLiteral("150"));
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);

    // The bounds are checked before anyone is asked, so neither delegate hears of this Done.
    EXPECT_TRUE(listener.calls.isEmpty());
    EXPECT_TRUE(pad->errorText().contains(QStringLiteral("100"))) << pad->errorText().toStdString();
    EXPECT_NE(pad->errorText(), QStringLiteral("alertMessageNumPadMaxValue")); // translated, not the key
    EXPECT_EQ(pad->displayText(), QStringLiteral("150"));                       // kept for correction

    pad->didBackspaceTapped(); // any key clears the message
    EXPECT_TRUE(pad->errorText().isEmpty());
    // The backspace above left "15", so two more erase it and "100" follows. That is exactly the
    // maximum, which is accepted.
    type(pad, QStringLiteral("<<100"));
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_EQ(listener.appliedValue.toDouble(), 100.0);
    delete pad;
}

// A pad whose caller sets no maximum still refuses millions; a device may set its own limit.
TEST_F(NumPadTest, AmountsAboveTheGeneralMaximumAreRefused)
{
    // The shown limit is the text expected inside the message: no thousands separator, and no
    // decimals for a whole number such as 5000.
    struct Case {
        const char* name;
        QVariant setting; // invalid: the built-in 999.999,99
        QString typed;
        bool accepted;
        QString shownLimit;
    } cases[] = {
        {"built-in, at the limit", QVariant(), QStringLiteral("999999,99"), true, QStringLiteral("999999,99")},
        {"built-in, a slip of the finger", QVariant(), QStringLiteral("777777777777"), false,
         QStringLiteral("999999,99")},
        {"device setting", QVariant(5000), QStringLiteral("5000,01"), false, QStringLiteral("5000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settled before the pad is made, so the pad finds the right limit whenever it reads it.
        // The else branch removes a value left by an earlier case or test.
        if (c.setting.isValid())
            SettingsBundle::writeToSettingsValueForKey(c.setting, QStringLiteral("AmountMaximum"));
        else
            SettingsBundle::removeSettingsValueForKey(QStringLiteral("AmountMaximum"));
        auto* pad = newFromXib<NumPadViewController>();
        PadListener listener;
        pad->setEditTextViewDelegate(&listener);
        type(pad, c.typed);
        pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
        // No maximum is applied to this pad, so a valid value means that the general limit let the
        // number through.
        EXPECT_EQ(listener.appliedValue.isValid(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(pad->errorText(), Language::translate(QStringLiteral("alertMessageNumPadMaxValue"))
                                            .arg(c.shownLimit));
        }
        delete pad;
    }
    // The last case leaves 5000 in the settings, which would otherwise limit the pads of later
    // tests.
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("AmountMaximum"));
}

TEST_F(NumPadTest, SeparatorKeyIsOfferedOnlyWhereTheNumberTakesDecimals)
{
    auto* pad = newFromXib<NumPadViewController>();
    // A Qt widget counts as visible only when its ancestors are shown, so without this the checks
    // on the separator key would fail whatever the pad decides.
    pad->show();
    ASSERT_NE(pad->decimalSeparatorKey(), nullptr);
    EXPECT_TRUE(pad->decimalSeparatorKey()->isVisible());
    pad->setDecimalDigits(0);
    EXPECT_FALSE(pad->decimalSeparatorKey()->isVisible());
    // With no decimals the comma is ignored while the digits around it are kept, hence "125" and
    // not "12".
    type(pad, QStringLiteral("12,5"));
    EXPECT_EQ(pad->displayText(), QStringLiteral("125"));
    // A mode of its own may take decimals again.
    pad->applyDecimalDigitsForButtonCode(2, NUMPAD_BUTTON_PERC);
    // The general setting is still 0 decimals, but the selected mode has its own 2, which takes
    // precedence and brings the key back.
    pad->applySelectedButtonCode(NUMPAD_BUTTON_PERC);
    EXPECT_TRUE(pad->decimalSeparatorKey()->isVisible());
    delete pad;
}

TEST_F(NumPadTest, GreekPadTypesWithAComma)
{
    // The comma expected below follows from the language, so the test stops here if the language
    // is not Greek.
    ASSERT_EQ(SettingsBundle::languageSelection(), QStringLiteral("el"));
    auto* pad = newFromXib<NumPadViewController>();
    pad->applySelectedNumber(3.25);
    EXPECT_EQ(pad->displayText(), QStringLiteral("3,25"));
    // The 7 replaces the preset 3,25, and the comma then continues the new number.
    type(pad, QStringLiteral("7,5"));
    EXPECT_EQ(pad->displayText(), QStringLiteral("7,5"));
    EXPECT_EQ(pad->getNumberValue(), 7.5);
    delete pad;
}

TEST_F(NumPadTest, ModelIsWrittenOnlyWhenAskedAndNeverWithARefusedValue)
{
    auto probe = ProbeRecord::create();
    probe->setAmount(40.0);
    PadListener listener;
    // Runs one whole visit to the pad: make it, preset the model's amount, type, press Done,
    // delete it. The probe and the listener are shared between visits, so each step starts from
    // what the previous one left.
    auto donePad = [&](bool applyToModel, const QString& keys) {
        auto* pad = newFromXib<NumPadViewController>();
        pad->setDelegate(&listener);
        pad->setEditTextViewDelegate(&listener);
        pad->setModel(probe);
        pad->setColumn(QStringLiteral("amount"));
        pad->setShouldApplyValueToModel(applyToModel);
        pad->applySelectedNumber(probe->amount());
        type(pad, keys);
        pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
        delete pad;
    };

    // The caller reads the number and decides (the opening screen compares it with the expected amount).
    donePad(false, QStringLiteral("12"));
    EXPECT_EQ(probe->amount(), 40.0);
    // The delegate receives the model even though the pad did not write to it, so the caller can
    // do so itself.
    EXPECT_EQ(listener.appliedModel, probe);
    EXPECT_EQ(listener.appliedValue.toDouble(), 12.0);

    donePad(true, QStringLiteral("15"));
    EXPECT_EQ(probe->amount(), 15.0);

    listener.refuseValue = true;
    // Drops the calls of the first two visits, since the checks below look for entries that those
    // had recorded.
    listener.calls.clear();
    donePad(true, QStringLiteral("99"));
    // The amount is still the 15 of the second visit: the edit delegate's refusal prevents the
    // write as well as both "did" calls.
    EXPECT_EQ(probe->amount(), 15.0);
    EXPECT_FALSE(listener.calls.contains(QStringLiteral("didApply")));
    EXPECT_FALSE(listener.calls.contains("did:" + NUMPAD_BUTTON_DONE));
}

TEST_F(NumPadTest, ModesKeepTheirOwnBoundsAndStartingNumbers)
{
    auto* pad = newFromXib<NumPadViewController>();
    PadListener listener;
    pad->setDelegate(&listener);
    pad->setUseAmountPerc(true);
    pad->applyDecimalDigitsForButtonCode(2, NUMPAD_BUTTON_PERC);
    // The maximum of 50 and the start of 20 belong to the amount mode alone; the percent mode gets
    // no maximum of its own.
    pad->applyMaxValueForButtonCode(50.0, NUMPAD_BUTTON_AMOUNT);
    pad->applySelectedValueForButtonCode(20.0, NUMPAD_BUTTON_AMOUNT);
    pad->applySelectedButtonCode(NUMPAD_BUTTON_PERC);
    // Applied while the percent mode is selected. Switching to the amount must then show 20 and
    // not carry this 10 along.
    pad->applySelectedNumber(10.0);

    // Nothing typed yet: a mode shows its own starting number.
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_AMOUNT);
    EXPECT_EQ(pad->selectedButtonCode(), NUMPAD_BUTTON_AMOUNT);
    EXPECT_EQ(pad->getNumberValue(), 20.0);
    type(pad, QStringLiteral("75"));
    // The mode change above was recorded as well, so the list is emptied to let the check below
    // speak of Done alone.
    listener.calls.clear();
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_FALSE(pad->errorText().isEmpty()); // 75 is above the amount's 50
    EXPECT_TRUE(listener.calls.isEmpty());

    // A typed figure stays when its unit changes: 75 € becomes 75 %, within the percent mode.
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_PERC);
    // The 75 that was just refused as an amount passes here, because the limit of 50 stays with
    // its mode and the error goes with the switch.
    EXPECT_EQ(pad->getNumberValue(), 75.0);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_TRUE(pad->errorText().isEmpty());
    EXPECT_EQ(pad->getNumberValue(), 75.0);
    // Returns to the amount mode, so that the refused change below has a different mode to go to.
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_AMOUNT);

    // A delegate that refuses a mode change keeps the pad as it is.
    listener.refuseCode = NUMPAD_BUTTON_PERC;
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_PERC);
    EXPECT_EQ(pad->selectedButtonCode(), NUMPAD_BUTTON_AMOUNT);
    delete pad;
}

TEST_F(NumPadTest, AddingModeAddsTheTypedNumberToTheStartingOne)
{
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDecimalDigits(0);
    pad->applySelectedNumber(4.0);
    pad->setIsAddingValue(true);
    // Before anything is typed the result is the starting number itself, not 4 added to a preset
    // 4.
    EXPECT_EQ(pad->getNumberValue(), 4.0);
    // In this mode a digit does not replace the start: 4 + 3 gives 7, where the usual behaviour
    // would give 3.
    type(pad, QStringLiteral("3"));
    EXPECT_EQ(pad->getNumberValue(), 7.0);
    delete pad;
}

TEST_F(NumPadTest, KeyboardPadClosesAfterDoneButNotAfterARefusal)
{
    auto host = newFromXib<XLNViewController>();
    host->setParent(window.get());
    auto* pad = newFromXib<NumPadViewController>();
    // Turns null when the pad is destroyed. A pad presented this way disposes of itself after
    // Done, so the test neither deletes it nor uses the raw pointer afterwards.
    QPointer<NumPadViewController> guard(pad);
    pad->applyMaxValue(5.0);
    pad->presentAsKeyboardFromViewController(host);
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), 1);

    type(pad, QStringLiteral("9"));
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    // Gives a deferred close the chance to happen, so the pad's survival after the refused 9 is
    // real.
    GuiTestApplication::processEvents();
    // Fatal on purpose, since the lines below use the pad and would otherwise work on a destroyed
    // object.
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(TopContainerViewController::visibleContainers().size(), 1);

    // Erases the 9 and types 5, which equals the maximum and is accepted.
    type(pad, QStringLiteral("<5"));
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
}

TEST_F(NumPadTest, KeyboardPadCancelClosesTellingNoOneAndLeavingTheModelAsItWas)
{
    auto host = newFromXib<XLNViewController>();
    host->setParent(window.get());
    auto model = std::make_shared<ProbeRecord>();
    model->setColumnValue(QStringLiteral("amount"), 12.5);
    auto* pad = newFromXib<NumPadViewController>();
    QPointer<NumPadViewController> guard(pad);
    PadListener listener;
    pad->setDelegate(&listener);
    pad->setEditTextViewDelegate(&listener);
    pad->setModel(model);
    pad->setColumn(QStringLiteral("amount"));
    // With this on, Done would write to the model, so an unchanged 12.5 at the end shows that
    // Cancel took another path.
    pad->setShouldApplyValueToModel(true);
    pad->presentAsKeyboardFromViewController(host);
    type(pad, QStringLiteral("99"));

    // Found by object name, so renaming the button in the pad breaks this test.
    auto* cancel = pad->findChild<XLNButton*>(QStringLiteral("numPadCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_GE(cancel->height(), XLNMinimumTouchSize);
    // A real click passes through the button's signal, so its connection is tested along with the
    // closing.
    cancel->click();
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
    EXPECT_TRUE(listener.calls.isEmpty());
    EXPECT_EQ(model->columnValue(QStringLiteral("amount")).toDouble(), 12.5);
}



TEST_F(NumPadTest, EveryKeyAndTheLongestNumberReadWhole)
{
    auto host = newFromXib<XLNViewController>();
    host->setParent(window.get());
    // The two layouts get different names, so a reported problem tells which one it belongs to.
    for (bool right : {true, false}) {
        expectFitsEverywhere(window.get(), right ? QStringLiteral("numPad") : QStringLiteral("numPadBelow"),
                             [&]() -> QWidget* {
                                 auto* pad = newFromXib<NumPadViewController>();
                                 pad->setEnableRightLayout(right);
                                 // The mode keys and the stepper are both switched on, as more
                                 // keys leave less room for each.
                                 pad->setUseAmountPerc(true);
                                 pad->setUseStepper(true);
                                 pad->setNumPadTitle(QStringLiteral("labelAmount"));
                                 pad->presentAsKeyboardFromViewController(host);
                                 // Ten digits, a separator and two decimals fill the display. Done
                                 // is not pressed, so the general maximum does not come into play.
                                 type(pad, QStringLiteral("1234567890,99"));
                                 return nullptr;
                             });
    }
}
// A pad shown over a screen stands whole in the window, above its bottom edge, with every key the same
// size or larger than a digit key (the stepper's − and + too), in both languages and both sizes.
TEST_F(NumPadTest, EveryPadStandsWholeInTheWindowWithKeysAsLargeAsADigit)
{
    auto host = newFromXib<XLNViewController>();
    host->setParent(window.get());
    struct Case {
        const char* name;
        bool right;
        bool stepper;
        bool amountPerc;
        // Has a default so that the cases without a third mode key can leave it out.
        bool custom = false; // a third mode key, as the document discount's "Final amount"
    };
    for (const Case& c : {Case{"plain", true, false, false}, Case{"stepper", true, true, false},
                          Case{"modes", true, true, true}, Case{"below", false, true, true},
                          Case{"discount", true, false, true, true}}) {
        // The first lambda builds and shows the pad, the second closes what is open, and the third
        // measures and returns its findings. Building anew for each combination keeps one layout
        // from influencing the next.
        const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
            window.get(), QStringLiteral("numPadWhole-") + QLatin1String(c.name),
            [&]() -> QWidget* {
                auto* pad = newFromXib<NumPadViewController>();
                pad->setEnableRightLayout(c.right);
                pad->setUseAmountPerc(c.amountPerc);
                pad->setUseStepper(c.stepper);
                pad->setNumPadTitle(QStringLiteral("labelAmount"));
                if (c.custom) {
                    pad->applyTranslationKeyForButtonCode(QStringLiteral("labelFinalPayment"), NUMPAD_BUTTON_CUSTOM);
                    pad->applyImageNameFromBundlePathForButtonCode(QStringLiteral("netPayIco"), 1, NUMPAD_BUTTON_CUSTOM);
                    pad->applyDecimalDigitsForButtonCode(2, NUMPAD_BUTTON_CUSTOM);
                }
                // With a maximum of 10 the typed 99 is refused, so the pad stays open with its
                // message, which needs extra room.
                pad->applyMaxValue(10.0);
                pad->presentAsKeyboardFromViewController(host);
                type(pad, QStringLiteral("99"));
                pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE); // the refusal's message shows too
                return window.get();
            },
            [] {
                for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                    container->dismissWithReturnedObject();
            },
            [&](QWidget* root) {
                // Findings are collected as text instead of asserted one by one, so a single run
                // lists all the problems of a case.
                QStringList found = FitCheck::notWholeOnScreen(root);
                const auto containers = TopContainerViewController::visibleContainers();
                // Leaves at once, because the lines below take the last container and an empty
                // list has none.
                if (containers.isEmpty())
                    return found << QStringLiteral("no pad shown");
                QWidget* panel = containers.last()->panel();
                auto* pad = qobject_cast<NumPadViewController*>(containers.last()->containerXLNViewController());
                // Translates the panel's position into the window's coordinates, so that it can be
                // compared with root->rect().
                const QRect inWindow(panel->mapTo(root, QPoint(0, 0)), panel->size());
                // The margin is tested only for a pad that lies inside, so one pad does not get
                // both messages. In a window 600 px high the bottom row is 599, so the pad may
                // reach down to row 583.
                if (!root->rect().contains(inWindow))
                    found << QStringLiteral("pad %1x%2 at %3,%4 leaves the window")
                                 .arg(inWindow.width()).arg(inWindow.height()).arg(inWindow.x()).arg(inWindow.y());
                else if (inWindow.bottom() > root->rect().bottom() - 16)
                    found << QStringLiteral("pad runs to the window's bottom edge (its frame is not seen)");
                // A panel can lie inside the window and still squeeze its contents, which this
                // catches by comparing the height the pad needs with the height it got.
                if (pad && pad->minimumSizeHint().height() > panel->height())
                    found << QStringLiteral("pad needs %1 px high, has %2")
                                 .arg(pad->minimumSizeHint().height()).arg(panel->height());
                // The key marked 5 serves as the measure. It is found in a loop of its own,
                // because the keys compared below may come before it in the list.
                QSize digit;
                for (XLNButton* key : panel->findChildren<XLNButton*>())
                    if (key->text() == QLatin1String("5"))
                        digit = key->size();
                for (XLNButton* key : panel->findChildren<XLNButton*>()) {
                    // Hidden keys, such as those of a feature that is switched off, have no
                    // meaningful size.
                    if (!key->isVisible())
                        continue;
                    // One pixel less is tolerated, and the height asked for stops at 64. With a
                    // digit of 80x70, a key of 79x63 passes, while one 78 wide or 62 high is
                    // reported.
                    if (key->width() + 1 < digit.width() || key->height() + 1 < std::min(digit.height(), 64))
                        found << QStringLiteral("key \"%1\" is %2x%3, a digit %4x%5")
                                     .arg(key->text()).arg(key->width()).arg(key->height())
                                     .arg(digit.width()).arg(digit.height());
                }
                return found;
            });
        EXPECT_TRUE(problems.isEmpty()) << c.name << ":\n" << problems.join(QLatin1Char('\n')).toStdString();
    }
}
} // namespace
