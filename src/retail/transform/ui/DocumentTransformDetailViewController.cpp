/*
 * Lets the user tick candidate documents and passes the ticked ones on to the batch screen. The
 * picker holds the candidates and the ticks; each change of them also sets the Done button and the
 * select-all button, so the three have to be kept in step. The rule has to be set before the view
 * loads, because the two document names are read from it only then. It is held weakly, so it is
 * asked for again at Done and may have gone by that time.
 */
#include "retail/transform/ui/DocumentTransformDetailViewController.h"

#include "records/Document.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "retail/transform/ui/DocumentTransformCompletionViewController.h"
#include "retail/transform/ui/DocumentTransformDetailTableViewCell.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/ModelDataPicker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString documentDescr(const QString& code)
{
    // A code with no cached document gives an empty name, not the code itself.
    return Document::cachedDocument(code) ? Document::getDescrForDocumentCode(code) : QString();
}

} // namespace

DocumentTransformDetailViewController::DocumentTransformDetailViewController(QWidget* parent)
    : ModelDataPickerTableViewController(parent)
{
    setSearchViewType(0);
}

void DocumentTransformDetailViewController::setCandidates(const QList<std::shared_ptr<Dt>>& candidates)
{
    RecordList records;
    for (const auto& dt : candidates)
        records.append(dt);
    // Each call builds a new picker, which takes the place of the former one.
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(QStringLiteral("Dt"), records);
    picker->setAllowsMultipleSelection(true);
    picker->setRowHeight(50);
    picker->setCellFactory([] { return new DocumentTransformDetailTableViewCell(); });
    setModelDataPicker(picker);
}

void DocumentTransformDetailViewController::loadView()
{
    // The base view comes first, because the header is later inserted at the top of its layout.
    ModelDataPickerTableViewController::loadView();
    auto* header = new QWidget(view());
    XLNTheme::applyThemeBackgroundColorName(header, QStringLiteral("documentTransformDetailCellHeaderBackgroundColor"));
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(16, 8, 16, 8);
    auto* codes = new QHBoxLayout();
    m_doccodeFromLabel = new XLNLabel(header);
    m_doccodeToLabel = new XLNLabel(header);
    auto* arrow = new XLNImageView(header);
    arrow->setFixedSize(24, 24);
    arrow->applyImageName(QStringLiteral("thinArrowIcon"));
    m_selectAllButton = new XLNButton(header);
    m_selectAllButton->setCheckable(true);
    m_selectAllButton->setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_selectAllButton->applyTranslationKey(QStringLiteral("labelAll"));
    m_selectAllImageView = new XLNImageView(m_selectAllButton);
    // State 4 stands for "all ticked" here: applySelectAll switches the image between 4 and 0.
    m_selectAllImageView->setImageNameForState(QStringLiteral("completedImageView"), 4);
    m_selectAllImageView->hide();
    // Bound to clicked and not to toggled: setChecked does not emit clicked, so applySelectAll can
    // set the button from code without running the select-all handler.
    connect(m_selectAllButton, &QPushButton::clicked, this, [this] { didSelectAllButtonTapped(); });
    codes->addWidget(m_doccodeFromLabel, 1);
    codes->addWidget(arrow);
    codes->addWidget(m_doccodeToLabel, 1);
    codes->addWidget(m_selectAllButton);
    rows->addLayout(codes);
    auto* titles = new QGridLayout();
    const QStringList keys = {QStringLiteral("labelDate"), QStringLiteral("labelCustomer"),
                              QStringLiteral("labelSequenceNumber"), QStringLiteral("labelDocument"),
                              QStringLiteral("labelTotals")};
    // The same shares as in the rows' cell, which keeps each title above its column.
    const QList<int> stretch = {2, 4, 1, 3, 2};
    for (int i = 0; i < keys.size(); ++i) {
        auto* title = new XLNLabel(header);
        title->applyTranslationKey(keys.at(i));
        title->setAdjustsFontSizeToFitWidth(true);
        // Sequence number and total are right-aligned, as their values are in the rows.
        if (i == 2 || i == 4)
            title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        titles->addWidget(title, 0, i);
        titles->setColumnStretch(i, stretch.at(i));
    }
    // The rows' tick column.
    titles->setColumnMinimumWidth(int(keys.size()), 32);
    rows->addLayout(titles);
    if (auto* layout = qobject_cast<QVBoxLayout*>(view()->layout()))
        layout->insertWidget(0, header);
}

void DocumentTransformDetailViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelTransformation"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonDone"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Back, QStringLiteral("back"));
    ModelDataPickerTableViewController::viewDidLoad();
    // The local shared pointer keeps the rule alive while both names are read; if it has already
    // gone, both labels stay empty.
    const auto rule = documentRelative();
    m_doccodeFromLabel->setText(rule ? documentDescr(rule->doccode_from()) : QString());
    m_doccodeToLabel->setText(rule ? documentDescr(rule->doccode_to()) : QString());
    rightBarButtonEnable(false);
}

bool DocumentTransformDetailViewController::isSelectAllOn() const
{
    return m_selectAllButton && m_selectAllButton->isChecked();
}

void DocumentTransformDetailViewController::didSelectObjectAndShouldClose(
    const std::shared_ptr<ModelDataPickerObject>& entry, bool shouldClose)
{
    ModelDataPickerTableViewController::didSelectObjectAndShouldClose(entry, shouldClose);
    // Counted after the base class has handled the tap, so the new tick, or its removal, is
    // included.
    const int ticked = int(selectedItemsArray().size());
    rightBarButtonEnable(ticked > 0);
    // With 3 candidates, the third tick turns select-all on and removing one turns it off. The
    // test for more than zero keeps an empty list from counting as fully ticked.
    applySelectAll(ticked > 0 && ticked == modelDataPicker()->count());
}

void DocumentTransformDetailViewController::applySelectAll(bool on)
{
    // The button exists only after loadView, so an earlier call has nothing to set.
    if (!m_selectAllButton)
        return;
    m_selectAllButton->setChecked(on);
    m_selectAllImageView->setCurrentState(on ? 4 : 0);
}

void DocumentTransformDetailViewController::didSelectAllButtonTapped()
{
    // The button already toggled itself.
    const bool on = m_selectAllButton->isChecked();
    auto picker = modelDataPicker();
    // Both directions start from an empty selection, so documents ticked by hand before are not
    // selected a second time.
    picker->deselectAll();
    rightBarButtonEnable(false);
    if (on) {
        for (const auto& entry : picker->modelResultsArray())
            picker->selectObject(entry);
        // With no candidates, selecting all ticks nothing and Done stays disabled.
        rightBarButtonEnable(picker->count() > 0);
    }
    applySelectAll(on);
    // The ticks were changed in the picker directly, so the visible rows have to be drawn again.
    modelDataTableView()->reloadData();
}

QList<std::shared_ptr<Dt>> DocumentTransformDetailViewController::selectedDtModelsSortedBySeqNr() const
{
    QList<std::shared_ptr<Dt>> out;
    for (const auto& entry : selectedItemsArray()) {
        // An entry that does not hold a Dt is left out.
        if (auto dt = entry->objectRecord<Dt>())
            out.append(dt);
    }
    // A missing number counts as 0 and sorts first: 7, none, 3 becomes none, 3, 7. The sort is
    // stable, so documents with equal numbers keep the order they had in the selection.
    std::stable_sort(out.begin(), out.end(), [](const std::shared_ptr<Dt>& a, const std::shared_ptr<Dt>& b) {
        return a->seq_nr().value_or(0) < b->seq_nr().value_or(0);
    });
    return out;
}

void DocumentTransformDetailViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    const auto rule = documentRelative();
    const auto chosen = selectedDtModelsSortedBySeqNr();
    // Without a ticked document, a living rule and a target code there is nothing to run, and the
    // tap has no effect.
    if (chosen.isEmpty() || !rule || rule->doccode_to().isEmpty())
        return;
    auto* batch = newViewController<DocumentTransformCompletionViewController>();
    // Loaded before the push, because the batch screen starts its run when it appears.
    batch->loadToBeTransfromedDtModels(chosen, rule->doccode_to());
    if (XLNNavigationController* nav = xlnNavigationController())
        nav->pushViewController(batch);
}
