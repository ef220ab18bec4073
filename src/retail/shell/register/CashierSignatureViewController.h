#pragma once

#include "retail/shell/register/CashierSignatureViewControllerDelegate.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ActionMenuButton.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/SignatureView.h"

#include <memory>

class PosTranMaster;
class PosTranMasterSignature;
class QPlainTextEdit;

// The closing status, notes and drawn signature of a just-closed opening. The edits go straight onto the
// resume's opening; Done saves the opening (with the signature row when one was drawn) only when status,
// notes or the signature mark changed; closing without a save puts the opening back as it was.
class CashierSignatureViewController : public XLNViewController,
                                       public ActionMenuButtonDelegate,
                                       public SignatureViewDelegate,
                                       public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    enum Status { SuccessStatus = 1, WithDoubtStatus = 2 };

    explicit CashierSignatureViewController(QWidget* parent = nullptr);
    ~CashierSignatureViewController() override;

    CashierSignatureViewControllerDelegate* cashierSignatureVCDelegate() const { return m_delegate.get(); }
    void setCashierSignatureVCDelegate(CashierSignatureViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The resume's own instance: edits show on it at once and are undone when the screen is left unsaved.
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster.lock(); }
    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster) { m_posTranMaster = posTranMaster; }

    // The signature row being prepared, made for the opening on first use.
    std::shared_ptr<PosTranMasterSignature> posTranMasterSignature();
    bool holdsPosTranMasterSignature() const { return m_posTranMasterSignature != nullptr; }

    void loadStatusActionMenuButton();
    // Whether status, notes or the signature mark differ from the opening's remembered values.
    bool shouldUpdateOriginPosTranMasterModel() const;
    // Saves when something changed, then closes; a failed save says why and undoes the edits.
    void updateOriginPosTranMasterModel();

    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;
    void didCloseButtonTapped(QObject* sender) override;
    // A drawn signature is not dropped by a stray tap beside the sheet.
    bool dismissesOnOutsideTap() const override;
    void didStatusActionMenuButtonTapped();
    void didClearSignatureButtonTapped();
    void editTextViewDidTextChangedToWithPreviousText(QPlainTextEdit* textView, const QString& text,
                                                      const QString& previousText);

    void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton* menu,
                                                         const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void signatureViewHasSignatureDidChanged(SignatureView* view) override;
    void signatureViewDidEndEditing(SignatureView* view) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    XLNLabel* statusLabel() const { return m_statusLabel; }
    ActionMenuButton* statusActionMenuButton() const { return m_statusActionMenuButton; }
    QPlainTextEdit* notesTextView() const { return m_notesTextView; }
    SignatureView* signatureView() const { return m_signatureView; }
    XLNButton* clearSignatureButton() const { return m_clearSignatureButton; }
    XLNLabel* signatureLabel() const { return m_signatureLabel; }

private:
    void notesTextChanged();
    void showNotes();

    DelegatePointer<CashierSignatureViewControllerDelegate> m_delegate;
    std::weak_ptr<PosTranMaster> m_posTranMaster;
    std::shared_ptr<PosTranMasterSignature> m_posTranMasterSignature;

    XLNLabel* m_statusLabel;
    ActionMenuButton* m_statusActionMenuButton;
    QPlainTextEdit* m_notesTextView;
    XLNView* m_signatureContainerView;
    SignatureView* m_signatureView;
    XLNButton* m_clearSignatureButton;
    XLNLabel* m_signatureLabel;
    QString m_shownNotes;
    bool m_showingNotes = false;
};
