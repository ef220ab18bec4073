/*
 * Edits the status, notes and drawn signature of one register opening and decides on Done whether
 * they are saved. The opening is held weakly and shared with the screen below, so each handler
 * locks it first and copes with null. Status, notes and has_sign are written to it as the user
 * works, while the image waits in a separate signature row. Done compares the opening with its
 * original record, sends both records in one update, closes the sheet and then informs the
 * delegate. The ways of closing handled here go through didCloseButtonTapped, which also resets
 * the opening.
 */
#include "retail/shell/register/CashierSignatureViewController.h"

#include "core/NumberMethods.h"
#include "core/Theme.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shared/PosTranMasterSignature.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// These column names serve both sides of the comparison in shouldUpdateOriginPosTranMasterModel:
// the opening's current value and its original record.
const QString kStatus = QStringLiteral("status");
const QString kNotes = QStringLiteral("notes");
const QString kHasSign = QStringLiteral("has_sign");

} // namespace

CashierSignatureViewController::CashierSignatureViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_statusLabel(new XLNLabel(view()))
    , m_statusActionMenuButton(new ActionMenuButton(view()))
    , m_notesTextView(new QPlainTextEdit(view()))
    , m_signatureContainerView(new XLNView(view()))
    , m_signatureView(new SignatureView(m_signatureContainerView))
    , m_clearSignatureButton(new XLNButton(m_signatureContainerView))
    , m_signatureLabel(new XLNLabel(m_signatureContainerView))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(12);
    m_statusActionMenuButton->setMinimumWidth(240);
    statusRow->addWidget(m_statusLabel);
    statusRow->addWidget(m_statusActionMenuButton, 1);
    layout->addLayout(statusRow);

    m_notesTextView->setMinimumHeight(2 * XLNMinimumTouchSize);
    m_notesTextView->setMaximumHeight(3 * XLNMinimumTouchSize);
    layout->addWidget(m_notesTextView);

    // The hint lies over the empty pad and lets the finger through to it.
    auto* signatureLayout = new QGridLayout(m_signatureContainerView);
    // The one-pixel margin keeps the pad off the container's edge, where applySkin draws a border
    // of the same width.
    signatureLayout->setContentsMargins(1, 1, 1, 1);
    m_signatureView->setMinimumHeight(4 * XLNMinimumTouchSize);
    m_signatureLabel->setAlignment(Qt::AlignCenter);
    m_signatureLabel->setWordWrap(true);
    m_signatureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clearSignatureButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_clearSignatureButton->setText(QStringLiteral("✕"));
    // All three widgets share one grid cell. The hint is created last, so it is stacked above the
    // ✕ as well as the pad, and its mouse transparency is what keeps both within reach.
    signatureLayout->addWidget(m_signatureView, 0, 0);
    signatureLayout->addWidget(m_signatureLabel, 0, 0);
    signatureLayout->addWidget(m_clearSignatureButton, 0, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(m_signatureContainerView, 1);

    connect(m_clearSignatureButton, &QPushButton::clicked, this,
            &CashierSignatureViewController::didClearSignatureButtonTapped);
    // The ✕ clears a drawn signature: on an empty box it says there is nothing to clear and where to sign.
    XLNFadedReason::attach(m_clearSignatureButton, [this] {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleSignatureEmpty"),
                                          QStringLiteral("alertMessageSignatureNothingToClear"), this);
    });
    // This signal also fires when the code itself sets the text, which is why showNotes raises
    // m_showingNotes around its own change.
    connect(m_notesTextView, &QPlainTextEdit::textChanged, this, &CashierSignatureViewController::notesTextChanged);
}

CashierSignatureViewController::~CashierSignatureViewController() = default;

void CashierSignatureViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                 QStringLiteral("buttonDone"));
    xlnNavigationItem()->applyNavigationTitle(QStringLiteral("labelSignature"));
    loadStatusActionMenuButton();
    QPointer<CashierSignatureViewController> self(this);
    // Queued, so the cursor moves only once control is back in the event loop, after any notes put
    // in by the rest of the loading. The guarded pointer covers a screen destroyed before then.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->m_notesTextView->moveCursor(QTextCursor::Start);
        },
        Qt::QueuedConnection);
    m_signatureView->setSignatureViewDelegate(this);
    // The enabled state of this button doubles as the record of whether a drawing has been
    // noticed. It has to start disabled, or the first stroke would be taken for a later one and
    // has_sign would not be set.
    m_clearSignatureButton->setEnabled(false);
}

void CashierSignatureViewController::applySkin()
{
    XLNViewController::applySkin();
    m_signatureLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_statusLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_statusLabel->applyThemeTextColorName(QStringLiteral("themeColor5"));
    m_statusActionMenuButton->applyTheme(94);
    m_statusActionMenuButton->applyThemeFontName(QStringLiteral("fontBody"));
    // The object name ties the style rule to this one container. A rule without a selector would
    // also give the widgets inside it a border.
    m_signatureContainerView->setObjectName(QStringLiteral("signatureContainerView"));
    m_signatureContainerView->setStyleSheet(QStringLiteral("#signatureContainerView { border: 1px solid %1; }")
                                                .arg(Theme::cssColor(QStringLiteral("textFieldBorderColor"))));
    XLNTouch::applyNoteBoxLook(m_notesTextView);
}

void CashierSignatureViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The key is emptied before the symbol is set, so the ✕ is what the button ends up showing
    // after a language change.
    m_clearSignatureButton->applyTranslationKey(QString());
    m_clearSignatureButton->setText(QStringLiteral("✕"));
    m_statusLabel->applyTranslationKey(QStringLiteral("labelStatus"));
    m_signatureLabel->applyTranslationKey(QStringLiteral("labelSignatureMessage"));
    showNotes();
}

// Copies the opening's notes into the box, or empties it when there is no opening. It is reached
// through applyLanguage, so it can run again while the user is typing. Typed text is already on
// the opening by then, the two strings match, and the early return leaves the cursor and undo
// history alone.
void CashierSignatureViewController::showNotes()
{
    const auto opening = posTranMaster();
    const QString notes = opening ? opening->notes() : QString();
    if (m_notesTextView->toPlainText() == notes)
        return;
    // setPlainText emits textChanged before it returns. The flag must be up by then, or loading
    // the notes would be handled as an edit and written back to the opening.
    m_showingNotes = true;
    m_notesTextView->setPlainText(notes);
    m_shownNotes = notes;
    m_showingNotes = false;
}

void CashierSignatureViewController::loadStatusActionMenuButton()
{
    const ModelDataPickerObjectList entries = {
        ActionMenuButton::createModelObjectForActionCodeId(SuccessStatus, QStringLiteral("labelSuccessClosing")),
        ActionMenuButton::createModelObjectForActionCodeId(WithDoubtStatus, QStringLiteral("labelWithDoubt"))};
    m_statusActionMenuButton->setActionPickerMutableArray(entries);
    const auto opening = posTranMaster();
    // A missing opening and an opening without a status both give no value here. Status 1
    // preselects the first entry and 2 the second; any other value leaves the menu without a
    // selection.
    const std::optional<qint64> status = opening ? opening->status() : std::nullopt;
    std::shared_ptr<ModelDataPickerObject> selected;
    if (status == SuccessStatus)
        selected = entries.at(0);
    else if (status == WithDoubtStatus)
        selected = entries.at(1);
    m_statusActionMenuButton->applySelectedDataPickerObject(selected);
    m_statusActionMenuButton->setXlnViewController(this);
    // On the first load the delegate is attached after the preselection, so setting the initial
    // entry cannot arrive as a choice by the user.
    m_statusActionMenuButton->setDelegate(this);
}

void CashierSignatureViewController::didStatusActionMenuButtonTapped()
{
    m_statusActionMenuButton->didButtonTapped();
}

void CashierSignatureViewController::actionMenuButtonDidSelectActionDataPickerObject(
    ActionMenuButton* menu, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(entry);
    const auto opening = posTranMaster();
    // The choice is read from the menu and not from the passed entry. With nothing selected, the
    // opening keeps the status it had.
    if (!menu || !opening || !menu->selectedDataPickerObject())
        return;
    // The entry's code is the status itself, so picking the doubtful closing stores 2.
    opening->setStatus(menu->selectedDataPickerObject()->codeid());
}

void CashierSignatureViewController::notesTextChanged()
{
    if (m_showingNotes)
        return;
    // The signal carries no text, so the last known content is kept in m_shownNotes to supply the
    // previous text for each edit.
    const QString previous = m_shownNotes;
    m_shownNotes = m_notesTextView->toPlainText();
    editTextViewDidTextChangedToWithPreviousText(m_notesTextView, m_shownNotes, previous);
}

void CashierSignatureViewController::editTextViewDidTextChangedToWithPreviousText(QPlainTextEdit* textView,
                                                                                  const QString& text,
                                                                                  const QString& previousText)
{
    Q_UNUSED(textView);
    Q_UNUSED(previousText);
    // An emptied box is stored as a null string, not as an empty one.
    if (const auto opening = posTranMaster())
        opening->setNotes(text.isEmpty() ? QString() : text);
}

void CashierSignatureViewController::signatureViewHasSignatureDidChanged(SignatureView* view)
{
    if (view != m_signatureView)
        return;
    const auto opening = posTranMaster();
    if (view->hasSignature()) {
        // Only the change from empty to drawn has work to do. The first stroke finds the button
        // disabled, enables it, hides the hint and sets has_sign to 1; further reports of a
        // drawing stop here.
        if (m_clearSignatureButton->isEnabled())
            return;
        m_clearSignatureButton->setEnabled(true);
        m_signatureLabel->hide();
        if (opening)
            opening->setHas_sign(1);
        return;
    }
    // The row holds the image of the drawing that has just gone. Dropping it keeps that image out
    // of the next save, and a new drawing starts a fresh row.
    m_posTranMasterSignature.reset();
    m_clearSignatureButton->setEnabled(false);
    m_signatureLabel->show();
    if (opening)
        opening->setHas_sign(0);
}

void CashierSignatureViewController::signatureViewDidEndEditing(SignatureView* view)
{
    if (view != m_signatureView)
        return;
    // The first finished stroke creates the row. Later strokes replace the image and time in that
    // same row, so it holds the whole drawing so far.
    const auto signature = posTranMasterSignature();
    signature->setSignature(view->signatureImageData());
    signature->setDbupddate(QDateTime::currentDateTime());
}

void CashierSignatureViewController::didClearSignatureButtonTapped()
{
    // Only the pad is cleared here. The button, the hint, has_sign and the prepared row are dealt
    // with in signatureViewHasSignatureDidChanged.
    m_signatureView->clear();
}

std::shared_ptr<PosTranMasterSignature> CashierSignatureViewController::posTranMasterSignature()
{
    // Asking for the row creates it. Code that only needs to know whether one exists must look at
    // the member or use holdsPosTranMasterSignature, or an undrawn signature would join the save.
    if (!m_posTranMasterSignature)
        m_posTranMasterSignature = PosTranMasterSignature::initWithPosTranMaster(posTranMaster());
    return m_posTranMasterSignature;
}

bool CashierSignatureViewController::shouldUpdateOriginPosTranMasterModel() const
{
    const auto opening = posTranMaster();
    if (!opening)
        return false;
    const QVariantMap original = opening->originalRecordDictionary();
    for (const QString& column : {kStatus, kNotes, kHasSign}) {
        const QVariant current = opening->columnValue(column);
        const QVariant remembered = original.value(column);
        if (column == kNotes) {
            // No notes and empty notes are the same; notes wiped out are a change to keep.
            if (current.toString() != remembered.toString())
                return true;
            continue;
        }
        // A status or mark without a value is not an edit. Otherwise a value where none was
        // remembered counts as a change, and so does a different number: 2 against a remembered 1
        // returns true. Comparing as doubles keeps the stored integer type from mattering.
        if (isNull(current))
            continue;
        if (isNull(remembered) || current.toDouble() != remembered.toDouble())
            return true;
    }
    return false;
}

void CashierSignatureViewController::updateOriginPosTranMasterModel()
{
    const auto opening = posTranMaster();
    if (opening && !m_signatureView->hasSignature() && !shouldUpdateOriginPosTranMasterModel()) {
        // An empty box: the sheet stays, and says what it waits for.
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleSignatureEmpty"),
                                          QStringLiteral("alertMessageSignatureEmptyBox"), this);
        return;
    }
    if (!opening || !shouldUpdateOriginPosTranMasterModel()) {
        // Nothing to keep: the sheet closes and says so, rather than looking as if a signature was saved.
        QPointer<XLNViewController> below = presentingViewController();
        // The presenting screen is fetched before this call because the alert needs a screen that
        // stays after the sheet has closed.
        didCloseButtonTapped(nullptr);
        if (opening)
            AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNothingSaved"),
                                              QStringLiteral("alertMessageSignatureNothingSaved"), below);
        return;
    }
    // What is on the pad is what gets saved: a drawing never goes without its image, even when the pad
    // did not report the end of the last stroke.
    if (m_signatureView->hasSignature()) {
        const auto signature = posTranMasterSignature();
        signature->setSignature(m_signatureView->signatureImageData());
        // A time set at the end of the last stroke is kept. Only a row that has none is stamped
        // now.
        if (!signature->dbupddate().isValid())
            signature->setDbupddate(QDateTime::currentDateTime());
        opening->setHas_sign(1);
    }
    RecordList records{opening};
    // The member is tested directly, since the getter would create a row. Both records go into one
    // update and share a single result.
    if (m_posTranMasterSignature)
        records << m_posTranMasterSignature;

    Error error;
    if (updateModelsArray(records, &error)) {
        const std::shared_ptr<PosTranMasterSignature> signature = m_posTranMasterSignature;
        CashierSignatureViewControllerDelegate* delegate = m_delegate.get();
        // Closing may destroy this object, so the signature and delegate are copied to locals
        // first and the guarded pointer is checked before the delegate is called with this.
        QPointer<CashierSignatureViewController> self(this);
        didCloseButtonTapped(nullptr);
        if (self && delegate)
            delegate->cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(this, signature);
        return;
    }
    QPointer<CashierSignatureViewController> self(this);
    // The alert is shown from the event loop, after this call has returned, so the lambda holds
    // its own copy of the error. The sheet stays open until that alert is answered.
    QMetaObject::invokeMethod(
        this,
        [self, error] {
            if (self)
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                    error, QStringLiteral("alertTitleError"), self);
        },
        Qt::QueuedConnection);
}

void CashierSignatureViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    updateOriginPosTranMasterModel();
}

bool CashierSignatureViewController::dismissesOnOutsideTap() const
{
    return !m_signatureView->hasSignature() && XLNViewController::dismissesOnOutsideTap();
}

void CashierSignatureViewController::didCloseButtonTapped(QObject* sender)
{
    // The lock is taken before the base class closes the sheet. It keeps the opening alive through
    // the close, and the reset afterwards touches no member of this object. This also runs after a
    // successful save.
    const auto opening = posTranMaster();
    XLNViewController::didCloseButtonTapped(sender);
    if (opening)
        opening->resetToOriginalRecord();
}

void CashierSignatureViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(actionType);
    Q_UNUSED(info);
    // Answering the failed-save alert closes the sheet and so resets the opening. The
    // empty-signature alerts have another title key and leave the sheet open.
    if (titleKey == QStringLiteral("alertTitleError"))
        didCloseButtonTapped(nullptr);
}
