#pragma once

#include "ui/controls/ModelDataPickerTableViewController.h"

class DocumentRelative;
class Dt;

// The second step of a transformation: the rule's candidate documents, ticked one by one or all at once;
// Done hands the ticked ones, by sequence number, to the batch screen and pushes it.
class DocumentTransformDetailViewController : public ModelDataPickerTableViewController {
    Q_OBJECT
public:
    explicit DocumentTransformDetailViewController(QWidget* parent = nullptr);

    void setDocumentRelative(const std::shared_ptr<DocumentRelative>& rule) { m_rule = rule; }
    std::shared_ptr<DocumentRelative> documentRelative() const { return m_rule.lock(); }
    // The candidates as a multiple-choice picker of Dt.
    void setCandidates(const QList<std::shared_ptr<Dt>>& candidates);
    // The ticked documents by sequence number.
    QList<std::shared_ptr<Dt>> selectedDtModelsSortedBySeqNr() const;
    bool isSelectAllOn() const;
    XLNButton* selectAllButton() const { return m_selectAllButton; }

    void loadView() override;
    void viewDidLoad() override;
    void didSelectObjectAndShouldClose(const std::shared_ptr<ModelDataPickerObject>& entry, bool shouldClose) override;
    void didSelectAllButtonTapped();
    void didDoneButtonTapped(QObject* sender) override;

private:
    void applySelectAll(bool on);

    std::weak_ptr<DocumentRelative> m_rule;
    XLNButton* m_selectAllButton = nullptr;
    XLNImageView* m_selectAllImageView = nullptr;
    XLNLabel* m_doccodeFromLabel = nullptr;
    XLNLabel* m_doccodeToLabel = nullptr;
};
