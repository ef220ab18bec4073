/*
 * Draws one box of a receipt, as a row of the box list and as a result of the box search, and lets
 * the list row flip the completed mark. loadWithTranDetailMethodsForRow binds a row to the methods
 * object and to one box, and a later tap works on that pair. The notes button only emits a signal
 * and leaves the form to the receiver, while the completed button saves through the methods object
 * itself. Both cells title their box through the same helper, so a pseudo box reads the same in
 * either place.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxTableViewCell.h"

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/ui/ReceiptTranBoxTitle.h"

#include <QGridLayout>

namespace {

// A number such as "B10" has no key and is set as plain text; a pseudo number leaves the text to
// its translation key.
void applyBoxTitle(XLNLabel* label, const QString& boxNumber)
{
    const QString key = receiptTranBoxTitleKey(boxNumber);
    // A label reused after a pseudo box forgets its key before it shows a number.
    label->applyTranslationKey(key);
    if (key.isEmpty())
        label->setText(boxNumber);
}

QString completedCaption(bool completed)
{
    return completed ? QStringLiteral("✓") : QString();
}

} // namespace

ReceiptTranDetailBoxTableViewCell::ReceiptTranDetailBoxTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_numberLabel(new XLNLabel(this))
    , m_notesLabel(new XLNLabel(this))
    , m_bullet(new QWidget(this))
    , m_notesButton(new XLNButton(this))
    , m_completedButton(new XLNButton(this))
{
    setMinimumHeight(121);
    setSelectedBackgroundColorName(QStringLiteral("defaultListCellSelectedBackgroundColor"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    m_numberLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    // One line that shrinks: a long box number stays whole.
    m_numberLabel->setAdjustsFontSizeToFitWidth(true);
    m_notesLabel->setWordWrap(true);
    m_notesLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bullet->setFixedSize(10, 10);
    // A radius of half the 10 pixel side turns the square into a round dot.
    m_bullet->setStyleSheet(QStringLiteral("border-radius: 5px;"));
    XLNTheme::applyThemeBackgroundColorName(m_bullet, QStringLiteral("receiptTranDetailBoxBulletBackgroundColor"));
    m_bullet->setAutoFillBackground(true);
    m_notesButton->setObjectName(QStringLiteral("boxNotesButton"));
    m_notesButton->applyTranslationKey(QStringLiteral("labelNotes"));
    m_notesButton->applyButtonStyle(XLNButton::Secondary);
    m_notesButton->setMinimumHeight(XLNMinimumTouchSize);
    m_completedButton->setObjectName(QStringLiteral("boxCompletedButton"));
    m_completedButton->applyButtonStyle(XLNButton::Secondary);
    m_completedButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    grid->addWidget(m_numberLabel, 0, 0, 1, 2);
    grid->addWidget(m_completedButton, 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_notesLabel, 1, 0, 1, 3);
    grid->addWidget(m_bullet, 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_notesButton, 2, 1, 1, 2);
    // Column 1 takes the spare width, which keeps the bullet at the left edge and the completed
    // button at the right.
    grid->setColumnStretch(1, 1);
    connect(m_notesButton, &QPushButton::clicked, this, [this] { didNoteButtonTapped(); });
    connect(m_completedButton, &QPushButton::clicked, this, [this] {
        // False comes back both when there was nothing to save and when the save failed. Only a
        // set error is passed on, so the first case stays silent.
        Error error;
        if (!didCompletedButtonTapped(&error) && error)
            emit completedSaveFailed(error);
    });
}

void ReceiptTranDetailBoxTableViewCell::loadWithTranDetailMethodsForRow(ReceiptTranDetailMethods* methods, int row)
{
    m_methods = methods;
    m_box = methods ? methods->getVisibleTranBoxForRow(row) : nullptr;
    // Done before the early return, so a cell that finds no box still gets a definite state;
    // without methods it is deselected.
    setSelected(methods && methods->isSelectedTranBox(m_box));
    if (!m_box)
        return;
    applyBoxTitle(m_numberLabel, m_box->box_number());
    const auto master = methods->tranMaster();
    // A receipt without a master record counts as not open.
    const bool open = master && !master->isClosed();
    const bool stored = m_box->map().has_value();
    const bool hasReceiptNotes = !m_box->box_notes_receipt().isEmpty();
    const bool hasNotes = hasReceiptNotes || !m_box->box_notes().isEmpty();
    // On an open receipt a stored box shows the button even without notes, so that some can be
    // added. On a closed one it shows only when there are notes of either kind to read.
    m_notesButton->setVisible(stored && (open || hasNotes));
    m_bullet->setVisible(stored && hasReceiptNotes);
    m_completedButton->setVisible(stored);
    m_notesLabel->setText(m_box->box_notes());
    refreshCompleted();
}

void ReceiptTranDetailBoxTableViewCell::setSelected(bool selected)
{
    XLNTableViewCell::setSelected(selected);
}

void ReceiptTranDetailBoxTableViewCell::refreshCompleted()
{
    // The mark is optional: unset counts as not completed, just like 0, and only 1 is completed.
    const bool completed = m_box && m_box->completed().value_or(0) == 1;
    m_completedButton->setText(completedCaption(completed));
    m_completedButton->applyThemeTextColorName(completed ? QStringLiteral("bubbleCheckButtonBackgroundColor")
                                                         : QStringLiteral("labelTextColor"));
}

bool ReceiptTranDetailBoxTableViewCell::didCompletedButtonTapped(Error* error)
{
    if (!m_box || !m_methods || !m_box->map())
        return false;
    // Keeps the optional itself, not a 0 or 1, so a failed save can restore an unset mark as
    // unset: unset becomes 1, then unset again.
    const auto before = m_box->completed();
    m_box->setCompleted(before.value_or(0) == 1 ? 0 : 1);
    // The box already carries the new mark here because the save takes it from the box; hence the
    // undo and the redraw on failure.
    if (!m_methods->updateTranBox(m_box, error)) {
        m_box->setCompleted(before);
        refreshCompleted();
        return false;
    }
    refreshCompleted();
    return true;
}

ReceiptTranBoxSearchTableViewCell::ReceiptTranBoxSearchTableViewCell(QWidget* parent)
    : ModelDataPickerTableViewCell(parent)
{
}

void ReceiptTranBoxSearchTableViewCell::updateUI()
{
    ModelDataPickerTableViewCell::updateUI();
    // Without a record the row stays as the base class drew it.
    const auto box = modelRecord<ReceiptTranBox>();
    if (!box)
        return;
    applyBoxTitle(titleLabel(), box->box_number());
    const bool completed = box->completed().value_or(0) == 1;
    detailLabel()->setText(box->box_notes() + (completed ? QStringLiteral("  ✓") : QString()));
}
