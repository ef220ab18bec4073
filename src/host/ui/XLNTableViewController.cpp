/*
 * Two ready-made screens, one around a list and one around a grid, each filling its content with a
 * single scrolling view and acting as that view's data source. Construction wires the two together
 * without loading anything; the first load comes when the screen is about to appear for the first
 * time, after a subclass has been fully built.
 */
#include "ui/XLNTableView.h"

#include <QVBoxLayout>

XLNTableViewController::XLNTableViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_tableView(new XLNTableView(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    // Loading here would be too early: during construction virtual calls stop at this class, so a
    // subclass's rows would be missed.
    m_tableView->setDataSource(this);
}

XLNTableViewCell* XLNTableViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                         const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    // Matches the default count of 0 rows; a subclass that reports rows has to supply their cells
    // too.
    return nullptr;
}

void XLNTableViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    m_tableView->reloadData();
}

XLNCollectionViewController::XLNCollectionViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_collectionView(new XLNCollectionView(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);
    m_collectionView->setDataSource(this);
}

XLNCollectionViewCell* XLNCollectionViewController::collectionViewCellForItemAtIndexPath(
    XLNCollectionView* collectionView, const XLNIndexPath& indexPath)
{
    Q_UNUSED(collectionView);
    Q_UNUSED(indexPath);
    return nullptr;
}

void XLNCollectionViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    m_collectionView->reloadData();
}
