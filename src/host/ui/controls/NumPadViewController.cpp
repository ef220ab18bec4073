#include "ui/controls/NumPadViewController.h"
#include "ui/XLNRetire.h"

#include "core/GeneralAppSettingsPlist.h"
#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNScanRouter.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int KeySize = 64;

QString captionKeyForMode(const QString& code)
{
    if (code == NUMPAD_BUTTON_AMOUNT)
        return QStringLiteral("buttonNumPadAmount");
    if (code == NUMPAD_BUTTON_PERC)
        return QStringLiteral("buttonNumPadPerc");
    return {};
}

} // namespace

NumPadViewController::NumPadViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_value(GlobalFormatters::decimalFormatter().decimalSeparator())
    , m_titleLabel(new XLNLabel(view()))
    , m_displayLabel(new XLNLabel(view()))
    , m_startingLabel(new XLNLabel(view()))
    , m_errorLabel(new XLNLabel(view()))
    , m_keys(new QWidget(view()))
{
    setFocusPolicy(Qt::StrongFocus);
    XLNScanRouter::markTakesCodes(this);
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->hide();
    m_displayLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_displayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_displayLabel->setMinimumHeight(KeySize);
    m_startingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_startingLabel->hide();
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->hide();

    layout->addWidget(m_titleLabel);
    layout->addWidget(m_startingLabel);
    layout->addWidget(m_displayLabel);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_keys, 1);
    new QGridLayout(m_keys);
    rebuildKeys();
}

void NumPadViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    refreshDisplay();
}

void NumPadViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    m_value.setDecimalSeparator(GlobalFormatters::decimalFormatter().decimalSeparator());
    rebuildKeys();
    refreshDisplay();
}

void NumPadViewController::applySkin()
{
    XLNViewController::applySkin();
    m_errorLabel->applyThemeTextColorName(QStringLiteral("errorLabelColor"));
}

// ---- settings

void NumPadViewController::setNumPadTitle(const QString& translationKey)
{
    m_titleKey = translationKey;
    m_titleLabel->applyTranslationKey(translationKey);
    m_titleLabel->setVisible(!translationKey.isEmpty());
}

void NumPadViewController::setEnableRightLayout(bool enable)
{
    m_rightLayout = enable;
    rebuildKeys();
}

void NumPadViewController::setUseStepper(bool use)
{
    m_stepper = use;
    rebuildKeys();
}

void NumPadViewController::setUseAmountPerc(bool use)
{
    m_amountPerc = use;
    if (use && m_mode.isEmpty())
        m_mode = NUMPAD_BUTTON_AMOUNT;
    rebuildKeys();
    refreshDisplay();
}

void NumPadViewController::setIsAddingValue(bool adding)
{
    if (m_adding == adding)
        return;
    m_adding = adding;
    // In adding mode the number shown becomes the starting number and the entry starts empty.
    if (adding) {
        m_startingNumber = m_value.number();
        m_value.clear();
    } else {
        m_value.setNumber(m_startingNumber);
        m_startingNumber.reset();
    }
    refreshDisplay();
}

void NumPadViewController::applyDecimalDigitsForButtonCode(int digits, const QString& code)
{
    (code.isEmpty() ? m_base : m_modes[code]).decimals = qMax(0, digits);
    refreshDisplay();
}

void NumPadViewController::applyMinValueForButtonCode(std::optional<double> minimum, const QString& code)
{
    (code.isEmpty() ? m_base : m_modes[code]).minimum = minimum;
}

void NumPadViewController::applyMaxValueForButtonCode(std::optional<double> maximum, const QString& code)
{
    (code.isEmpty() ? m_base : m_modes[code]).maximum = maximum;
}

void NumPadViewController::applySelectedValueForButtonCode(std::optional<double> value, const QString& code)
{
    if (code.isEmpty()) {
        applySelectedNumber(value);
        return;
    }
    m_modes[code].selectedValue = value;
    if (code == m_mode)
        applySelectedNumber(value);
}

void NumPadViewController::applyTranslationKeyForButtonCode(const QString& translationKey, const QString& code)
{
    m_modes[code].translationKey = translationKey;
    rebuildKeys();
}

void NumPadViewController::applyImageNameFromBundlePathForButtonCode(const QString& imageName, int bundle,
                                                                     const QString& code)
{
    Q_UNUSED(bundle);
    m_modes[code].imageName = imageName;
    rebuildKeys();
}

void NumPadViewController::applySelectedNumber(std::optional<double> number)
{
    clearError();
    m_value.setDecimalDigits(decimalDigits());
    if (m_adding) {
        m_startingNumber = number;
        m_value.clear();
    } else {
        m_value.setNumber(number);
    }
    refreshDisplay();
}

void NumPadViewController::applySelectedButtonCode(const QString& code)
{
    selectMode(code);
}

namespace {

// The chosen mode is filled and marked; the others framed: the mode reads at a glance.
void showNumPadModeButton(XLNButton* button, bool chosen)
{
    button->setChecked(chosen);
    button->applyThemeBackgroundColorName(chosen ? QStringLiteral("accentColor")
                                                 : QStringLiteral("buttonSecondaryBackground"));
    button->applyThemeTextColorName(chosen ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
}

} // namespace

void NumPadViewController::selectMode(const QString& code)
{
    // A number the user typed stays when the mode changes: he chose the unit after the figure.
    const bool typed = !m_value.isEmpty() && !m_value.replacesOnNextInput();
    m_mode = code;
    clearError();
    m_value.setDecimalDigits(decimalDigits());
    const ModeRules* rules = modeRules();
    // (A typed figure was kept by setDecimalDigits, cut to the new mode's decimals.)
    if (!typed && m_adding)
        m_value.clear();
    else if (!typed)
        m_value.setNumber(rules ? rules->selectedValue : std::nullopt);
    for (auto it = m_modeButtons.begin(); it != m_modeButtons.end(); ++it)
        showNumPadModeButton(it.value(), it.key() == m_mode);
    refreshDisplay();
}

const NumPadViewController::ModeRules* NumPadViewController::modeRules() const
{
    const auto it = m_modes.constFind(m_mode);
    return it == m_modes.constEnd() ? nullptr : &it.value();
}

int NumPadViewController::decimalDigits() const
{
    const ModeRules* rules = modeRules();
    if (rules && rules->decimals)
        return *rules->decimals;
    return m_base.decimals.value_or(2);
}

std::optional<double> NumPadViewController::minValue() const
{
    const ModeRules* rules = modeRules();
    return rules && rules->minimum ? rules->minimum : m_base.minimum;
}

std::optional<double> NumPadViewController::maxValue() const
{
    const ModeRules* rules = modeRules();
    const std::optional<double> own = rules && rules->maximum ? rules->maximum : m_base.maximum;
    // No till takes an amount of millions: a slip of the finger must not become a booked amount.
    return own ? own : std::optional<double>(GeneralAppSettingsPlist::amountMaximum());
}

std::optional<double> NumPadViewController::getNumberValue() const
{
    const std::optional<double> typed = m_value.number();
    if (!m_adding)
        return typed;
    if (!typed)
        return m_startingNumber;
    return m_startingNumber.value_or(0.0) + *typed;
}

QString NumPadViewController::errorText() const
{
    return m_error ? m_error.errorMessage() : QString();
}

// ---- keys

void NumPadViewController::didDigitTapped(int digit)
{
    clearError();
    m_value.setDecimalDigits(decimalDigits());
    if (m_value.appendDigit(digit))
        refreshDisplay();
}

void NumPadViewController::didDecimalSeparatorTapped()
{
    clearError();
    m_value.setDecimalDigits(decimalDigits());
    if (m_value.appendDecimalSeparator())
        refreshDisplay();
}

void NumPadViewController::didBackspaceTapped()
{
    clearError();
    m_value.backspace();
    refreshDisplay();
}

void NumPadViewController::didClearTapped()
{
    clearError();
    m_value.clear();
    refreshDisplay();
}

void NumPadViewController::didStepperTapped(int direction)
{
    clearError();
    m_value.setDecimalDigits(decimalDigits());
    m_value.step(direction < 0 ? -1.0 : 1.0);
    refreshDisplay();
}

void NumPadViewController::didButtonTappedWithCode(const QString& code)
{
    if (code == NUMPAD_BUTTON_DONE) {
        tapDone();
        return;
    }
    if (auto* d = m_delegate.get(); d && !d->numPadViewControllerShouldContinueWithTappedButtonCode(this, code))
        return;
    if (code == NUMPAD_BUTTON_AMOUNT || code == NUMPAD_BUTTON_PERC || code == NUMPAD_BUTTON_CUSTOM)
        selectMode(code);
    if (auto* d = m_delegate.get())
        d->numPadViewControllerDidTappedButtonCode(this, code);
}

void NumPadViewController::tapDone()
{
    const std::optional<double> number = getNumberValue();
    const Error outOfBounds = NumPadValue::checkBounds(number, minValue(), maxValue(), m_value);
    if (outOfBounds) {
        showError(outOfBounds);
        return;
    }
    QPointer<NumPadViewController> self(this);
    if (auto* d = m_delegate.get();
        d && !d->numPadViewControllerShouldContinueWithTappedButtonCode(this, NUMPAD_BUTTON_DONE))
        return;
    if (!self)
        return;

    const QVariant value = number ? QVariant(*number) : QVariant();
    const QString display = number ? m_value.formatNumber(*number) : QString();
    EditDelegateValue* edit = m_editDelegate.get();
    if (edit
        && !edit->editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, value, display, m_column, m_model, m_item))
        return;
    if (m_applyToModel && m_model && !m_column.isEmpty())
        m_model->setColumnValue(m_column, value);
    if (edit)
        edit->editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, value, display, m_column, m_model, m_item);
    if (!self)
        return;
    if (auto* d = m_delegate.get())
        d->numPadViewControllerDidTappedButtonCode(this, NUMPAD_BUTTON_DONE);
    if (self && m_asKeyboard)
        didCloseButtonTapped(nullptr);
}

bool NumPadViewController::readsAsAmount(const QString& typed, int decimals)
{
    const qsizetype separator = typed.indexOf(QRegularExpression(QStringLiteral("[,.]")));
    if (decimals <= 0 || separator <= 0)
        return false;
    static const QRegularExpression amount(QStringLiteral("^[0-9]+[,.][0-9]+$"));
    return amount.match(typed).hasMatch() && typed.size() - separator - 1 <= decimals;
}

void NumPadViewController::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
        if (m_burst.character(text.at(0), event->timestamp()))
            m_valuesBeforeBurst.clear();
        m_valuesBeforeBurst.append(m_value);
    }
    // An amount with its decimals ("12,50") is what a hand typed, however fast it came: no code reads so.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_burst.enter(event->timestamp())
        && !readsAsAmount(m_burst.code(), decimalDigits())) {
        didReceiveScannedCode(m_burst.code());
        return;
    }
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
        didDigitTapped(event->key() - Qt::Key_0);
    else if (text == QLatin1String(",") || text == QLatin1String("."))
        didDecimalSeparatorTapped();
    else if (event->key() == Qt::Key_Backspace)
        didBackspaceTapped();
    else if (event->key() == Qt::Key_Delete)
        didClearTapped();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    else if (event->key() == Qt::Key_Escape && m_asKeyboard)
        didCancelTapped();
    else if (m_stepper && text == QLatin1String("+"))
        didStepperTapped(1);
    else if (m_stepper && text == QLatin1String("-"))
        didStepperTapped(-1);
    else
        XLNViewController::keyPressEvent(event);
}

// ---- view

void NumPadViewController::showError(const Error& error)
{
    m_error = error;
    m_errorLabel->setText(error.errorMessage());
    m_errorLabel->show();
}

void NumPadViewController::clearError()
{
    if (!m_error)
        return;
    m_error = {};
    m_errorLabel->clear();
    m_errorLabel->hide();
}

void NumPadViewController::refreshDisplay()
{
    m_displayLabel->setText(m_value.text());
    // A number without decimals offers no separator key.
    if (m_separatorKey)
        m_separatorKey->setVisible(decimalDigits() > 0);
    if (m_adding) {
        const QString starting = m_startingNumber ? m_value.formatNumber(*m_startingNumber) : QStringLiteral("0");
        m_startingLabel->setText(starting + QStringLiteral(" +"));
        m_startingLabel->show();
    } else {
        m_startingLabel->hide();
    }
    emit numberChanged();
}

XLNButton* NumPadViewController::makeKey(const QString& caption, const std::function<void()>& action)
{
    auto* key = new XLNButton(m_keys);
    key->setText(caption);
    key->setMinimumSize(KeySize, KeySize);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    key->setFocusPolicy(Qt::NoFocus);
    connect(key, &QPushButton::clicked, this, action);
    return key;
}

void NumPadViewController::rebuildKeys()
{
    auto* grid = static_cast<QGridLayout*>(m_keys->layout());
    // The key whose tap led here may be among them.
    XLNRetire::layoutItems(grid);
    m_modeButtons.clear();
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    // Digits share the width evenly; the action keys carry words and get twice as much.
    // Below the digits they take no column of their own.
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, column < 3 ? 1 : m_rightLayout ? 2 : 0);

    addDigitKeys(grid);
    const int digitRows = m_stepper ? 5 : 4;
    if (m_stepper)
        addStepperKeys(grid);
    addActionKeys(grid, digitRows);
    addModeKeys(grid);
}

void NumPadViewController::addDigitKeys(QGridLayout* grid)
{
    static const int digits[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {-1, 0, -2}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int d = digits[r][c];
            if (d >= 0) {
                grid->addWidget(makeKey(QString::number(d), [this, d] { didDigitTapped(d); }), r, c);
            } else if (d == -1) {
                m_separatorKey = makeKey(QString(m_value.decimalSeparator()), [this] { didDecimalSeparatorTapped(); });
                m_separatorKey->setVisible(decimalDigits() > 0);
                grid->addWidget(m_separatorKey, r, c);
            }
        }
    }
}

void NumPadViewController::addStepperKeys(QGridLayout* grid)
{
    // − and + in a row of their own under the digits, each as large as a digit key or larger: two keys
    // sharing one digit's place were half as wide as the others.
    auto* steps = new QWidget(m_keys);
    auto* row = new QHBoxLayout(steps);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* minus = makeKey(QStringLiteral("−"), [this] { didStepperTapped(-1); });
    auto* plus = makeKey(QStringLiteral("+"), [this] { didStepperTapped(1); });
    minus->setObjectName(QStringLiteral("numPadMinus"));
    plus->setObjectName(QStringLiteral("numPadPlus"));
    minus->setParent(steps);
    plus->setParent(steps);
    row->addWidget(minus);
    row->addWidget(plus);
    grid->addWidget(steps, 4, 0, 1, 3);
}

void NumPadViewController::addActionKeys(QGridLayout* grid, int digitRows)
{
    auto* erase = makeKey(QStringLiteral("⌫"), [this] { didBackspaceTapped(); });
    // "C" as on any till keypad: short enough for the key in every language.
    auto* clear = makeKey(QStringLiteral("C"), [this] { didClearTapped(); });
    auto* done = makeKey(Language::translate(QStringLiteral("buttonDone")),
                         [this] { didButtonTappedWithCode(NUMPAD_BUTTON_DONE); });
    done->setObjectName(QStringLiteral("numPadDone"));
    done->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
    done->applyThemeTextColorName(QStringLiteral("accentTextColor"));
    // A pad shown over a screen has a way out that changes nothing.
    XLNButton* cancel = nullptr;
    if (m_asKeyboard) {
        cancel = makeKey(Language::translate(QStringLiteral("buttonCancel")), [this] { didCancelTapped(); });
        cancel->setObjectName(QStringLiteral("numPadCancel"));
        cancel->applyButtonStyle(XLNButton::Secondary);
    }
    if (m_rightLayout) {
        grid->addWidget(erase, 0, 3);
        grid->addWidget(clear, 1, 3);
        if (cancel) {
            grid->addWidget(cancel, 2, 3);
            grid->addWidget(done, 3, 3, digitRows - 3, 1);
        } else {
            grid->addWidget(done, 2, 3, digitRows - 2, 1);
        }
    } else {
        grid->addWidget(erase, digitRows, 0);
        grid->addWidget(clear, digitRows, 1);
        grid->addWidget(done, digitRows, 2);
        if (cancel)
            grid->addWidget(cancel, digitRows + 1, 0, 1, 3);
    }
}

void NumPadViewController::addModeKeys(QGridLayout* grid)
{
    QStringList modes;
    if (m_amountPerc)
        modes << NUMPAD_BUTTON_AMOUNT << NUMPAD_BUTTON_PERC;
    const auto custom = m_modes.constFind(NUMPAD_BUTTON_CUSTOM);
    if (custom != m_modes.constEnd() && (!custom->translationKey.isEmpty() || !custom->imageName.isEmpty()))
        modes << NUMPAD_BUTTON_CUSTOM;
    if (modes.isEmpty())
        return;
    auto* bar = new QWidget(m_keys);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const QString& code : modes) {
        const ModeRules rules = m_modes.value(code);
        const QString key = rules.translationKey.isEmpty() ? captionKeyForMode(code) : rules.translationKey;
        XLNButton* button = makeKey(QString(), [this, code] { didButtonTappedWithCode(code); });
        button->setParent(bar);
        button->applyTranslationKey(key);
        if (!rules.imageName.isEmpty())
            button->applyImageName(rules.imageName);
        button->setCheckable(true);
        showNumPadModeButton(button, code == m_mode);
        // The mode follows the pad's own state, never the button's toggling.
        connect(button, &QPushButton::toggled, button, [this, button, code] {
            button->setChecked(code == m_mode);
        });
        row->addWidget(button);
        m_modeButtons.insert(code, button);
    }
    grid->addWidget(bar, grid->rowCount(), 0, 1, m_rightLayout ? 4 : 3);
}

void NumPadViewControllerDelegate::numPadViewControllerDidReceiveScannedCode(NumPadViewController* pad,
                                                                            const QString& code)
{
    XLNScanRouter::deliver(code, pad);
}

void NumPadViewController::didReceiveScannedCode(const QString& code)
{
    // A code is never a quantity: the digits it typed go, and the pad shows what it showed before the
    // code's first key (keys the hand typed just before it stay).
    if (!m_valuesBeforeBurst.isEmpty())
        m_value = m_valuesBeforeBurst.value(m_burst.codeStart(), m_valuesBeforeBurst.first());
    m_valuesBeforeBurst.clear();
    m_burst.reset();
    refreshDisplay();
    // Over a screen, a number the hand typed and has not given yet is the cashier's: the pad stays with it,
    // and the code is refused in words that say so. A pad within a screen covers nothing: its number stays
    // as it is while the screen takes the code (a card's number beside its amount).
    if (m_asKeyboard && holdsTypedNumber()) {
        XLNScanRouter::refuse(QStringLiteral("alertMessageScanPadTyped"), this);
        return;
    }
    // Otherwise a pad over a screen closes as Cancel does, and the code is handed on.
    QPointer<NumPadViewController> self(this);
    QPointer<QWidget> window = this->window();
    didCancelTapped();
    if (!self)
        return;
    if (auto* d = m_delegate.get())
        d->numPadViewControllerDidReceiveScannedCode(this, code);
    else
        XLNScanRouter::deliver(code, window);
}

bool NumPadViewController::holdsTypedNumber() const
{
    return !m_value.isEmpty() && !m_value.replacesOnNextInput();
}

void NumPadViewController::didCancelTapped()
{
    // Nothing is reported or written: the screen keeps what it had.
    if (m_asKeyboard)
        didCloseButtonTapped(nullptr);
}

void NumPadViewController::presentAsKeyboardFromViewController(XLNViewController* from)
{
    m_asKeyboard = true;
    rebuildKeys();
    // As tall as its rows need (every key a finger's size, the title, the number and a refusal's message),
    // so no key is cut at the window's edge; the container keeps it inside the window.
    loadViewIfNeeded();
    m_errorLabel->setText(QStringLiteral("-\n-"));
    const bool errorShown = m_errorLabel->isVisibleTo(this);
    m_errorLabel->show();
    if (QLayout* own = layout())
        own->activate();
    // Wider for a third mode key ("Final amount"), so that every key keeps its text at full size.
    const int width = std::clamp(sizeHint().width(), 480, 640);
    const int height = std::max(560, minimumSizeHint().height());
    m_errorLabel->setVisible(errorShown);
    m_errorLabel->setText(errorText());
    // Kept off the window's bottom edge, so that its last row and frame are seen whole above it.
    constexpr int Free = TopContainerViewController::FreeInset;
    constexpr int BottomMargin = 16;
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        this, false, from, false, QSize(width, height), QMargins(Free, Free, Free, BottomMargin));
    setFocus();
}
