#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QList>

#include <memory>

class Attendance;
class LoginView;
class ModelDataPickerTableViewController;
class PosPerStore;
class Store;

// The first login of a device without a store: the user picks the store and then a main cash register
// active today. The register becomes the device's at once; Done hands the attendance back to the login.
class LoginSetupViewController : public XLNViewController, public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit LoginSetupViewController(QWidget* parent = nullptr);

    std::shared_ptr<Attendance> selectedAttendance() const { return m_selectedAttendance; }
    void setSelectedAttendance(const std::shared_ptr<Attendance>& attendance) { m_selectedAttendance = attendance; }

    XLNTextField* storeTextField() const { return m_storeTextField; }
    XLNTextField* cashRegisterTextField() const { return m_cashRegisterTextField; }
    XLNButton* doneButton() const { return m_doneButton; }

    // Loaded on first use; the register list again after a new store was picked.
    QList<std::shared_ptr<Store>> userStoresArray();
    QList<std::shared_ptr<PosPerStore>> posPerStoreArray();
    QString cashRegisterCode() const { return m_cashRegisterCode; }
    // Also the device's register from now on (an empty code clears it).
    void setCashRegisterCode(const QString& code);

    // The store and register fields never take typing: a touch opens their list instead (false). Other
    // fields answer whether they take input.
    bool textFieldShouldBeginEditing(XLNTextField* textField);
    // The list behind the field, or nullptr when there is no attendance or nothing to choose from.
    ModelDataPickerTableViewController* presentSelectionPopoverForTextField(XLNTextField* textField);
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void checkAndEnableDoneButton();
    void didDoneButtonTapped(QObject* sender) override;

    void loadView() override;
    void viewDidLoad() override;
    void applyLanguage() override;
    void applySkin() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickStore(const std::shared_ptr<Store>& store);
    void pickPosPerStore(const std::shared_ptr<PosPerStore>& posPerStore);

    XLNView* m_setupContainerView = nullptr;
    LoginView* m_loginView = nullptr;
    XLNTextField* m_storeTextField = nullptr;
    XLNTextField* m_cashRegisterTextField = nullptr;
    XLNButton* m_doneButton = nullptr;
    XLNLabel* m_titleLabel = nullptr;
    std::optional<QList<std::shared_ptr<Store>>> m_userStores;
    std::optional<QList<std::shared_ptr<PosPerStore>>> m_posPerStores;
    QString m_cashRegisterCode;
    std::shared_ptr<Attendance> m_selectedAttendance;
};
