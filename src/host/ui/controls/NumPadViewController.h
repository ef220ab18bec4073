#pragma once

#include "ui/XLNScannerBurst.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/EditDelegateValue.h"
#include "ui/controls/NumPadButtonCodes.h"
#include "ui/controls/NumPadValue.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QHash>
#include <QMap>
#include <QPointer>

#include <optional>

class QGridLayout;

// A number pad, shown as a keyboard over a screen (presentAsKeyboardFromViewController) or embedded in one
// (setChildViewControllerToView). An empty entry is no number. Done checks the bounds of the current mode:
// a number outside them is refused with a message on the pad and is not reported.
//
// Done tells, in this order: the delegate's should-continue question, the edit-value delegate (should
// apply, then did apply, with the model and column set on the pad), the delegate's did-tap; a pad shown as
// a keyboard then closes. The pad leaves the model alone unless setShouldApplyValueToModel(true).
class NumPadViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit NumPadViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;

    // Who is told.
    void setDelegate(NumPadViewControllerDelegate* delegate) { m_delegate = delegate; }
    NumPadViewControllerDelegate* delegate() const { return m_delegate.get(); }
    void setEditTextViewDelegate(EditDelegateValue* delegate) { m_editDelegate = delegate; }
    EditDelegateValue* editTextViewDelegate() const { return m_editDelegate.get(); }

    // What the number is for.
    void setModel(const std::shared_ptr<PersistentRecord>& model) { m_model = model; }
    std::shared_ptr<PersistentRecord> model() const { return m_model; }
    void setColumn(const QString& column) { m_column = column; }
    QString column() const { return m_column; }
    void setEditTableViewItem(EditTableViewItem* item) { m_item = item; }
    EditTableViewItem* editTableViewItem() const { return m_item; }
    // Done writes the number into the model's column before the edit-value delegate hears of it.
    void setShouldApplyValueToModel(bool apply) { m_applyToModel = apply; }

    // Look.
    void setNumPadTitle(const QString& translationKey);
    QString numPadTitle() const { return m_titleKey; }
    // The action keys (erase, clear, done) in a column right of the digits; otherwise in a row below.
    void setEnableRightLayout(bool enable);
    // Plus and minus keys that step the number by one.
    void setUseStepper(bool use);
    // Amount and percent keys, each a mode of its own.
    void setUseAmountPerc(bool use);
    // The typed number is added to the starting number (a quantity scanned on top of what is there).
    void setIsAddingValue(bool adding);
    bool isAddingValue() const { return m_adding; }

    // The number's rules; without a button code for the pad as a whole, with one for that mode only.
    void setDecimalDigits(int digits) { applyDecimalDigitsForButtonCode(digits, {}); }
    void applyDecimalDigits(int digits) { setDecimalDigits(digits); }
    void applyMinValue(std::optional<double> minimum) { applyMinValueForButtonCode(minimum, {}); }
    void applyMaxValue(std::optional<double> maximum) { applyMaxValueForButtonCode(maximum, {}); }
    void applyDecimalDigitsForButtonCode(int digits, const QString& code);
    void applyMinValueForButtonCode(std::optional<double> minimum, const QString& code);
    void applyMaxValueForButtonCode(std::optional<double> maximum, const QString& code);
    // The starting number of a mode, shown when that mode is chosen.
    void applySelectedValueForButtonCode(std::optional<double> value, const QString& code);
    // The custom key: a caption and an image make it appear.
    void applyTranslationKeyForButtonCode(const QString& translationKey, const QString& code);
    void applyImageNameFromBundlePathForButtonCode(const QString& imageName, int bundle, const QString& code);

    // The number shown now (the starting number in adding mode).
    void applySelectedNumber(std::optional<double> number);
    void applySelectedButtonCode(const QString& code);
    QString selectedButtonCode() const { return m_mode; }

    int decimalDigits() const;
    std::optional<double> minValue() const;
    // The mode's or the pad's maximum; without one, the general amount maximum.
    std::optional<double> maxValue() const;
    // The decimal separator key; hidden while the number takes no decimals.
    XLNButton* decimalSeparatorKey() const { return m_separatorKey; }

    // The number typed; in adding mode the starting number plus the typed one.
    std::optional<double> getNumberValue() const;
    QString displayText() const { return m_value.text(); }
    // The message shown for a refused number, empty when none.
    QString errorText() const;

    // Key taps.
    void didDigitTapped(int digit);
    void didDecimalSeparatorTapped();
    void didBackspaceTapped();
    void didClearTapped();
    void didStepperTapped(int direction);
    // Done and the mode keys.
    void didButtonTappedWithCode(const QString& code);
    // Cancel (a pad shown over a screen): closes it, telling no one and changing nothing.
    void didCancelTapped();
    // A scanner's code typed into the pad: see NumPadViewControllerDelegate. A pad over a screen holding a
    // number the hand typed (not the one it was shown with) keeps it, stays and refuses the code with a word.
    void didReceiveScannedCode(const QString& code);
    // Whether the entry holds a number typed (or stepped) on the pad, not the one it was shown with.
    bool holdsTypedNumber() const;

    void presentAsKeyboardFromViewController(XLNViewController* from);
    bool isPresentedAsKeyboard() const { return m_asKeyboard; }

signals:
    void numberChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Digits with a decimal separator and at most `decimals` digits after it: an amount as a hand types it.
    static bool readsAsAmount(const QString& typed, int decimals);
    struct ModeRules {
        std::optional<int> decimals;
        std::optional<double> minimum;
        std::optional<double> maximum;
        std::optional<double> selectedValue;
        QString translationKey;
        QString imageName;
    };
    const ModeRules* modeRules() const;
    void refreshDisplay();
    void rebuildKeys();
    // The keys of rebuildKeys(), each kind into its places of the grid.
    void addDigitKeys(QGridLayout* grid);
    void addStepperKeys(QGridLayout* grid);
    // Erase, clear, Done (and Cancel over a screen): right of the digits or under their `digitRows` rows.
    void addActionKeys(QGridLayout* grid, int digitRows);
    // A row of the pad's mode keys under all the others, when it has modes.
    void addModeKeys(QGridLayout* grid);
    void showError(const Error& error);
    void clearError();
    void tapDone();
    void selectMode(const QString& code);
    XLNButton* makeKey(const QString& caption, const std::function<void()>& action);

    DelegatePointer<NumPadViewControllerDelegate> m_delegate;
    DelegatePointer<EditDelegateValue> m_editDelegate;
    std::shared_ptr<PersistentRecord> m_model;
    QString m_column;
    EditTableViewItem* m_item = nullptr;
    bool m_applyToModel = false;

    QString m_titleKey;
    bool m_rightLayout = true;
    bool m_stepper = false;
    bool m_amountPerc = false;
    bool m_adding = false;
    bool m_asKeyboard = false;

    ModeRules m_base;
    QHash<QString, ModeRules> m_modes;
    QString m_mode;
    NumPadValue m_value;
    // Typed keys are told from a scanner's burst; the value from before a burst's code comes back when it
    // was one (the value before each character of the burst's run: the code's first picks it).
    XLNScannerBurst m_burst;
    QList<NumPadValue> m_valuesBeforeBurst;
    std::optional<double> m_startingNumber;
    Error m_error;

    XLNLabel* m_titleLabel;
    XLNLabel* m_displayLabel;
    XLNLabel* m_startingLabel;
    XLNLabel* m_errorLabel;
    QWidget* m_keys;
    QMap<QString, XLNButton*> m_modeButtons;
    QPointer<XLNButton> m_separatorKey;
};
