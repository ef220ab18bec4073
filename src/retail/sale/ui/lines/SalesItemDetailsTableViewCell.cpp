/*
 * Builds one field row of the line editor and fills it from its entry. Each redraw goes through
 * updateUI, which resets the controls, applies the protection, adds what the column needs and lets
 * the raw record value fill the gaps; later steps override earlier ones, so their order matters.
 * Taps are passed to the delegate, while typed notes go straight into the record. The widgets
 * exist only after awakeFromNib, which has to run before skinning.
 */
#include "retail/sale/ui/lines/SalesItemDetailsTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "records/DiscPolicy.h"
#include "records/Justification.h"
#include "records/Pt.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "ui/XLNTouch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextLayout>
#include "ui/AlertControllerMethods.h"

#include <QTextBlock>
#include <QScrollArea>
#include <QTimer>

namespace {

void showView(QWidget* w, bool shown)
{
    if (w)
        w->setVisible(shown);
}

} // namespace

SalesItemDetailsTableViewCell::SalesItemDetailsTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
{
}

void SalesItemDetailsTableViewCell::awakeFromNib()
{
    XLNTableViewCell::awakeFromNib();
    setMinimumHeight(56);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    m_detailLabel = new XLNLabel(this);
    m_detailLabel->setObjectName(QStringLiteral("detailLabel"));
    m_detailLabel->setMinimumWidth(150);
    m_detailLabel->setWordWrap(true);
    grid->addWidget(m_detailLabel, 0, 0, Qt::AlignVCenter);

    grid->addWidget(buildValueColumn(), 0, 1);
    grid->setColumnStretch(1, 1);
    addRowControls(grid);

    // The fields show; taps go to the row's button (the pad or the picker opens from there).
    for (XLNTextField* f : {m_valueField, m_descrField}) {
        f->setReadOnly(true);
        f->setFocusPolicy(Qt::NoFocus);
        f->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connectControls();
}

// Stacks three alternatives over one underline: the value field, the description box and the
// notes. updateUI leaves one of the three shown.
QWidget* SalesItemDetailsTableViewCell::buildValueColumn()
{
    auto* valueBox = new QWidget(this);
    auto* valueColumn = new QVBoxLayout(valueBox);
    valueColumn->setContentsMargins(0, 0, 0, 0);
    valueColumn->setSpacing(0);
    m_valueField = new XLNTextField(valueBox);
    m_valueField->setObjectName(QStringLiteral("detailValueTextField"));
    m_valueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueField->setMinimumHeight(40);
    m_justificationAndBatchView = new QWidget(valueBox);
    auto* jb = new QHBoxLayout(m_justificationAndBatchView);
    jb->setContentsMargins(0, 0, 0, 0);
    m_descrField = new XLNTextField(m_justificationAndBatchView);
    m_descrField->setObjectName(QStringLiteral("detailDescrTextField"));
    m_descrField->setMinimumHeight(40);
    jb->addWidget(m_descrField);
    m_notes = new QPlainTextEdit(valueBox);
    m_notes->setObjectName(QStringLiteral("notesTextView"));
    // Notes read at the size of the other fields (the widget's own default is a desktop's small print).
    XLNTouch::applyNoteBoxLook(m_notes, false);
    // Tab moves to the next control instead of putting a tab character in the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The height depends on the font, frame and margins, so it is computed after the look has been
    // applied.
    m_notes->setFixedHeight(notesHeightForText());
    m_underline = new QWidget(valueBox);
    m_underline->setObjectName(QStringLiteral("textFieldBorderView"));
    m_underline->setFixedHeight(2);
    m_underline->setAutoFillBackground(true);
    valueColumn->addWidget(m_valueField);
    valueColumn->addWidget(m_justificationAndBatchView);
    valueColumn->addWidget(m_notes);
    valueColumn->addWidget(m_underline);
    return valueBox;
}

void SalesItemDetailsTableViewCell::addRowControls(QGridLayout* grid)
{
    m_offerMark = new XLNImageView(this);
    m_offerMark->setObjectName(QStringLiteral("discPolicyPriceTypeImageView"));
    m_offerMark->setFixedSize(24, 24);
    grid->addWidget(m_offerMark, 0, 2);
    m_discLimitButton = new XLNButton(this);
    m_discLimitButton->setObjectName(QStringLiteral("discLimitButton"));
    m_discLimitButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_discLimitButton->setCheckable(true);
    grid->addWidget(m_discLimitButton, 0, 3);
    m_unlockButton = new XLNButton(this);
    m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
    m_unlockButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_unlockButton->applyButtonStyle(XLNButton::Secondary);
    grid->addWidget(m_unlockButton, 0, 4);
    m_cellButton = new XLNButton(this);
    m_cellButton->setObjectName(QStringLiteral("cellButton"));
    m_cellButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_cellButton->applyButtonStyle(XLNButton::Secondary);
    m_arrow = new XLNImageView(m_cellButton);
    m_arrow->setObjectName(QStringLiteral("arrowImageView"));
    m_arrow->setFixedSize(20, 20);
    // The arrow has no layout. 14 + 20 + 14 = 48, so this offset centres it only in a 48-pixel
    // button and must change with either size.
    m_arrow->move(14, 14);
    // Clicks on the arrow pass through to the button under it.
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(m_cellButton, 0, 5);
}

void SalesItemDetailsTableViewCell::connectControls()
{
    connect(m_cellButton, &QPushButton::clicked, this, [this] { didCellButtonTapped(m_cellButton); });
    connect(m_discLimitButton, &QPushButton::clicked, this, [this] { didDiscLimitButtonTapped(m_discLimitButton); });
    connect(m_unlockButton, &QPushButton::clicked, this, [this] { didUnlockButtonTapped(m_unlockButton); });
    // A tap anywhere on the row acts as its button while that is visible; otherwise didTapFadedRow
    // decides whether there is something to explain.
    connect(this, &XLNTableViewCell::tapped, this, [this] {
        if (m_cellButton->isVisible())
            didCellButtonTapped(m_cellButton);
        else
            didTapFadedRow();
    });
    connect(m_notes, &QPlainTextEdit::textChanged, this, &SalesItemDetailsTableViewCell::notesDidChange);
    // A new width wraps the text again: the box follows its line count.
    connect(m_notes->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { growNotesToFitText(); });
}

void SalesItemDetailsTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_arrow->applyImageName(QStringLiteral("downArrowButton"));
    m_discLimitButton->applyImageName(QStringLiteral("discountBubbleImage"));
    m_unlockButton->applyImageName(QStringLiteral("lockLineIcon"));
    m_offerMark->applyImageName(QStringLiteral("offerIcon"));
    m_offerMark->applyTintColorName(QStringLiteral("salesCellDiscPercentageLabelSelectedTextColor"));
    QPalette p = m_underline->palette();
    p.setColor(QPalette::Window, Theme::color(QStringLiteral("salesItemDetailTextBottomBorderColor")));
    m_underline->setPalette(p);
}

// The caption is translated inside updateUI, so a language change needs a full redraw. Before an
// entry is set this does nothing more than the base class.
void SalesItemDetailsTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    updateUI();
}

void SalesItemDetailsTableViewCell::setModelObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    m_entry = entry;
    updateUI();
}

QString SalesItemDetailsTableViewCell::captionText() const
{
    const QString caption = Language::translate(m_captionKey);
    // A caption X with the unit % reads "X (%)"; without a unit it stays X.
    return m_captionUnit.isEmpty() ? caption : QStringLiteral("%1 (%2)").arg(caption, m_captionUnit);
}

void SalesItemDetailsTableViewCell::updateUI()
{
    if (!m_entry || !m_detailLabel)
        return;
    // Setting or clearing the notes text emits textChanged at once. This flag keeps notesDidChange
    // from writing that text back into the record during a redraw.
    m_filling = true;
    // The same cell can be given another entry, so whatever the previous field showed or disabled
    // is undone first.
    resetControls();
    const QString code = m_entry->code();
    applyProtection(m_entry->isProtected().value_or(0), code);

    m_captionKey = m_entry->translationKey();
    // Only the discount columns set a unit in showLineColumn; without this clearing, their % or €
    // would stay on the next field's caption.
    m_captionUnit.clear();
    const auto pt = m_entry->objectRecord<Pt>();
    FieldTexts texts = pt && !code.isEmpty() ? showLineColumn(pt, code) : FieldTexts{};
    const bool isNotes = code == QStringLiteral("notes");
    // This follows applyProtection, which shows the underline on an unprotected row; a notes row
    // has neither underline nor button, whatever its protection.
    if (isNotes) {
        showView(m_notes, true);
        showView(m_valueField, false);
        showView(m_underline, false);
        showView(m_cellButton, false);
    }
    fillFromRecord(pt.get(), code, isNotes, texts);
    if (isNotes) {
        // setPlainText moves the cursor to the start and drops the undo history, so a redraw with
        // unchanged text leaves the editor alone.
        if (m_notes->toPlainText() != texts.descr)
            m_notes->setPlainText(texts.descr);
        m_descrField->clear();
        // When the text was unchanged no signal fired, so the height is checked here as well.
        growNotesToFitText();
    } else {
        m_descrField->setText(texts.descr);
        m_notes->clear();
    }
    m_valueField->setText(texts.value);
    m_detailLabel->setText(captionText());
    m_filling = false;
}

// Sets the starting state from which applyProtection and showLineColumn make their exceptions. The
// underline is not touched here because each case of applyProtection sets it.
void SalesItemDetailsTableViewCell::resetControls()
{
    showView(m_notes, false);
    showView(m_valueField, true);
    showView(m_justificationAndBatchView, false);
    showView(m_unlockButton, false);
    m_unlockButton->setEnabled(true);
    showView(m_offerMark, false);
    showView(m_discLimitButton, false);
    m_discLimitButton->setEnabled(true);
    m_discLimitButton->setChecked(false);
    showView(m_cellButton, true);
    m_notes->setReadOnly(false);
    m_detailLabel->applyThemeTextColorName(QStringLiteral("labelTextColor"));
}

// Cases 1 to 3 all disable the disc-limit button and hide the underline. Case 2 also shows the
// unlock button, and case 3 hides the row button and makes the notes read-only. Any other value
// takes the default, but the checks after the switch still treat every nonzero value as protected.
void SalesItemDetailsTableViewCell::applyProtection(int protection, const QString& code)
{
    switch (protection) {
    case 1:
        m_discLimitButton->setEnabled(false);
        showView(m_underline, false);
        break;
    case 2:
        m_discLimitButton->setEnabled(false);
        showView(m_unlockButton, true);
        showView(m_underline, false);
        break;
    case 3:
        m_discLimitButton->setEnabled(false);
        showView(m_underline, false);
        showView(m_cellButton, false);
        m_notes->setReadOnly(true);
        break;
    default:
        showView(m_underline, true);
        break;
    }
    // Numeric rows that take no entry have nothing to tap.
    static const QStringList numeric = {QStringLiteral("qty"), QStringLiteral("price"), QStringLiteral("disc_perc"),
                                        QStringLiteral("disc_value"), QStringLiteral("finalValue")};
    // Case 2 leaves the row button visible, so a quantity row with protection 2 loses it here. A
    // tap on that row then reaches didTapFadedRow, which offers the unlock.
    if (protection != 0 && numeric.contains(code))
        showView(m_cellButton, false);
    // A display-only row of another record (a variable line's VAT) has nothing to tap either.
    if (protection != 0 && !m_entry->objectRecord<Pt>())
        showView(m_cellButton, false);
}

// Adjusts the controls for one column and returns the texts that need special treatment. A text
// left empty is a request for fillFromRecord to supply the raw value, as happens for the price.
SalesItemDetailsTableViewCell::FieldTexts SalesItemDetailsTableViewCell::showLineColumn(
    const std::shared_ptr<Pt>& pt, const QString& code)
{
    FieldTexts texts;
    const auto policy = DiscPolicy::cachedDiscPolicy(pt->disc_policy());
    if (code == QStringLiteral("price")) {
        showView(m_offerMark, policy && policy->isPriceType());
    } else if (code == QStringLiteral("qty")) {
        // Quantity is formatted here with its own formatter; once filled, it is not replaced by
        // the amount format in fillFromRecord.
        texts.value = GlobalFormatters::numFormatter().stringFromNumber(pt->qty());
    } else if (code == QStringLiteral("disc_perc") || code == QStringLiteral("disc_value")) {
        m_captionUnit = code == QStringLiteral("disc_perc") ? QStringLiteral("%") : QStringLiteral("€");
        // The disc-limit button shows once the disc-limit module reports policies for the line.
        const auto mark = SalesLineDiscLimit::markStateForPt(pt);
        if (mark != SalesLineDiscLimit::Hidden) {
            showView(m_discLimitButton, true);
            // The checked state shows the mark only. Whether the button can be pressed was settled
            // by applyProtection.
            m_discLimitButton->setChecked(mark == SalesLineDiscLimit::Other);
        }
        // This overrides the protection step: with protection 2 the unlock button stays visible
        // but disabled. With the row button hidden, a tap on the row gives the no-discount
        // message.
        if (policy && policy->hasNoDisc()) {
            m_detailLabel->applyThemeTextColorName(QStringLiteral("salesLineDisabledTextColor"));
            m_unlockButton->setEnabled(false);
            m_discLimitButton->setEnabled(false);
            showView(m_cellButton, false);
        }
    } else if (code == QStringLiteral("justification") || code == QStringLiteral("batch_number")) {
        showView(m_valueField, false);
        showView(m_justificationAndBatchView, true);
        if (code == QStringLiteral("justification")) {
            // Without a cached justification the text stays empty, and fillFromRecord then shows
            // the raw column if it is text.
            if (const auto j = Justification::cachedJustification(pt->justification()))
                texts.descr = Justification::getDescrForJustification(j);
        } else {
            texts.descr = pt->batch_number();
        }
    }
    return texts;
}

void SalesItemDetailsTableViewCell::fillFromRecord(const Pt* pt, const QString& code, bool isNotes, FieldTexts& texts)
{
    // The raw value fills what is still empty: numbers with the amount decimals, texts as they are.
    // Any record's column shows the same way (a variable line's rows too).
    const auto record = m_entry->objectRecord<PersistentRecord>();
    if (!record || code.isEmpty())
        return;
    // The final value is asked of the line itself, not read as a column; every other code is read
    // by name.
    const QVariant raw = pt && code == QStringLiteral("finalValue") ? QVariant(pt->finalValue())
                                                                     : record->columnValue(code);
    const bool isNumber = raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Int
                          || raw.typeId() == QMetaType::LongLong;
    // A price of 12.5 lands here because showLineColumn gave it no text, while a quantity of 3 is
    // already filled and is skipped. Text of a Pt line goes to the description, and so do notes of
    // any record.
    if (isNumber && texts.value.isEmpty())
        texts.value = GlobalFormatters::decimalFormatter().stringFromNumber(raw.toDouble());
    else if (!isNumber && !raw.isNull() && !pt && !isNotes && texts.value.isEmpty())
        texts.value = raw.toString(); // another record's text column shows in the value field
    else if (!isNumber && !raw.isNull() && texts.descr.isEmpty())
        texts.descr = raw.toString();
}

// Counts laid-out lines, not paragraphs: three paragraphs of which one wraps onto two lines give
// 4. With a line spacing of 20 and margins of 10 that is 4 * 20 + 10 = 90, and the result never
// falls below the minimum touch size.
int SalesItemDetailsTableViewCell::notesHeightForText() const
{
    // Lines as laid out at the box's width (a wrapped paragraph counts each of its lines).
    int lines = 0;
    for (QTextBlock block = m_notes->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A block that has not been laid out yet reports no lines and counts as one.
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    const int margins = int(2 * m_notes->document()->documentMargin()) + 2 * m_notes->frameWidth()
                        + m_notes->contentsMargins().top() + m_notes->contentsMargins().bottom();
    const int textHeight = qMax(1, lines) * m_notes->fontMetrics().lineSpacing() + margins;
    return qMax(XLNMinimumTouchSize, textHeight);
}

void SalesItemDetailsTableViewCell::growNotesToFitText()
{
    const int height = notesHeightForText();
    // Resizing can change the document layout and call this method again; stopping at an unchanged
    // height ends that loop. The minimum height is compared too, since the current height may
    // match before it has been fixed.
    if (m_notes->height() == height && m_notes->minimumHeight() == height)
        return;
    m_notes->setFixedHeight(height);
    // Keep the line being typed in sight in the editor's scrolling list.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // Only the nearest enclosing scroll area is adjusted.
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            QPointer<QPlainTextEdit> notes(m_notes);
            QPointer<QScrollArea> area(scroll);
            // The move waits for the next turn of the event loop, so the layout can take in the
            // new height before the cursor is measured. Either widget may be gone by then, hence
            // the guarded pointers.
            QTimer::singleShot(0, scroll, [notes, area] {
                // Rows resized while being filled do not have the focus, so they do not scroll the
                // list.
                if (notes && area && notes->hasFocus()) {
                    const QRect cursor = notes->cursorRect();
                    // ensureVisible expects coordinates of the scrolled content, not of the notes
                    // viewport.
                    const QPoint at = notes->viewport()->mapTo(area->widget(), cursor.center());
                    area->ensureVisible(at.x(), at.y(), 8, cursor.height());
                }
            });
            break;
        }
    }
}

void SalesItemDetailsTableViewCell::notesDidChange()
{
    // The box grows before the checks below, so text set by updateUI is fitted too, though it is
    // not written back.
    growNotesToFitText();
    if (m_filling || !m_entry || m_entry->code() != QStringLiteral("notes") || m_notes->isReadOnly())
        return;
    if (const auto record = m_entry->objectRecord<PersistentRecord>()) {
        const QString text = m_notes->toPlainText();
        // Emptied notes are stored as null, not as an empty string.
        record->setColumnValue(QStringLiteral("notes"), text.isEmpty() ? QVariant() : QVariant(text));
    }
}

void SalesItemDetailsTableViewCell::didCellButtonTapped(QObject* sender)
{
    // The cast yields null if the sender is not an XLNButton, so a delegate can receive a null
    // button.
    if (auto* d = m_delegate.get())
        d->salesItemDetailsTableViewCellDidCellButtonTapped(this, qobject_cast<XLNButton*>(sender));
}

void SalesItemDetailsTableViewCell::didDiscLimitButtonTapped(QObject* sender)
{
    if (auto* d = m_delegate.get())
        d->salesItemDetailsTableViewCellDidDiscLimitButtonTapped(this, qobject_cast<XLNButton*>(sender));
}

// Answers a tap on a row without a visible button, in a fixed order: an item that takes no
// discount, then a locked field, then a discount fixed for another reason. A discount row with
// protection 2 and a no-discount policy therefore gets the message and not the unlock.
void SalesItemDetailsTableViewCell::didTapFadedRow()
{
    if (!m_entry)
        return;
    const QString code = m_entry->code();
    const bool discount = code == QStringLiteral("disc_perc") || code == QStringLiteral("disc_value");
    XLNViewController* screen = nullptr;
    // Walks up to the nearest enclosing view controller for the alert; it stays null if there is
    // none.
    for (QWidget* w = parentWidget(); w && !screen; w = w->parentWidget())
        screen = qobject_cast<XLNViewController*>(w);
    if (discount) {
        // An item that takes no discount says so before any lock is offered: no password would help.
        const auto pt = m_entry->objectRecord<Pt>();
        const auto policy = pt ? DiscPolicy::cachedDiscPolicy(pt->disc_policy()) : nullptr;
        if (policy && policy->hasNoDisc()) {
            AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                              QStringLiteral("alertMessageLineTakesNoDiscount"), screen);
            return;
        }
    }
    // Any field locked by the document (price, quantity, discount) offers its unlock when tapped.
    if (m_entry->isProtected().value_or(0) == 2) {
        if (auto* d = m_delegate.get())
            d->salesItemDetailsTableViewCellDidTapLockedValue(this);
        // A locked field ends here even without a delegate, so it never gets the fixed-discount
        // message.
        return;
    }
    // Other rows, such as notes, stay silent.
    if (!discount)
        return;
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                      QStringLiteral("alertMessageLineDiscountFixed"), screen);
}

// Passes the request on and changes nothing in the row itself; the new state appears at the next
// updateUI.
void SalesItemDetailsTableViewCell::didUnlockButtonTapped(QObject* sender)
{
    if (auto* d = m_delegate.get())
        d->salesItemDetailsTableViewCellDidUnlockButtonTapped(this, qobject_cast<XLNButton*>(sender));
}
