#pragma once

#include "ui/XLNViewController.h"

class EditTableViewCell;
class EditTableViewItem;

class EditTableViewCellDelegate {
public:
    virtual ~EditTableViewCellDelegate() = default;
    // A cell got its row; the place to add a right button or restyle it.
    virtual void editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(
        EditTableViewCell* cell, EditTableViewItem* item, bool firstTime, const XLNIndexPath& indexPath)
    {
        Q_UNUSED(cell); Q_UNUSED(item); Q_UNUSED(firstTime); Q_UNUSED(indexPath);
    }
    // The right button of the cell's text field (editView) was tapped.
    virtual void editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(EditTableViewCell* cell,
                                                                                    QWidget* editView,
                                                                                    EditTableViewItem* item)
    {
        Q_UNUSED(cell); Q_UNUSED(editView); Q_UNUSED(item);
    }
};
