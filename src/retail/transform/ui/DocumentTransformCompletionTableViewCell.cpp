/*
 * Lays out one row of a grid that serves either as column header or as the line of one source
 * document. The constructor prepares both roles, with titles set and marks hidden; loadAsHeader or
 * loadWithDt then settles which one it is. For a document row, applyTransformedDt and the printed
 * and myData methods fill in the outcome as it becomes known. Mark changes go through applyState,
 * which also records the state that shownState reads back.
 */
#include "retail/transform/ui/DocumentTransformCompletionTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "records/Dt.h"
#include "ui/ViewAlpha.h"

#include <QGridLayout>
#include <QHBoxLayout>

// m_mainView is the parent of the other widgets, so it must stay declared before them in the
// class: members are initialised in declaration order. Qt's parent ownership deletes the widgets
// with the cell.
DocumentTransformCompletionTableViewCell::DocumentTransformCompletionTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_mainView(new QWidget(this))
    , m_dateLabel(new XLNLabel(m_mainView))
    , m_tradecodeFromLabel(new XLNLabel(m_mainView))
    , m_arrowImageView(new XLNImageView(m_mainView))
    , m_tradecodeToLabel(new XLNLabel(m_mainView))
    , m_transformationLabel(new XLNLabel(m_mainView))
    , m_printedLabel(new XLNLabel(m_mainView))
    , m_myDataLabel(new XLNLabel(m_mainView))
    , m_transformationImageView(new XLNImageView(m_mainView))
    , m_printedImageView(new XLNImageView(m_mainView))
    , m_myDataImageView(new XLNImageView(m_mainView))
{
    setMinimumHeight(56);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_mainView);
    auto* grid = new QGridLayout(m_mainView);
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setHorizontalSpacing(12);
    // Dates and trade codes shrink to stay on one line, while the titles in the next loop wrap and
    // are centred over their marks.
    for (XLNLabel* label : {m_dateLabel, m_tradecodeFromLabel, m_tradecodeToLabel})
        label->setAdjustsFontSizeToFitWidth(true);
    for (XLNLabel* label : {m_transformationLabel, m_printedLabel, m_myDataLabel}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
    }
    m_arrowImageView->setFixedSize(24, 24);
    m_arrowImageView->applyImageName(QStringLiteral("thinArrowIcon"));
    for (XLNImageView* mark : {m_transformationImageView, m_printedImageView, m_myDataImageView}) {
        mark->setFixedSize(28, 28);
        mark->setImageNameForState(QStringLiteral("bubbleOkImage"), StateDone);
        mark->setImageNameForState(QStringLiteral("warningImage"), StateFailed);
    }
    grid->addWidget(m_dateLabel, 0, 0);
    grid->addWidget(m_tradecodeFromLabel, 0, 1);
    grid->addWidget(m_arrowImageView, 0, 2, Qt::AlignCenter);
    grid->addWidget(m_tradecodeToLabel, 0, 3);
    // Title and mark share one grid cell in columns 4 to 6. Only one of the two is meant to show:
    // the title in the header, the mark in a document row.
    grid->addWidget(m_transformationLabel, 0, 4);
    grid->addWidget(m_transformationImageView, 0, 4, Qt::AlignCenter);
    grid->addWidget(m_printedLabel, 0, 5);
    grid->addWidget(m_printedImageView, 0, 5, Qt::AlignCenter);
    grid->addWidget(m_myDataLabel, 0, 6);
    grid->addWidget(m_myDataImageView, 0, 6, Qt::AlignCenter);
    // The stretches add up to 15, so the three text columns get about 9/15 of the spare width and
    // the mark columns 6/15. The arrow column has no stretch and keeps its own width.
    for (int column : {0, 1, 3})
        grid->setColumnStretch(column, 3);
    for (int column : {4, 5, 6})
        grid->setColumnStretch(column, 2);

    m_dateLabel->applyTranslationKey(QStringLiteral("labelDate"));
    m_tradecodeFromLabel->applyTranslationKey(QStringLiteral("labelTradeCodeFrom"));
    m_tradecodeToLabel->applyTranslationKey(QStringLiteral("labelTradeCodeTo"));
    m_transformationLabel->applyTranslationKey(QStringLiteral("labelTransformation"));
    m_printedLabel->applyTranslationKey(QStringLiteral("labelPrinted"));
    m_myDataLabel->applyTranslationKey(QStringLiteral("labelMyDataStatus"));
    // The element type is spelled out because a braced list mixing label and image pointers has no
    // type to deduce.
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_arrowImageView, m_transformationLabel, m_printedLabel,
                                                           m_myDataLabel, m_transformationImageView,
                                                           m_printedImageView, m_myDataImageView})
        applyViewAlpha(hidden, false);
}

// This is one way: the marks are destroyed, so a header cell cannot be turned back into a document
// row.
void DocumentTransformCompletionTableViewCell::loadAsHeader()
{
    applyThemeBackgroundColorName(QStringLiteral("transactionsTransformDtHeaderBackgroundColor"));
    for (XLNImageView* mark : {m_transformationImageView, m_printedImageView, m_myDataImageView}) {
        mark->hide();
        // Detaching takes the mark out of the cell and its layout at once, whereas deleteLater
        // destroys it only when the event loop runs. It is hidden first because a widget without a
        // parent is a window of its own.
        mark->setParent(nullptr);
        mark->deleteLater();
    }
    // Clearing the pointers prevents use of the deleted marks; applyState and shownState both
    // accept null, so state calls on a header do nothing.
    m_transformationImageView = m_printedImageView = m_myDataImageView = nullptr;
    // Column titles are words: they wrap, as the other titles do, rather than shrink like the codes under them.
    for (XLNLabel* label : {m_dateLabel, m_tradecodeFromLabel, m_tradecodeToLabel}) {
        label->setAdjustsFontSizeToFitWidth(false);
        label->setWordWrap(true);
    }
    for (QWidget* shown : std::initializer_list<QWidget*>{m_arrowImageView, m_transformationLabel, m_printedLabel,
                                                          m_myDataLabel})
        applyViewAlpha(shown, true);
}

// A null document is allowed and gives a row with empty texts.
void DocumentTransformCompletionTableViewCell::loadWithDt(const std::shared_ptr<Dt>& dt)
{
    // Held weakly, so the cell does not keep the record alive; fromDtModel returns null once its
    // owners let it go.
    m_fromDt = dt;
    // A document row's own texts replace the column titles.
    for (XLNLabel* label : {m_dateLabel, m_tradecodeFromLabel, m_tradecodeToLabel})
        label->applyTranslationKey(QString());
    m_dateLabel->setText(dt && dt->insdate().isValid()
                             ? GlobalFormatters::displayDateFormatter().stringFromDate(dt->insdate())
                             : QString());
    m_tradecodeFromLabel->setText(dt ? dt->tradecode() : QString());
    // The new trade code stays blank until applyTransformedDt supplies it.
    m_tradecodeToLabel->setText(QString());
    applyViewAlpha(m_arrowImageView, true);
    applyState(m_transformationImageView, std::nullopt);
    applyState(m_printedImageView, std::nullopt);
}

// An error outranks the record: a new document whose finalisation failed shows its trade code
// together with a failed mark. With neither error nor record the mark stays hidden.
void DocumentTransformCompletionTableViewCell::applyTransformedDt(const std::shared_ptr<Dt>& toDt, const Error& error)
{
    m_toDt = toDt;
    m_tradecodeToLabel->setText(toDt ? toDt->tradecode() : QString());
    if (error)
        applyState(m_transformationImageView, StateFailed);
    else if (toDt)
        applyState(m_transformationImageView, StateDone);
    else
        applyState(m_transformationImageView, std::nullopt);
    // Derives the printed mark from the record just stored, so it must follow the assignment to
    // m_toDt. It passes no error, so a known print error has to be applied after this method, or
    // it is overwritten.
    applyPrintedError(Error());
}

// Without an error the record's printed value decides: 1 gives done, 0 or unset gives failed. If
// there is no new record, or it has been released, the mark is hidden.
void DocumentTransformCompletionTableViewCell::applyPrintedError(const Error& error)
{
    std::optional<int> state;
    const auto toDt = m_toDt.lock();
    if (error)
        state = StateFailed;
    else if (toDt)
        state = toDt->printed().value_or(0) ? StateDone : StateFailed;
    applyPrintedState(state, error);
}

void DocumentTransformCompletionTableViewCell::applyPrintedState(std::optional<int> state, const Error& error)
{
    // The mark depends on the state alone; the error's text is not shown here.
    Q_UNUSED(error);
    applyState(m_printedImageView, state);
}

void DocumentTransformCompletionTableViewCell::applyMyDataState(std::optional<int> state)
{
    applyState(m_myDataImageView, state);
}

// Sets image, tint, stored state and visibility together, so that they cannot disagree.
void DocumentTransformCompletionTableViewCell::applyState(XLNImageView* mark, std::optional<int> state)
{
    if (!mark)
        return;
    if (!state) {
        applyViewAlpha(mark, false);
        // An invalid QVariant removes the dynamic property, so no earlier state lingers on a
        // hidden mark.
        mark->setProperty("markState", QVariant());
        return;
    }
    mark->setCurrentState(*state);
    // Any state other than StateDone takes the error tint.
    mark->applyTintColorName(*state == StateDone ? QStringLiteral("processCompletedBackgroundColor")
                                                 : QStringLiteral("errorLabelColor"));
    mark->setProperty("markState", *state);
    applyViewAlpha(mark, true);
}

std::optional<int> DocumentTransformCompletionTableViewCell::shownState(const XLNImageView* mark)
{
    // isHidden reports only an explicit hide, so a mark still gives its state when the cell itself
    // is not on screen yet.
    if (!mark || mark->isHidden())
        return std::nullopt;
    const QVariant v = mark->property("markState");
    // The optional keeps "no state" apart from StateDone, whose value is 0.
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}
