/*
 * Fills a picker row with the name and photo of a salesman, looking the user up by code when the
 * record is an attendance. The base class fills the row first, so a user without a description
 * keeps the base's title.
 */
#include "retail/sale/ui/lines/SalesmanSelectionTableViewCell.h"

#include "images/Pictures.h"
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
    if (iuser && !iuser->descr().isEmpty())
        salesPersonNameLabel()->setText(iuser->descr());
    const QPixmap photo = iuser ? Pictures::userPhoto(iuser->code()) : QPixmap();
    // A user without a photo gets the stock picture; with no user the picture is hidden.
    if (photo.isNull())
        imageView()->applyImageName(iuser ? QStringLiteral("user") : QString());
    else
        imageView()->setImage(photo);
    imageView()->setVisible(iuser != nullptr);
}
