/*
 * Fills a picker row from a record that is either an attendance or a user: rowIuser() reduces both
 * to a user, and updateUI() lays that user's name and image over what the base class has drawn.
 */
#include "retail/shell/startup/SalesmanSelectionTableViewCell.h"

#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"

SalesmanSelectionTableViewCell::SalesmanSelectionTableViewCell(QWidget* parent)
    : ModelDataPickerTableViewCell(parent)
{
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
    // A missing user or an empty description leaves the text from the base update.
    if (iuser && !iuser->descr().isEmpty())
        salesPersonNameLabel()->setText(iuser->descr());
    // Users have no photos of their own here: every row shows the user image.
    imageView()->applyImageName(iuser ? QStringLiteral("user") : QString());
    imageView()->setVisible(iuser != nullptr);
}
