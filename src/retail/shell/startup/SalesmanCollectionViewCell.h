#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <memory>

class AttendanceSalesman;
class SalesmanCollectionViewCell;
class UserProfilePhotoObject;

// What a salesman tile asks of the start-up screen; every operation is optional.
class SalesmanCollectionViewCellDelegate {
public:
    virtual ~SalesmanCollectionViewCellDelegate() = default;
    virtual void salesmanCollectionViewCellDidCloseShiftButtonTapped(SalesmanCollectionViewCell* cell,
                                                                     XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
    virtual void salesmanCollectionViewCellDidSelectAttendanceSalesman(SalesmanCollectionViewCell* cell)
    {
        Q_UNUSED(cell);
    }
    // The photo of the tile's user changed.
    virtual void shouldRefreshAttendanceWithUserProfilePhotoForIuser(const QString& iuserCode)
    {
        Q_UNUSED(iuserCode);
    }
};

inline const QString SalesmenAttendaceCellIdentifier = QStringLiteral("salesmenCellIdentifier");

// The tile of one active salesman attendance: the salesman's name and start, a mark when it is the
// selected salesman, and a close button for attendances this device made and may change.
class SalesmanCollectionViewCell : public XLNCollectionViewCell {
    Q_OBJECT
public:
    // States of the selection mark.
    static constexpr int MarkSelected = 4;
    static constexpr int MarkNone = 0;

    explicit SalesmanCollectionViewCell(QWidget* parent = nullptr);

    void setDelegate(SalesmanCollectionViewCellDelegate* delegate) { m_delegate = delegate; }
    // Binds the tile to the attendance (held weakly: the retail globals own the active list).
    void setAttendanceSalesman(const std::shared_ptr<AttendanceSalesman>& attendance);
    std::shared_ptr<AttendanceSalesman> attendanceSalesman() const { return m_attendanceSalesman.lock(); }

    void didSelectSalesmanButtonTapped();
    void didCloseSalesmanShiftButtonTapped();

    void awakeFromNib() override;
    void applySkin() override;

    XLNLabel* salesmanNameLabel() const { return m_salesmanNameLabel; }
    XLNLabel* dateTimeLabel() const { return m_dateTimeLabel; }
    XLNButton* closeSalesmanShiftButton() const { return m_closeSalesmanShiftButton; }
    XLNButton* selectedSalesmanView() const { return m_selectedSalesmanView; }
    XLNButton* salesmanUserButton() const { return m_salesmanUserButton; }
    UserProfilePhotoObject* salesmanUserProfilePhotoObject() const { return m_salesmanUserProfilePhotoObject; }
    int selectionMarkState() const { return m_markState; }

private:
    void applySelectionMarkState(int state);

    std::weak_ptr<AttendanceSalesman> m_attendanceSalesman;
    DelegatePointer<SalesmanCollectionViewCellDelegate> m_delegate;
    XLNView* m_containerView;
    XLNButton* m_salesmanUserButton;
    UserProfilePhotoObject* m_salesmanUserProfilePhotoObject;
    XLNLabel* m_salesmanLabel;
    XLNLabel* m_salesmanNameLabel;
    XLNLabel* m_dateTimeLabel;
    XLNButton* m_closeSalesmanShiftButton;
    XLNButton* m_selectedSalesmanView;
    XLNImageView* m_selectedSalesmainImageView;
    int m_markState = MarkNone;
};
