#pragma once

#include "ui/XLNViewController.h"

#include <memory>
#include <optional>

class Dt;

// One source document of a batch: its date, its trade code, the new document's trade code and three
// marks (transformed, printed, e-invoiced): 0 done, 1 failed or not done, none not processed yet. Made as
// the column header with loadAsHeader.
class DocumentTransformCompletionTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    enum State { StateDone = 0, StateFailed = 1 };

    explicit DocumentTransformCompletionTableViewCell(QWidget* parent = nullptr);

    void loadAsHeader();
    void loadWithDt(const std::shared_ptr<Dt>& dt);
    // The new header (or none) and the error of its creation or finalisation (or none).
    void applyTransformedDt(const std::shared_ptr<Dt>& toDt, const Error& error);
    void applyPrintedError(const Error& error);
    void applyPrintedState(std::optional<int> state, const Error& error);
    void applyMyDataState(std::optional<int> state);

    std::shared_ptr<Dt> fromDtModel() const { return m_fromDt.lock(); }
    std::shared_ptr<Dt> toDtModel() const { return m_toDt.lock(); }
    XLNLabel* dateLabel() const { return m_dateLabel; }
    XLNLabel* tradecodeFromLabel() const { return m_tradecodeFromLabel; }
    XLNLabel* tradecodeToLabel() const { return m_tradecodeToLabel; }
    XLNImageView* transformationImageView() const { return m_transformationImageView; }
    XLNImageView* printedImageView() const { return m_printedImageView; }
    XLNImageView* myDataAuthenticatedImageView() const { return m_myDataImageView; }
    // The state a mark shows, none while it is hidden.
    static std::optional<int> shownState(const XLNImageView* mark);

private:
    static void applyState(XLNImageView* mark, std::optional<int> state);

    std::weak_ptr<Dt> m_fromDt;
    std::weak_ptr<Dt> m_toDt;
    QWidget* m_mainView;
    XLNLabel* m_dateLabel;
    XLNLabel* m_tradecodeFromLabel;
    XLNImageView* m_arrowImageView;
    XLNLabel* m_tradecodeToLabel;
    XLNLabel* m_transformationLabel;
    XLNLabel* m_printedLabel;
    XLNLabel* m_myDataLabel;
    XLNImageView* m_transformationImageView;
    XLNImageView* m_printedImageView;
    XLNImageView* m_myDataImageView;
};
