/*
 * Draws one back-office document as a row of a grid, or the column titles above such rows. A row
 * is filled by setModelObject, which keeps the document and has updateUI copy its values into the
 * labels. loadAsHeader reuses the same grid for the titles and removes the two widgets a header
 * has no use for, so a cell is either a row or a header for its whole life.
 */
#include "retail/goodsreceipt/ui/ReceiptDocSelectionTableViewCell.h"

#include "core/GlobalFormatters.h"

#include <QGridLayout>

ReceiptDocSelectionTableViewCell::ReceiptDocSelectionTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_insDateLabel(new XLNLabel(this))
    , m_doccodeLabel(new XLNLabel(this))
    , m_seqNumberLabel(new XLNLabel(this))
    , m_tradecodeLabel(new XLNLabel(this))
    , m_notesLabel(new XLNLabel(this))
    , m_statusLabel(new XLNLabel(this))
    , m_statusImageView(new XLNImageView(this))
{
    setMinimumHeight(70);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 6, 16, 6);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    m_insDateLabel->setAdjustsFontSizeToFitWidth(true);
    m_doccodeLabel->setWordWrap(true);
    m_seqNumberLabel->setAdjustsFontSizeToFitWidth(true);
    m_tradecodeLabel->setAdjustsFontSizeToFitWidth(true);
    m_notesLabel->setWordWrap(true);
    m_notesLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_statusLabel->setWordWrap(true);
    m_statusImageView->setFixedSize(28, 28);
    m_statusImageView->applyImageName(QStringLiteral("bubbleOkImage"));
    grid->addWidget(m_insDateLabel, 0, 0);
    grid->addWidget(m_doccodeLabel, 0, 1);
    grid->addWidget(m_seqNumberLabel, 0, 2);
    grid->addWidget(m_tradecodeLabel, 0, 3);
    grid->addWidget(m_statusLabel, 0, 4);
    // Shares grid cell (0, 4) with the status label. The two never show together on a row, because
    // `pending` cannot be -1 and 1 at once.
    grid->addWidget(m_statusImageView, 0, 4, Qt::AlignCenter);
    // The notes take a second line under columns 1 to 4, leaving the date column empty below.
    grid->addWidget(m_notesLabel, 1, 1, 1, 4);
    for (int column : {0, 2, 3, 4})
        grid->setColumnStretch(column, 2);
    // With 2 for each of the other four columns, the type column gets 3 of 11 parts of the spare
    // width.
    grid->setColumnStretch(1, 3);
    m_statusLabel->applyTranslationKey(QStringLiteral("labelPending"));
    m_statusLabel->setVisible(false);
    m_statusImageView->setVisible(false);
}

void ReceiptDocSelectionTableViewCell::setModelObject(const ReceiptDocSelectionObjectPtr& doc)
{
    m_doc = doc;
    updateUI();
}

void ReceiptDocSelectionTableViewCell::updateUI()
{
    // Also keeps a header's titles in place when its UI is updated, as a header holds no document.
    if (!m_doc)
        return;
    m_insDateLabel->setText(m_doc->insdate.isValid() ? GlobalFormatters::displayDateFormatter().stringFromDate(m_doc->insdate)
                                                     : QString());
    // The document's code stands in when the back office sent no type.
    m_doccodeLabel->setText(m_doc->doctype.isEmpty() ? m_doc->doccode : m_doc->doctype);
    // An unset number leaves the label blank, while a number of 0 is shown as "0".
    m_seqNumberLabel->setText(m_doc->seq_nr ? QString::number(*m_doc->seq_nr) : QString());
    m_tradecodeLabel->setText(m_doc->tradecode);
    m_notesLabel->setText(m_doc->notes);
    m_notesLabel->setVisible(!m_doc->notes.isEmpty());
    // A `pending` of -1 shows the text, 1 shows the tick, and 0 shows neither.
    m_statusLabel->setVisible(m_doc->isPending());
    m_statusImageView->setVisible(m_doc->isCompleted());
    // A row that cannot be chosen looks it.
    const bool selectable = m_doc->isSelectable();
    for (XLNLabel* label : {m_insDateLabel, m_doccodeLabel, m_seqNumberLabel, m_tradecodeLabel})
        label->applyThemeTextColorName(selectable ? QStringLiteral("labelTextColor") : QStringLiteral("secondaryTextColor"));
}

void ReceiptDocSelectionTableViewCell::loadAsHeader()
{
    applyThemeBackgroundColorName(QStringLiteral("receiptDocSelectionHeaderBackgroundColor"));
    setMinimumHeight(48);
    m_insDateLabel->applyTranslationKey(QStringLiteral("labelDocumentDate"));
    m_doccodeLabel->applyTranslationKey(QStringLiteral("labelType"));
    m_seqNumberLabel->applyTranslationKey(QStringLiteral("labelNumber"));
    m_tradecodeLabel->applyTranslationKey(QStringLiteral("labelDocument"));
    m_statusLabel->applyTranslationKey(QStringLiteral("labelStatus"));
    m_statusLabel->setVisible(true);
    for (XLNLabel* label : {m_insDateLabel, m_doccodeLabel, m_seqNumberLabel, m_tradecodeLabel, m_statusLabel})
        label->applyThemeFontName(QStringLiteral("fontSmall"));
    // Deleting a widget also takes it out of the grid. updateUI uses both pointers without a
    // check, so a header must not be given a document.
    delete m_notesLabel;
    m_notesLabel = nullptr;
    delete m_statusImageView;
    m_statusImageView = nullptr;
    shouldEnableCellSelection(false);
}

// Changes only the colour shown for a selected cell. The tap still reaches the view controller,
// which turns down a document that cannot be chosen.
void ReceiptDocSelectionTableViewCell::shouldEnableCellSelection(bool enable)
{
    setSelectedBackgroundColorName(enable ? QStringLiteral("cellSelectedBackgroundColor") : QString());
}
