/*
 * Draws one variable line of a document and turns taps on it into changes of that document. The
 * view controller hands over itself, the document and the line, then calls updateUI, which fills
 * the widgets from them; the setters alone redraw nothing. A release on the value field passes
 * through eventFilter to the number pad, and the pad's Done comes back to the cell, which gives
 * the number to the document. Deletion, by button or swipe, goes through the view controller,
 * since that holds the rows.
 */
#include "retail/variables/TransactionVariablesTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "images/Pictures.h"
#include "records/Dt.h"
#include "records/Iuser.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "retail/variables/TransactionVariablesViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNSwipe.h"
#include "ui/controls/NumPadButtonCodes.h"
#include "ui/controls/NumPadViewController.h"

#include <QEvent>
#include <QGridLayout>

TransactionVariablesTableViewCell::TransactionVariablesTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_codeLabel(new XLNLabel(this))
    , m_descrLabel(new XLNLabel(this))
    , m_salesmanImageView(new XLNImageView(this))
    , m_salesmanLabel(new XLNLabel(this))
    , m_valueField(new XLNTextField(this))
    , m_deleteButton(new XLNButton(QStringLiteral("buttonDelete"), this))
{
    setMinimumHeight(70);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    m_codeLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
    m_codeLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_descrLabel->setWordWrap(true);
    m_salesmanLabel->setWordWrap(true);
    m_valueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read-only keeps typed text out; the event filter below still sees the mouse release that
    // opens the pad.
    m_valueField->setReadOnly(true);
    m_valueField->setMinimumHeight(XLNMinimumTouchSize);
    m_valueField->setMinimumWidth(140);
    m_valueField->installEventFilter(this);
    m_deleteButton->applyButtonStyle(XLNButton::Destructive);
    m_deleteButton->setMinimumHeight(XLNMinimumTouchSize);
    m_salesmanImageView->setObjectName(QStringLiteral("salesmanImageView"));
    m_salesmanImageView->setFixedSize(32, 32);
    grid->addWidget(m_codeLabel, 0, 0);
    grid->addWidget(m_descrLabel, 1, 0);
    grid->addWidget(m_salesmanImageView, 0, 1, 2, 1, Qt::AlignVCenter);
    grid->addWidget(m_salesmanLabel, 0, 2, 2, 1);
    grid->addWidget(m_valueField, 0, 3, 2, 1);
    grid->addWidget(m_deleteButton, 0, 4, 2, 1);
    // Columns 0 and 2 share the width 3 to 2; the others have stretch 0 and keep to what their
    // widgets need.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    // The line is read at the tap, not captured here, so a line set later is the one deleted.
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_viewController && m_line)
            m_viewController->deleteVariableTranModel(m_line);
    });
    // A swipe to the left deletes as the red button does, while the document is open.
    XLNSwipe::installSwipeToDelete(this, [this] {
        // isVisibleTo tells whether the button is hidden within the cell itself, so updateUI's
        // hiding of the button switches off the swipe too.
        if (m_deleteButton->isVisibleTo(this) && m_viewController && m_line)
            m_viewController->deleteVariableTranModel(m_line);
    });
}

void TransactionVariablesTableViewCell::updateUI()
{
    // A line whose variable record is not found still shows the code stored on the line, with an
    // empty description; without a line all texts are blank.
    const auto variable = m_line ? m_line->variableModel() : nullptr;
    m_descrLabel->setText(variable ? variable->descr() : QString());
    m_codeLabel->setText(variable ? variable->code() : (m_line ? m_line->variable() : QString()));
    m_salesmanLabel->setText(m_line ? Iuser::getDescrForIuserCode(m_line->salesman()) : QString());
    // The salesman's photo, else the user picture; no salesman, no picture.
    const QString salesman = m_line ? m_line->salesman() : QString();
    m_salesmanImageView->setVisible(!salesman.isEmpty());
    if (!salesman.isEmpty())
        m_salesmanImageView->showPictureOrImageName(Pictures::userPhoto(salesman), QStringLiteral("user"));
    // An unset value leaves the field empty, while a stored 0 is shown as a formatted amount.
    m_valueField->setText(m_line && m_line->linevalue()
                              ? GlobalFormatters::currencyFormatter().stringFromNumber(*m_line->linevalue())
                              : QString());
    // A document that no longer exists, or has no dt, counts as closed.
    const auto tran = m_tran.lock();
    const bool open = tran && tran->dt() && !tran->isFinalized();
    m_deleteButton->setVisible(open);
    m_valueField->setEnabled(open);
}

bool TransactionVariablesTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    // The enabled state set by updateUI decides whether a tap opens the pad. Returning true ends
    // the event here, so the field does not handle the release as well.
    if (watched == m_valueField && event->type() == QEvent::MouseButtonRelease && m_valueField->isEnabled()) {
        presentNumPad();
        return true;
    }
    return XLNTableViewCell::eventFilter(watched, event);
}

void TransactionVariablesTableViewCell::presentNumPad()
{
    if (!m_line || !m_viewController)
        return;
    auto* pad = newViewController<NumPadViewController>();
    pad->setDelegate(this);
    pad->applyDecimalDigits(2);
    pad->setUseStepper(false);
    pad->setEnableRightLayout(true);
    pad->setModel(m_line);
    pad->setColumn(QStringLiteral("linevalue"));
    // The value is left for the Done handler to store, so that the change goes through the
    // document and its errors can be shown.
    pad->setShouldApplyValueToModel(false);
    pad->setNumPadTitle(QStringLiteral("labelLineValue"));
    pad->applySelectedNumber(m_line->linevalue());
    pad->presentAsKeyboardFromViewController(m_viewController);
}

void TransactionVariablesTableViewCell::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                               const QString& code)
{
    // Done counts only for the line the cell holds now: a pad opened for another line is ignored.
    if (code != NUMPAD_BUTTON_DONE || !pad || pad->model() != m_line)
        return;
    const auto tran = m_tran.lock();
    if (!tran)
        return;
    const auto number = pad->getNumberValue();
    Error error;
    // An emptied pad sends an invalid QVariant, which stays distinct from a typed 0.
    if (!tran->refreshTransactionModelWithValueForColumn(m_line, number ? QVariant(*number) : QVariant(), pad->column(),
                                                         &error))
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            m_viewController);
}
