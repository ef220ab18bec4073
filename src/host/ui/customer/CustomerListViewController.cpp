/*
 * Lets the cashier choose a registered customer or enter details of an anonymous one; viewDidLoad
 * picks one of the two modes from m_model and m_searchEnabled, which therefore have to be set
 * before the view loads. In search mode, text goes through searchText into m_hits, which the table
 * reads, and a tapped row ends in didSelectCustomerCode. In form mode, the controls write to a
 * copy of the caller's Dt through applyValueForColumn, and m_filling stops the form from writing
 * back what it has just been filled with. Both modes close through tryDismiss, where the delegate
 * can refuse.
 */
#include "ui/customer/CustomerListViewController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/transaction/SearchCatalogues.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/XLNTouch.h"
#include "ui/XLNScanRouter.h"
#include "records/Club.h"
#include "records/Country.h"
#include "records/Customer.h"
#include "records/CustomerModelMethods.h"
#include "records/Dt.h"
#include "ui/TopContainerViewController.h"
#include "ui/customer/CustomerEditViewController.h"

#include <QFormLayout>
#include <QScrollArea>
#include <QVBoxLayout>

// A customer found: a button with the name, then code, mobile and VAT number; a tap chooses it.
class CustomerHitCell : public XLNTableViewCell {
public:
    CustomerHitCell()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 3, 0, 3);
        button = new XLNButton(this);
        button->applyButtonStyle(XLNButton::Secondary);
        button->setMinimumHeight(64);
        layout->addWidget(button);
    }
    XLNButton* button = nullptr;
    // The customer the row stands for at present; it is rewritten when the cell is reused, and the
    // click handler reads it at the moment of the tap.
    QString code;
};

namespace {

// Column names of the Dt that the form edits. Comparing, writing and finding the control for a
// column all use these same names.
const QString kTourist = QStringLiteral("is_tourist");
const QString kCountry = QStringLiteral("country");
const QString kDialCode = QStringLiteral("mobile_dial_code");
const QString kMobile = QStringLiteral("mobile");
const QString kClub = QStringLiteral("club");
const QString kCard = QStringLiteral("cardnumber");

QString nullIfEmpty(const QString& text)
{
    // Text of blanks only becomes a null string, and other text loses its outer blanks: " 69 "
    // gives "69".
    return text.trimmed().isEmpty() ? QString() : text.trimmed();
}

} // namespace

CustomerListViewController::CustomerListViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void CustomerListViewController::setListDelegate(EditDelegateMethodsListProtocol* delegate)
{
    m_listDelegate = delegate;
    // The delegate is a plain interface, so its QObject side, if it has one, is kept as a guard.
    // The flag lets tryDismiss tell a delegate that has been destroyed from one that never was a
    // QObject and cannot be watched.
    m_delegateGuard = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

void CustomerListViewController::setCustomerList(const QList<std::shared_ptr<Customer>>& customers)
{
    m_initial = customers;
    // The given customers are what an empty search shows, so the list is redrawn only while
    // nothing is typed; results for typed text stay as they are.
    if (isViewLoaded() && m_searchEnabled && (!m_searchField || m_searchField->text().trimmed().isEmpty()))
        searchText(QString());
}

void CustomerListViewController::editModel(const std::shared_ptr<Dt>& dt)
{
    m_original = dt;
    // The form works on a copy. The original stays untouched for getOriginalModifiedModelsArray to
    // compare with, and a null dt clears both.
    m_model = dt ? dt->copy() : nullptr;
    if (isViewLoaded())
        refreshFormFromModel();
}

// Returns the edited copy as soon as one of the form's columns differs from the original, and an
// empty list otherwise. Null and empty text count as equal, so a mobile going from null to "" is
// no change; other values are compared as text.
RecordList CustomerListViewController::getOriginalModifiedModelsArray() const
{
    if (!m_model || !m_original)
        return {};
    for (const QString& column : {kTourist, kCountry, kDialCode, kMobile, kClub, kCard}) {
        const QVariant a = m_model->columnValue(column);
        const QVariant b = m_original->columnValue(column);
        const bool aEmpty = a.isNull() || a.toString().isEmpty();
        const bool bEmpty = b.isNull() || b.toString().isEmpty();
        if (aEmpty != bEmpty || (!aEmpty && a.toString() != b.toString()))
            return {m_model};
    }
    return {};
}

void CustomerListViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
}

void CustomerListViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    // The form is shown only when there is a model and searching is off. In search mode the right
    // button appears only if customers may be added.
    if (m_model && !m_searchEnabled) {
        addNavigationItemType(XLNNavigationItem::Right);
        buildAnonymousForm();
    } else {
        if (m_openForSelectAndAdd)
            xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonCustomerAdd"));
        buildSearch();
    }
}

void CustomerListViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    if (m_countryBox && m_countryBox->count() > 0)
        m_countryBox->setItemText(0, QStringLiteral("—"));
    // The label is a translated word with a tick sometimes put in front, so it is put together
    // again in the new language.
    if (m_touristBox)
        showTouristState();
    // Searching again rewrites the "no results" message, which was set as finished text.
    if (m_searchField && !m_searchField->text().isEmpty())
        searchText(m_searchField->text());
}

// ---- Search

void CustomerListViewController::buildSearch()
{
    // The cast relies on loadView having given the view a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(view()->layout());
    m_searchField = new XLNTextField(view());
    m_searchField->setObjectName(QStringLiteral("customerSearchField"));
    m_searchField->applyPlaceholderTranslationKey(QStringLiteral("placeholderCustomerSearch"));
    m_searchField->setMinimumHeight(XLNMinimumTouchSize);
    m_searchField->setMaxLength(100);
    m_searchField->setClearButtonEnabled(true);
    layout->addWidget(m_searchField);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) { searchText(text); });

    m_emptyLabel = new XLNLabel(view());
    m_emptyLabel->setObjectName(QStringLiteral("customerSearchEmptyLabel"));
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->hide();
    layout->addWidget(m_emptyLabel);

    m_hitsTable = new XLNTableView(view());
    m_hitsTable->setObjectName(QStringLiteral("customerSearchHits"));
    m_hitsTable->setReusesCells(true);
    // Choosing is done by the button inside the row, not by the table's own selection.
    m_hitsTable->setAllowsSelection(false);
    m_hitsTable->setCustomSeparatorStyle(false);
    m_hitsTable->setDataSource(this);
    layout->addWidget(m_hitsTable, 1);
    // The first search is empty and lists the customers given to setCustomerList. It comes last
    // because it needs the label and the table in place.
    searchText(QString());
}

void CustomerListViewController::searchText(const QString& text)
{
    if (!m_searchEnabled)
        return;
    QList<CustomerSearchCatalogue::Hit> hits;
    if (text.trimmed().isEmpty()) {
        // Given customers are turned into the same kind of hit that the catalogue returns, so the
        // rows need not know where they came from.
        for (const auto& c : m_initial)
            hits.append({c->code(), c->getCustomerDescr(), c->mobile(), c->afm()});
    } else {
        // The application's catalogue, read in the background after login and searched in memory; a letter
        // typed before it is in waits for it.
        const auto catalogue = SearchCatalogues::shared().customers();
        // The hits on screen stay until the catalogue is there; the search is then repeated with
        // whatever the field holds by that time.
        if (!catalogue) {
            waitForCatalogue();
            return;
        }
        hits = catalogue->search(text.left(100));
    }
    // Stored before showHits, as reloading makes the table ask for row count and cells from
    // m_hits.
    m_hits = hits;
    if (m_emptyLabel) {
        // The message needs typed text: an empty search with no given customers shows an empty
        // list without it. At most 40 characters of the text are quoted.
        const bool none = hits.isEmpty() && !text.trimmed().isEmpty();
        m_emptyLabel->setText(none ? Language::translate(QStringLiteral("labelCustomerSearchNoResults"))
                                         .arg(text.trimmed().left(40))
                                   : QString());
        m_emptyLabel->setVisible(none);
    }
    showHits(hits);
}

void CustomerListViewController::waitForCatalogue()
{
    // Further letters typed during the wait must not add a second connection or progress display.
    if (m_waitingForCatalogue)
        return;
    m_waitingForCatalogue = true;
    XLNProgressHUD::showHUDAddedTo(view());
    // Focus goes back to the field so that typing can go on during the wait.
    if (m_searchField)
        m_searchField->setFocus(Qt::OtherFocusReason);
    // The connection fires once and is dropped if this screen is destroyed first.
    connect(&SearchCatalogues::shared(), &SearchCatalogues::customersReady, this, [this] {
        m_waitingForCatalogue = false;
        XLNProgressHUD::hideHUDForView(view());
        // The catalogue is tested again because searchText would otherwise start another wait at
        // once. If it is still not there, the next change of the text begins a new wait.
        if (m_searchField && SearchCatalogues::shared().customers())
            searchText(m_searchField->text());
    }, Qt::SingleShotConnection);
}

void CustomerListViewController::showHits(const QList<CustomerSearchCatalogue::Hit>& hits)
{
    Q_UNUSED(hits); // m_hits, which the rows read
    if (m_hitsTable)
        m_hitsTable->reloadData();
}

int CustomerListViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_hits.size());
}

XLNTableViewCell* CustomerListViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                           const XLNIndexPath& indexPath)
{
    static const QString identifier = QStringLiteral("customerHitCell");
    // CustomerHitCell declares no Q_OBJECT, so qobject_cast cannot be used on it.
    auto* cell = dynamic_cast<CustomerHitCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new CustomerHitCell;
        cell->setReuseIdentifier(identifier);
        // Connected once, when the cell is made. Connecting on reuse as well would report one tap
        // several times.
        connect(cell->button, &QPushButton::clicked, this, [this, cell] { didSelectCustomerCode(cell->code); });
    }
    const auto& hit = m_hits.at(indexPath.row);
    QStringList details{hit.code};
    if (!hit.mobile.isEmpty())
        details << hit.mobile;
    if (!hit.afm.isEmpty())
        details << hit.afm;
    cell->code = hit.code;
    cell->button->setObjectName(QStringLiteral("customerRow_") + hit.code);
    // The first line is the name, or the code if there is none; the second joins what is known. A
    // hit with code C7, no name and mobile 6900000000 reads "C7" above "C7 · 6900000000".
    cell->button->setText((hit.name.isEmpty() ? hit.code : hit.name) + QStringLiteral("\n") + details.join(QStringLiteral(" · ")));
    return cell;
}

bool CustomerListViewController::didSelectCustomerCode(const QString& code)
{
    const auto customer = Customer::cachedCustomerForCode(code);
    if (!customer)
        return false;
    // Set before tryDismiss, so that the delegate finds the choice when it is asked. If it
    // refuses, the choice is taken back and the list stays open.
    m_selected = customer;
    CustomerModelMethods::rememberSelectedCustomerCode(code);
    if (tryDismiss())
        return true;
    m_selected = nullptr;
    return false;
}

// ---- Anonymous details

namespace {

XLNLabel* anonymousFormCaption(const QString& key, QWidget* parent)
{
    auto* label = new XLNLabel(key, parent);
    label->setWordWrap(true);
    return label;
}

XLNTextField* anonymousFormField(const QString& name, int maxLength, QWidget* parent)
{
    auto* field = new XLNTextField(parent);
    field->setObjectName(name);
    field->setMinimumHeight(XLNMinimumTouchSize);
    field->setMaxLength(maxLength);
    return field;
}

// A picker whose first choice, "—", is none.
ChoiceButton* anonymousFormChoice(const QString& name, QWidget* parent)
{
    auto* box = new ChoiceButton(parent);
    box->setObjectName(name);
    box->setMinimumHeight(XLNMinimumTouchSize);
    // The empty choice carries an empty string, which applyValueForColumn stores as null.
    box->addItem(QStringLiteral("—"), QString());
    return box;
}

void addNationalityChoices(ChoiceButton* box)
{
    for (const auto& country : DatabaseConnection::forCurrentThread().queryAs<Country>(
             QStringLiteral("SELECT * FROM country ORDER BY descr, code"))) {
        // The nationality is preferred, with the country's description in its place when it is
        // blank; the stored value is the code either way.
        const QString text = country->nationality().isEmpty() ? Country::getDescrForCountry(country)
                                                              : country->nationality();
        box->addItem(text, country->code());
    }
}

void addClubChoices(ChoiceButton* box)
{
    // A club with shortcut "AB" and description "Club" reads "AB - Club"; without a shortcut the
    // description stands alone.
    for (const auto& club : Club::fetchAllClubs())
        box->addItem(club->shortcut().isEmpty() ? club->descr() : club->shortcut() + QStringLiteral(" - ") + club->descr(),
                     club->code());
}

} // namespace

void CustomerListViewController::buildAnonymousForm()
{
    auto* layout = static_cast<QVBoxLayout*>(view()->layout());
    auto* formHost = new QWidget(view());
    auto* form = new QFormLayout(formHost);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(16);

    // A framed switch that says its state in words, not a desktop tick box.
    m_touristBox = new XLNButton(formHost);
    m_touristBox->setObjectName(QStringLiteral("customerTouristBox"));
    m_touristBox->setCheckable(true);
    m_touristBox->setMinimumSize(140, XLNMinimumTouchSize);
    m_touristBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Called by hand here, since the toggled signal is connected only later, in wireAnonymousForm.
    showTouristState();
    form->addRow(anonymousFormCaption(QStringLiteral("labelCustomerTourist"), formHost), m_touristBox);

    m_countryBox = anonymousFormChoice(QStringLiteral("customerCountryBox"), formHost);
    addNationalityChoices(m_countryBox);
    form->addRow(anonymousFormCaption(QStringLiteral("labelCustomerNationality"), formHost), m_countryBox);

    m_dialCodeField = anonymousFormField(QStringLiteral("customerDialCodeField"), 6, formHost);
    m_dialCodeField->setPlaceholderText(QStringLiteral("+30"));
    form->addRow(anonymousFormCaption(QStringLiteral("labelCustomerDialCode"), formHost), m_dialCodeField);

    m_mobileField = anonymousFormField(QStringLiteral("customerMobileField"), 20, formHost);
    m_mobileField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addRow(anonymousFormCaption(QStringLiteral("labelCustomerMobile"), formHost), m_mobileField);

    m_clubBox = anonymousFormChoice(QStringLiteral("customerClubBox"), formHost);
    addClubChoices(m_clubBox);
    form->addRow(anonymousFormCaption(QStringLiteral("labelCustomerClub"), formHost), m_clubBox);

    m_cardField = anonymousFormField(QStringLiteral("customerCardField"), 40, formHost);
    // A club card is scanned into its field.
    XLNScanRouter::markTakesCodes(m_cardField);
    form->addRow(anonymousFormCaption(QStringLiteral("labelCustomerCardNumber"), formHost), m_cardField);

    // Pickers and the box read at the size of the fields beside them.
    for (QWidget* w : {static_cast<QWidget*>(m_countryBox), static_cast<QWidget*>(m_clubBox)})
        XLNTheme::applyThemeFontName(w, QStringLiteral("fontBody"));
    layout->addWidget(formHost);
    layout->addStretch(1);

    // The handlers are connected before the first filling, so they do run during it; m_filling
    // keeps them from writing to the model.
    wireAnonymousForm();
    refreshFormFromModel();
}

void CustomerListViewController::wireAnonymousForm()
{
    connect(m_touristBox, &QPushButton::toggled, this, [this](bool on) {
        // Outside the m_filling test on purpose: the wording and colours must follow the switch
        // even when the model sets it.
        showTouristState();
        if (!m_filling)
            applyValueForColumn(kTourist, on ? 1 : 0);
    });
    connect(m_countryBox, &ChoiceButton::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            applyValueForColumn(kCountry, m_countryBox->itemData(index));
    });
    connect(m_clubBox, &ChoiceButton::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            applyValueForColumn(kClub, m_clubBox->itemData(index));
    });
    for (auto [field, column] : {std::pair{m_dialCodeField, kDialCode}, std::pair{m_mobileField, kMobile},
                                 std::pair{m_cardField, kCard}}) {
        // A plain copy for the lambda to capture, as structured bindings cannot be captured before
        // C++20.
        const QString col = column;
        connect(field, &QLineEdit::textChanged, this, [this, col](const QString& text) {
            if (!m_filling)
                applyValueForColumn(col, text);
        });
    }
}

void CustomerListViewController::showTouristState()
{
    const bool on = m_touristBox->isChecked();
    m_touristBox->applyTranslationKey(on ? QStringLiteral("buttonYes") : QStringLiteral("buttonNo"));
    // The tick goes in front of the translated word, so it has to be added after
    // applyTranslationKey has set the text.
    if (on)
        m_touristBox->setText(QStringLiteral("✓ ") + m_touristBox->text());
    m_touristBox->applyThemeBackgroundColorName(on ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
    m_touristBox->applyThemeTextColorName(on ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
}

void CustomerListViewController::refreshFormFromModel()
{
    if (!m_model || !m_touristBox)
        return;
    // The setters below emit change signals. Without this flag each would write to the model and
    // start another refresh while the form is half filled.
    m_filling = true;
    m_touristBox->setChecked(m_model->is_tourist().value_or(0) == 1);
    // findData gives -1 for a code that is not among the choices; the maximum turns that into 0,
    // the "—" entry.
    m_countryBox->setCurrentIndex(std::max(0, m_countryBox->findData(m_model->country())));
    m_dialCodeField->setText(m_model->mobile_dial_code());
    m_mobileField->setText(m_model->mobile());
    m_clubBox->setCurrentIndex(std::max(0, m_clubBox->findData(m_model->club())));
    m_cardField->setText(m_model->cardnumber());
    m_filling = false;
}

void CustomerListViewController::applyValueForColumn(const QString& column, const QVariant& value)
{
    if (!m_model)
        return;
    if (column == kTourist) {
        // The flag is stored as a number that may be missing, unlike the other columns, which are
        // stored as text with blanks trimmed or as null.
        m_model->setIs_tourist(value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong()));
    } else {
        const QString text = nullIfEmpty(value.toString());
        // An anonymous customer is one the cashier gave details of.
        m_model->setColumnValue(column, text.isNull() ? QVariant() : QVariant(text));
    }
    // Shows the value as the model now holds it, also when it was set by a caller and not by a
    // control.
    if (isViewLoaded() && !m_filling)
        refreshFormFromModel();
}

QWidget* CustomerListViewController::getItemForColumnForModel(const QString& column, const std::shared_ptr<Dt>& model) const
{
    // Compared by pointer: the form belongs to the working copy, so the original record gets no
    // control even if its values are equal.
    if (!model || model != m_model)
        return nullptr;
    if (column == kMobile)
        return m_mobileField;
    if (column == kCountry)
        return m_countryBox;
    if (column == kClub)
        return m_clubBox;
    if (column == kCard)
        return m_cardField;
    if (column == kDialCode)
        return m_dialCodeField;
    if (column == kTourist)
        return m_touristBox;
    return nullptr;
}

bool CustomerListViewController::checkValueValidation(const QString& column) const
{
    if (!m_model)
        return true;
    if (column == kMobile)
        return m_model->mobile().isEmpty() || CustomerModelMethods::isValidMobile(m_model->mobile());
    return true;
}

bool CustomerListViewController::checkRequiredFieldsForModel(const std::shared_ptr<Dt>& model) const
{
    if (!model)
        return true;
    // A nationality is required of tourists only: flag 1 with a blank country fails, while flag 0
    // or null passes without one.
    return model->is_tourist().value_or(0) != 1 || !model->country().trimmed().isEmpty();
}

bool CustomerListViewController::tryDismiss()
{
    // A delegate known to be destroyed is treated as none, and the screen then closes without
    // asking.
    EditDelegateMethodsListProtocol* delegate = m_delegateIsObject && !m_delegateGuard ? nullptr : m_listDelegate;
    if (delegate && !delegate->editDelegateListShouldDismissed(this))
        return false;
    // Told after it has agreed and before the screen closes, while the choice and the edited model
    // can still be read here.
    if (delegate)
        delegate->editDelegateListWillDismissed(this);
    closeVC();
    return true;
}

void CustomerListViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender)
    if (m_searchEnabled && m_openForSelectAndAdd && !m_model)
        showAddCustomer();
    else
        tryDismiss();
}

CustomerEditViewController* CustomerListViewController::showAddCustomer()
{
    auto* editor = newFromXib<CustomerEditViewController>();
    // Prepared before it is presented, because the form builds its title and rows from the new
    // record.
    editor->setNewCustomer();
    const QPointer<CustomerListViewController> self(this);
    // The customer just added is the one chosen: the list closes through its delegate as for a tap.
    editor->setDidSaveCustomer([self](const std::shared_ptr<Customer>& customer) {
        // The form has cached the saved customer by now, so the lookup by code in
        // didSelectCustomerCode can find it.
        if (self)
            self->didSelectCustomerCode(customer->code());
    });
    TopContainerViewController::presentVCWithSizeFromVC(editor, TopContainerViewController::Medium, this);
    return editor;
}
