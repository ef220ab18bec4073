#include "retail/shell/startup/SalesmanSelectionTableViewCell.h"

#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"

#include <QBoxLayout>

SalesmanSelectionTableViewCell::SalesmanSelectionTableViewCell(QWidget* parent)
    : ModelDataPickerTableViewCell(parent)
    , m_salesPersonImageView(new XLNImageView(this))
{
    m_salesPersonImageView->setFixedSize(44, 44);
    if (auto* row = qobject_cast<QBoxLayout*>(layout()))
        row->insertWidget(0, m_salesPersonImageView);
}

std::shared_ptr<Iuser> SalesmanSelectionTableViewCell::rowIuser() const
{
    if (const auto attendance = modelRecord<AttendanceSalesman>())
        return attendance->iuser().isEmpty() ? nullptr : Iuser::cachedIuserWithCode(attendance->iuser());
    return modelRecord<Iuser>();
}

void SalesmanSelectionTableViewCell::updateUI()
{
    ModelDataPickerTableViewCell::updateUI();
    const auto iuser = rowIuser();
    if (iuser && !iuser->descr().isEmpty())
        salesPersonNameLabel()->setText(iuser->descr());
    // Users have no photos of their own here: every row shows the user image.
    m_salesPersonImageView->applyImageName(iuser ? QStringLiteral("user") : QString());
}
