#include "retail/goodsreceipt/ui/ReceiptTranMasterTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Iuser.h"
#include "ui/XLNSwipe.h"

#include <QGridLayout>

namespace {

XLNLabel* caption(const QString& key, QWidget* parent)
{
    auto* label = new XLNLabel(parent);
    label->setText(Language::translate(key) + QLatin1Char(':'));
    label->setProperty("captionKey", key);
    label->applyThemeFontName(QStringLiteral("fontSmall"));
    label->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    return label;
}

QString dateAndTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // The time under the date: both whole at a readable size in a quarter of the row.
    return GlobalFormatters::displayDateFormatter().stringFromDate(value) + QLatin1Char('\n')
        + GlobalFormatters::displayTimeFormatter().stringFromDate(value);
}

} // namespace

ReceiptTranMasterTableViewCell::ReceiptTranMasterTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_start(new XLNLabel(this))
    , m_finish(new XLNLabel(this))
    , m_id(new XLNLabel(this))
    , m_iuser(new XLNLabel(this))
    , m_docNumber(new XLNLabel(this))
    , m_marks(new XLNLabel(this))
    , m_complete(new XLNImageView(this))
    , m_delete(new XLNButton(QStringLiteral("buttonDelete"), this))
{
    setMinimumHeight(105);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->addWidget(caption(QStringLiteral("labelId"), this), 0, 0);
    grid->addWidget(m_id, 1, 0);
    grid->addWidget(caption(QStringLiteral("labelStart"), this), 0, 1);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(caption(QStringLiteral("labelFinish"), this), 0, 2);
    grid->addWidget(m_finish, 1, 2);
    grid->addWidget(caption(QStringLiteral("labelIuser"), this), 0, 3);
    grid->addWidget(m_iuser, 1, 3);
    grid->addWidget(caption(QStringLiteral("labelSequenceNumber"), this), 2, 0);
    grid->addWidget(m_docNumber, 2, 1, 1, 2);
    grid->addWidget(m_marks, 2, 3);
    grid->addWidget(m_complete, 0, 4, 2, 1, Qt::AlignCenter);
    grid->setColumnMinimumWidth(4, 28);
    grid->setColumnMinimumWidth(5, 120);
    grid->addWidget(m_delete, 0, 5, 3, 1, Qt::AlignVCenter);
    for (int c : {0, 1, 2})
        grid->setColumnStretch(c, 1);
    // A user's name wraps between its words, but a long surname is one word: its column takes more of the row.
    grid->setColumnStretch(3, 2);
    m_id->applyThemeFontName(QStringLiteral("fontBodyBold"));
    // Columns line up from row to row: their width comes from the grid, not from the texts. A number or a
    // date gives up a little of its size for its column, never below a caption's; the receipt number
    // (the moment it was made to the millisecond: seventeen digits) has a column as wide as it then needs.
    for (XLNLabel* l : {m_start, m_finish, m_id, m_docNumber}) {
        l->setAdjustsFontSizeToFitWidth(true);
        l->setMinimumScaleFactor(0.875);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // A user's name wraps.
    m_iuser->setWordWrap(true);
    m_iuser->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont smallestId = m_id->font();
    smallestId.setPointSizeF(smallestId.pointSizeF() * 0.875);
    grid->setColumnMinimumWidth(0, QFontMetrics(smallestId).horizontalAdvance(QString(17, QLatin1Char('0'))) + 2);
    m_marks->setWordWrap(true);
    m_marks->applyThemeFontName(QStringLiteral("fontSmall"));
    m_complete->setFixedSize(28, 28);
    m_complete->applyImageName(QStringLiteral("bubbleOkImage"));
    m_delete->applyButtonStyle(XLNButton::Destructive);
    m_delete->setMinimumSize(120, 48);
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteTapped(this); });
    // A swipe to the left asks as the red button does, on a row that offers it.
    XLNSwipe::installSwipeToDelete(this, [this] {
        if (m_delete->isVisibleTo(this))
            emit deleteTapped(this);
    });
}

void ReceiptTranMasterTableViewCell::setModelObject(ReceiptTranDetailMethods* engine, bool canDelete)
{
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    m_delete->setVisible(canDelete);
    if (m_engine)
        connect(m_engine, &ReceiptTranDetailMethods::loadingFinished, this, [this] { updateUI(); });
    updateUI();
}

void ReceiptTranMasterTableViewCell::updateUI()
{
    const auto header = m_engine ? m_engine->tranMaster() : nullptr;
    if (!header)
        return;
    m_start->setText(dateAndTime(header->startdate()));
    m_finish->setText(dateAndTime(header->finishdate()));
    m_id->setText(header->map() ? QString::number(*header->map()) : QString());
    m_iuser->setText(Iuser::getDescrForIuserCode(header->iuser()));
    QStringList numbers;
    if (!m_engine->isLoading()) {
        for (const auto& doc : m_engine->receiptTranDocsArray()) {
            if (doc->doc_seq_nr())
                numbers << QString::number(*doc->doc_seq_nr());
        }
    }
    m_docNumber->setText(numbers.join(QLatin1Char(',')));
    m_complete->setVisible(header->is_closed().value_or(0) == 1);
    QStringList marks;
    if (!header->notes().isEmpty())
        marks << QStringLiteral("• ") + Language::translate(QStringLiteral("labelNotes"));
    if (header->map_difference().value_or(0) != 0)
        marks << QStringLiteral("• ") + Language::translate(QStringLiteral("labelDifferenceReceipt"));
    if (header->map_receipt().value_or(0) != 0)
        marks << QStringLiteral("• ") + Language::translate(QStringLiteral("labelConsignmentNote"));
    m_marks->setText(marks.join(QLatin1Char('\n')));
}
