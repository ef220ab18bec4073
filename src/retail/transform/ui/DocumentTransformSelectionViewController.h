#pragma once

#include "ui/controls/EditCustomListViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QDateTime>

class DocumentRelative;
class Dt;

// The first step of a transformation: a rule (source code -> target code) and a period. Next fetches the
// rule's untransformed source documents of the period off the GUI thread and pushes the document choice,
// or says there is none. Dates are typed as the display format shows them; a date after today, or a
// "from" after the "to", is refused and the row keeps its value.
class XLNNavigationController;

class DocumentTransformSelectionViewController : public EditCustomListViewController,
                                                 public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit DocumentTransformSelectionViewController(QWidget* parent = nullptr);

    // Opens the transformation as the store-transactions list does: the rule screen as the root of a
    // stack in a bottom container (size code 7), over `from`. Answers the rule screen.
    static DocumentTransformSelectionViewController* presentFromViewController(XLNViewController* from);
    // The rule screen as the root of a stack of its own, for a caller that presents it.
    static XLNNavigationController* newInNavigationController(DocumentTransformSelectionViewController** selection = nullptr);

    // The store's transformation rules, read once.
    QList<std::shared_ptr<DocumentRelative>> documentRelativeArray();
    std::shared_ptr<DocumentRelative> getSelectedDocumentRelative() const { return m_selectedRule; }
    // Chooses a rule as the picker does (presets the period).
    void selectDocumentRelative(const std::shared_ptr<DocumentRelative>& rule);
    QDateTime dateFrom() const;
    QDateTime dateTo() const;
    // A date typed into "dateFrom" or "dateTo" (display format), accepted or refused as the row would.
    bool applyTypedDate(const QString& column, const QString& text);
    bool isFetching() const { return m_fetching; }

    // The rule's source documents inserted from the start of `from`'s day to the end of `to`'s day.
    static QList<std::shared_ptr<Dt>> fetchCandidates(const QString& doccodeFrom, const QDateTime& from,
                                                      const QDateTime& to, Error* error = nullptr);

    void viewDidLoad() override;
    bool shouldBuildEditViewController() override;
    void buildEditViewController() override;
    void didEndBuildEditViewController() override;
    void didDoneButtonTapped(QObject* sender) override;

    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    void editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(EditTableViewCell* cell,
                                                                              EditTableViewItem* item, bool firstTime,
                                                                              const XLNIndexPath& indexPath) override;
    void editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(EditTableViewCell* cell, QWidget* editView,
                                                                           EditTableViewItem* item) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

signals:
    // The fetch ended: the number of candidates (the document choice was pushed when above 0).
    void candidatesFetched(int count);

private:
    void didApplyDocumentRelative();
    void checkAndEnableNextButton();
    bool acceptsDate(const QString& column, const QDateTime& date) const;

    bool m_rulesLoaded = false;
    QList<std::shared_ptr<DocumentRelative>> m_rules;
    std::shared_ptr<DocumentRelative> m_selectedRule;
    std::shared_ptr<PersistentRecord> m_form;
    bool m_fetching = false;
};
