/*
 * Passes the parent to the host's edit row, adding nothing.
 */
#include "retail/shell/ui/DocumentSequenceEditTableViewCell.h"

DocumentSequenceEditTableViewCell::DocumentSequenceEditTableViewCell(QWidget* parent)
    : EditTableViewCell(parent)
{
}
