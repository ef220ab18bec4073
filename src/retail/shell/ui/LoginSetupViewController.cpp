/*
 * Walks the user through two choices, a store and then one of its registers, and passes the filled
 * attendance to the login screen found in the same navigation stack. A tap on a field runs from
 * eventFilter through textFieldShouldBeginEditing to a popover list, whose answer returns through
 * the picker delegate to pickStore or pickPosPerStore, and Done is then judged again. The chosen
 * store is kept in the shared attendance, the register code here and in GlobalsRetail. The
 * attendance has to be set before either list is first asked for, because an empty list is cached
 * like a full one.
 */
#include "retail/shell/ui/LoginSetupViewController.h"

#include "sync/RemoteSetupIpad.h"

#include "app/UserLoginViewController.h"
#include "records/Attendance.h"
#include "records/Store.h"
#include "records/Userstore.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/ui/LoginView.h"
#include "ui/AlertControllerMethods.h"
#include "ui/CenteredForm.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

// Copies pointer by pointer, since a list of one record type does not convert as a whole to a
// RecordList. The picker then works with the same record objects as the caller's list.
RecordList asRecords(const auto& list)
{
    RecordList out;
    for (const auto& r : list)
        out.append(r);
    return out;
}

} // namespace

LoginSetupViewController::LoginSetupViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void LoginSetupViewController::loadView()
{
    XLNViewController::loadView();
    const CenteredForm centered = makeCenteredForm(view(), QStringLiteral("labelLoginSetupTitle"));
    QVBoxLayout* containerLayout = centered.cardLayout;
    m_titleLabel = centered.titleLabel;
    m_setupContainerView = centered.card;
    centered.column->addStretch(1);

    m_loginView = newFromXib<LoginView>(m_setupContainerView);
    containerLayout->addWidget(m_loginView);
    // The fields and the button belong to the LoginView; these pointers only borrow them, and they
    // stay null until loadView has run.
    m_storeTextField = m_loginView->firstTextField();
    m_cashRegisterTextField = m_loginView->secondTextField();
    m_doneButton = m_loginView->actionButton();
    for (XLNTextField* field : {m_storeTextField, m_cashRegisterTextField}) {
        // No keyboard: the value comes from a list.
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setAlignment(Qt::AlignCenter);
        field->setCursor(Qt::PointingHandCursor);
        field->installEventFilter(this);
    }
    connect(m_doneButton, &QPushButton::clicked, this, [this] { didDoneButtonTapped(m_doneButton); });
    // Done waits for a store and its register: a tap on it before says which is missing.
    XLNFadedReason::attach(m_doneButton, [this] {
        // This reason is meant for a disabled button, which has at least one empty field. If the
        // store has text, the register must be the missing one, so one test is enough.
        const bool noStore = !m_storeTextField || m_storeTextField->text().isEmpty();
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          noStore ? QStringLiteral("alertMessageChooseStoreFirst")
                                                  : QStringLiteral("alertMessageChooseCashRegisterFirst"),
                                          this);
    });
}

void LoginSetupViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // Nothing here is found by a code, not even in the store or register list over it: a burst is refused
    // with words rather than left in the list's search as a text that finds nothing.
    XLNScanRouter::addScreen(
        this, nullptr,
        [this](const QString&) {
            XLNScanRouter::refuse(QStringLiteral("alertMessageScanNotHere"), this);
            return true;
        },
        [] { return QStringLiteral("alertMessageScanNotHere"); });
    // Both fields start empty, so this first check leaves Done disabled until the picks are made.
    checkAndEnableDoneButton();
}

void LoginSetupViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The null checks allow a language change before loadView has built the form.
    if (m_storeTextField)
        m_storeTextField->applyPlaceholderTranslationKey(QStringLiteral("labelSelectStore"));
    if (m_cashRegisterTextField)
        m_cashRegisterTextField->applyPlaceholderTranslationKey(QStringLiteral("labelSelectCashRegister"));
    if (m_doneButton)
        m_doneButton->applyTranslationKey(QStringLiteral("buttonDone"));
}

void LoginSetupViewController::applySkin()
{
    XLNViewController::applySkin();
    XLNTheme::applyThemeBackgroundColorName(this, QStringLiteral("loginBackgroundColor"));
    if (m_titleLabel)
        m_titleLabel->applyThemeTextColorName(QStringLiteral("loginTitleColor"));
    if (m_doneButton) {
        m_doneButton->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
        m_doneButton->applyThemeTextColorName(QStringLiteral("accentTextColor"));
    }
}

bool LoginSetupViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release and swallows it, so the field itself never handles the end of the tap.
    // The answer of textFieldShouldBeginEditing can be ignored: it is false for both of these
    // fields.
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_storeTextField || watched == m_cashRegisterTextField)) {
        textFieldShouldBeginEditing(static_cast<XLNTextField*>(watched));
        return true;
    }
    return XLNViewController::eventFilter(watched, event);
}

QList<std::shared_ptr<Store>> LoginSetupViewController::userStoresArray()
{
    // An unset optional means not loaded yet, while an empty list means loaded with nothing to
    // offer. The list is kept for the life of the screen.
    if (!m_userStores)
        m_userStores = m_selectedAttendance ? Userstore::fetchStoresForIuser(m_selectedAttendance->iuser())
                                            : QList<std::shared_ptr<Store>>();
    return *m_userStores;
}

QList<std::shared_ptr<PosPerStore>> LoginSetupViewController::posPerStoreArray()
{
    if (!m_posPerStores) {
        // Registers of the chosen store only: an empty store would mean the session's store to the fetch.
        const QString store = m_selectedAttendance ? m_selectedAttendance->store() : QString();
        m_posPerStores = store.isEmpty() ? QList<std::shared_ptr<PosPerStore>>() : PosPerStore::fetchPosPerStore(store);
    }
    return *m_posPerStores;
}

// The code takes effect at once, without waiting for Done. The field's text is left alone, so a
// caller must change it too: the button is enabled by the texts, but Done also checks the code.
void LoginSetupViewController::setCashRegisterCode(const QString& code)
{
    m_cashRegisterCode = code;
    GlobalsRetail::applyCashRegisterCode(code);
}

bool LoginSetupViewController::textFieldShouldBeginEditing(XLNTextField* textField)
{
    if (textField && (textField == m_storeTextField || textField == m_cashRegisterTextField)) {
        presentSelectionPopoverForTextField(textField);
        return false;
    }
    return textField && textField->isEnabled() && !textField->isReadOnly();
}

ModelDataPickerTableViewController* LoginSetupViewController::presentSelectionPopoverForTextField(
    XLNTextField* textField)
{
    if (!m_selectedAttendance || !textField)
        return nullptr;
    std::shared_ptr<ModelDataPicker> picker;
    if (textField == m_storeTextField) {
        const auto stores = userStoresArray();
        if (stores.isEmpty())
            return nullptr;
        picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(QStringLiteral("Store"), asRecords(stores));
        picker->setSearchColumns({QStringLiteral("code"), QStringLiteral("descr"), QStringLiteral("address")});
        picker->setTitleTranslationKey(QStringLiteral("menuLabelStore"));
        // An attendance may arrive with a store already in it. The list then opens with that store
        // marked, yet the field stays empty and Done disabled until the user picks it.
        if (const auto chosen = Store::getCachedStore(m_selectedAttendance->store()))
            picker->applyPreselectedRecords({chosen});
    } else if (textField == m_cashRegisterTextField) {
        const auto registers = posPerStoreArray();
        if (registers.isEmpty())
            return nullptr;
        picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(QStringLiteral("PosPerStore"),
                                                                         asRecords(registers));
        picker->setTitleTranslationKey(QStringLiteral("menuLabelPosPerStore"));
        if (const auto chosen = PosPerStore::cachedPosPerStoreForCashRegister(m_selectedAttendance->store(),
                                                                              m_cashRegisterCode))
            picker->applyPreselectedRecords({chosen});
    } else {
        return nullptr;
    }
    auto* list = newFromXib<ModelDataPickerTableViewController>();
    list->setUserInfoObject(QVariant::fromValue<QObject*>(textField));
    list->setDelegate(this);
    list->setSearchViewType(2);
    list->setPreferredContentSize(QSize(580, 300));
    list->setModelDataPicker(picker);
    list->presentAsPopoverFromView(textField);
    return list;
}

void LoginSetupViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    // An answer without an item leaves the earlier choice standing.
    if (!item)
        return;
    Q_UNUSED(picker);
    // The type of the record tells which list answered, so the picker itself is not needed.
    if (const auto store = item->objectRecord<Store>())
        pickStore(store);
    else if (const auto posPerStore = item->objectRecord<PosPerStore>())
        pickPosPerStore(posPerStore);
    checkAndEnableDoneButton();
}

// Picking the same store again also clears the register. For example, with store A and its
// register 2 chosen, picking B sets the attendance to B, drops A's cached registers, empties the
// code and the field, and so disables Done; the next tap on the register field fetches B's list.
void LoginSetupViewController::pickStore(const std::shared_ptr<Store>& store)
{
    if (m_selectedAttendance)
        m_selectedAttendance->setStore(store->code());
    m_storeTextField->setText(store->descr());
    // A register belongs to one store: the old choice is void.
    m_posPerStores.reset();
    setCashRegisterCode(QString());
    m_cashRegisterTextField->clear();
}

void LoginSetupViewController::pickPosPerStore(const std::shared_ptr<PosPerStore>& posPerStore)
{
    m_cashRegisterTextField->setText(posPerStore->descr());
    setCashRegisterCode(posPerStore->code());
}

// Goes by the shown texts alone, so it must run after every change to either field.
void LoginSetupViewController::checkAndEnableDoneButton()
{
    if (!m_doneButton)
        return;
    const bool both = m_storeTextField && !m_storeTextField->text().isEmpty() && m_cashRegisterTextField
                      && !m_cashRegisterTextField->text().isEmpty();
    m_doneButton->setEnabled(both);
}

void LoginSetupViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    // The enabled button only proves that both texts are filled; the login needs the attendance's
    // store and the register code, so these are checked as well.
    if (!m_doneButton || !m_doneButton->isEnabled() || !m_selectedAttendance
        || m_selectedAttendance->store().isEmpty() || m_cashRegisterCode.isEmpty())
        return;
    XLNNavigationController* navigation = xlnNavigationController();
    if (!navigation)
        return;
    // The first login screen in the stack takes the attendance and ends the search. If there is
    // none, the tap changes nothing.
    for (XLNViewController* vc : navigation->viewControllers()) {
        if (auto* login = qobject_cast<UserLoginViewController*>(vc)) {
            // Disabled before the call so that a second tap cannot start another login while this
            // one runs. Only a refusal brings it back.
            m_doneButton->setEnabled(false);
            if (!login->checkAndDismissUserLoginVCWithAttendance(m_selectedAttendance)) {
                checkAndEnableDoneButton();
                return;
            }
            // The till belongs to this store from now on: later starts log in without asking again.
            Error error;
            // Runs only after the login has accepted the attendance, so a refused store is not
            // remembered. A failure here is just logged, as the user is already in. This screen
            // must still exist at this point, since its attendance is read once more.
            if (!RemoteSetupIpad::applyChosenStoreCodeForPda(m_selectedAttendance->store(), {}, &error) && error)
                qWarning("device store not remembered: %s", qPrintable(error.detail()));
            return;
        }
    }
}
