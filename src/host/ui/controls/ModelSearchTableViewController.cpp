/*
 * Runs a search screen: it builds editors from a list of criteria, reads them back when a search
 * starts and shows either the result table or a message. loadView has to run first, since the
 * later steps add widgets to the layouts it creates. The search button, Enter in a text field and
 * the delayed call all end in tapSearchViewSearchButton, which collects the criteria, runs the
 * query, reloads the table and then emits searchFinished.
 */
#include "ui/controls/ModelSearchTableViewController.h"

#include "ui/XLNDateEdit.h"

#include "ui/AlertControllerMethods.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

ModelSearchTableViewController::ModelSearchTableViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Reads nothing: it hands back a default Error and a count of 0, so a screen that does not replace
// it ends each search with the no-results message.
int ModelSearchTableViewController::executeSystemQueryOrProcedureForCriteria(const QList<Criterio>& criteria, Error* error)
{
    Q_UNUSED(criteria);
    setError(error, Error());
    return 0;
}

void ModelSearchTableViewController::loadView()
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Two rows: the screen's own controls and the search button, then the criteria.
    m_searchView = new QWidget(view());
    auto* searchLayout = new QVBoxLayout(m_searchView);
    searchLayout->setContentsMargins(12, 8, 12, 8);
    searchLayout->setSpacing(8);
    auto* top = new QHBoxLayout;
    // Takes the stretch of the top row, so the search button stays at the far end whatever
    // controls are added here.
    m_accessoryLayout = new QHBoxLayout;
    top->addLayout(m_accessoryLayout, 1);
    auto* search = new XLNButton(QStringLiteral("buttonSearch"), m_searchView);
    search->setMinimumHeight(48);
    search->applyButtonStyle(XLNButton::Secondary);
    connect(search, &QPushButton::clicked, this, [this] { tapSearchViewSearchButton(); });
    top->addWidget(search);
    searchLayout->addLayout(top);
    m_criteriaLayout = new QHBoxLayout;
    m_criteriaLayout->setSpacing(8);
    searchLayout->addLayout(m_criteriaLayout);
    layout->addWidget(m_searchView);

    m_tableView = new XLNTableView(view());
    m_tableView->setDataSource(this);
    layout->addWidget(m_tableView, 1);
    m_noResults = new XLNLabel(QStringLiteral("labelNoResults"), view());
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->setWordWrap(true);
    m_noResults->setVisible(false);
    // The label and the table have the same stretch and take turns in one area;
    // applyNoResultsVisible shows one and hides the other.
    layout->addWidget(m_noResults, 1);

    m_footer = new QWidget(view());
    auto* footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(12, 8, 12, 8);
    footerLayout->addStretch(1);
    m_footer->setVisible(false);
    layout->addWidget(m_footer);
}

void ModelSearchTableViewController::viewDidLoad()
{
    m_criteria = loadCriteriaForUserAndModelSearchView();
    buildCriteriaViews();
}

// Editors are stored under the criterion's column name, which therefore has to be distinct within
// the list: a second criterion of the same name would replace the first one's editor in the map. A
// period gets two date editors, any other criterion one text field.
void ModelSearchTableViewController::buildCriteriaViews()
{
    for (const Criterio& c : m_criteria) {
        if (c.isPeriod()) {
            auto makeEdit = [this](const QDateTime& value) {
                auto* edit = new XLNDateEdit(m_searchView);
                edit->setDate(value.date());
                return edit;
            };
            auto* from = makeEdit(c.periodFrom);
            auto* to = makeEdit(c.periodTo);
            m_criteriaLayout->addWidget(from);
            m_criteriaLayout->addWidget(to);
            m_periodEditors.insert(c.columnName, {from, to});
        } else {
            auto* field = new XLNTextField(m_searchView);
            field->applyPlaceholderTranslationKey(c.titleTranslationKey);
            field->setMinimumHeight(48);
            field->setText(c.value.toString());
            connect(field, &QLineEdit::returnPressed, this, [this] { tapSearchViewSearchButton(); });
            m_criteriaLayout->addWidget(field, 1);
            m_criterioEditors.insert(c.columnName, field);
        }
    }
}

// Works on a copy, so m_criteria keeps the values it was loaded with and the editors remain the
// source of what the user entered.
QList<Criterio> ModelSearchTableViewController::criteria() const
{
    QList<Criterio> out = m_criteria;
    for (Criterio& c : out) {
        if (m_periodEditors.contains(c.columnName)) {
            const auto [from, to] = m_periodEditors.value(c.columnName);
            // The period covers whole days, both ends included: the same date in both editors runs
            // from 00:00:00.000 to 23:59:59.999 of that day.
            c.periodFrom = QDateTime(from->date(), QTime(0, 0));
            c.periodTo = QDateTime(to->date(), QTime(23, 59, 59, 999));
        } else if (auto* field = qobject_cast<XLNTextField*>(m_criterioEditors.value(c.columnName))) {
            const QString text = field->text().trimmed();
            // A blank or space-only field gives an invalid QVariant rather than an empty string,
            // so the query can tell that no value was entered.
            c.value = text.isEmpty() ? QVariant() : QVariant(text);
        }
    }
    return out;
}

// Changes the text field only and starts no search; the value is picked up by the next call of
// criteria. A period column or an unknown name has no text field and is ignored.
void ModelSearchTableViewController::setCriterioValue(const QString& column, const QVariant& value)
{
    if (auto* field = qobject_cast<XLNTextField*>(m_criterioEditors.value(column)))
        field->setText(value.toString());
}

void ModelSearchTableViewController::tapSearchViewSearchButton()
{
    Error error;
    const int count = executeSystemQueryOrProcedureForCriteria(criteria(), &error);
    m_tableView->reloadData();
    // Empty for want of a read is not "no results".
    m_noResults->applyTranslationKey(error ? QStringLiteral("labelListUnread") : QStringLiteral("labelNoResults"));
    // Visibility depends on the count alone. After an error with 0 rows the label appears with the
    // unread text; an error with rows leaves the table in view, and the alert reports it.
    applyNoResultsVisible(count == 0);
    if (error)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
    // Emitted after a failed search as well, once the table and the label match the new result.
    emit searchFinished(count);
}

void ModelSearchTableViewController::tapSearchViewSearchButtonAfterDelay(int milliseconds)
{
    // With this object as the timer's context, the pending search is dropped if the screen is
    // destroyed first.
    QTimer::singleShot(milliseconds, this, [this] { tapSearchViewSearchButton(); });
}

void ModelSearchTableViewController::applyNoResultsVisible(bool visible)
{
    m_noResults->setVisible(visible);
    m_tableView->setVisible(!visible);
}

// Each key is both the button's caption key and the value passed to cellActionViewDidButtonTapped.
// Repeated calls append to the buttons already there, and the footer stays hidden until it has at
// least one.
void ModelSearchTableViewController::addButtonsToFooterViewFromStringArray(const QStringList& keys)
{
    // The cast is unchecked and relies on loadView giving the footer a QHBoxLayout; another layout
    // type there needs a change here too.
    auto* layout = static_cast<QHBoxLayout*>(m_footer->layout());
    for (const QString& key : keys) {
        auto* button = new XLNButton(key, m_footer);
        button->setMinimumHeight(48);
        connect(button, &QPushButton::clicked, this, [this, key] { cellActionViewDidButtonTapped(key); });
        layout->addWidget(button);
        m_footerButtons << button;
    }
    m_footer->setVisible(!m_footerButtons.isEmpty());
}
