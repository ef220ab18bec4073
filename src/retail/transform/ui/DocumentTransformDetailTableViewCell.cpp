/*
 * Shows one candidate document as five columns in place of the picker cell's own title and detail.
 * The constructor lays the labels out once, and updateUI refills them from the cell's record.
 */
#include "retail/transform/ui/DocumentTransformDetailTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"

#include <QBoxLayout>
#include <QGridLayout>

DocumentTransformDetailTableViewCell::DocumentTransformDetailTableViewCell(QWidget* parent)
    : ModelDataPickerTableViewCell(parent)
    , m_insDateLabel(new XLNLabel(this))
    , m_customerLabel(new XLNLabel(this))
    , m_seqNumberLabel(new XLNLabel(this))
    , m_documentLabel(new XLNLabel(this))
    , m_totalValueLabel(new XLNLabel(this))
{
    titleLabel()->hide();
    detailLabel()->hide();
    auto* row = new QWidget(this);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    const QList<XLNLabel*> labels = {m_insDateLabel, m_customerLabel, m_seqNumberLabel, m_documentLabel,
                                     m_totalValueLabel};
    // Shares of the width out of 12, so the customer column with 4 gets about a third. The titles
    // above the list use the same numbers; change both together or the titles no longer stand over
    // their columns.
    const QList<int> stretch = {2, 4, 1, 3, 2};
    for (int i = 0; i < labels.size(); ++i) {
        labels.at(i)->setParent(row);
        labels.at(i)->setAdjustsFontSizeToFitWidth(true);
        grid->addWidget(labels.at(i), 0, i);
        grid->setColumnStretch(i, stretch.at(i));
    }
    m_totalValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_seqNumberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Put first with stretch 1, so the columns take the free width ahead of whatever the base cell
    // placed there.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, row, 1);
}

void DocumentTransformDetailTableViewCell::updateUI()
{
    ModelDataPickerTableViewCell::updateUI();
    // Hidden again after the base update, so that nothing it does to these two labels shows beside
    // the columns.
    titleLabel()->hide();
    detailLabel()->hide();
    const auto dt = modelRecord<Dt>();
    if (!dt)
        return;
    m_insDateLabel->setText(dt->insdate().isValid() ? GlobalFormatters::displayDateFormatter().stringFromDate(dt->insdate())
                                                    : QString());
    const auto customer = dt->customerModel();
    // Without a customer record the plain customer value of the document is shown.
    m_customerLabel->setText(customer ? customer->getCustomerDescr() : dt->customer());
    // A missing sequence number is left blank and not shown as 0.
    m_seqNumberLabel->setText(dt->seq_nr() ? QString::number(*dt->seq_nr()) : QString());
    m_documentLabel->setText(dt->tradecode());
    if (dt->map()) {
        // The total is worked out from the document's map and pda; an analysis without a total
        // shows as zero.
        if (const auto analysis = DtValuesAnalysis::loadWithMapAndPda(*dt->map(), dt->pda()))
            m_totalValueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(
                analysis->totalvalue().value_or(0)));
    }
}
