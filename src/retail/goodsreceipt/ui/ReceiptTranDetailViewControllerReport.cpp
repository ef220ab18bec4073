// The goods-receipt report of the receipt screen: its data, section titles and file name.
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"

#include "core/GlobalFormatters.h"
#include "records/Iuser.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ui/ReceiptManagementFilePreviewCells.h"
#include "retail/goodsreceipt/ui/ReceiptTranBoxTitle.h"
#include "ui/controls/FilePreviewObject.h"
#include "ui/controls/FilePreviewViewController.h"

namespace {

// Section titles travel as the entry's code with an empty object, while records, rows and row
// lists travel as the object with an empty code.
std::shared_ptr<FilePreviewObject> previewEntry(const QVariant& object, const QString& code, double height)
{
    auto entry = FilePreviewObject::create();
    entry->setObject(object);
    entry->setCode(code);
    entry->setHeight(height);
    return entry;
}

} // namespace

// Besides grouping, this refreshes m_previewObjects, which the report's closing footer and
// previewTranDetailObjArray() read afterwards. Without an engine both the member and the result
// are empty.
QMap<QString, ReceiptTranDetailObjects> ReceiptTranDetailViewController::getItemsDictionaryForBoxNumbers()
{
    m_previewObjects = m_methods ? m_methods->getPreviewTranDetailObjectsArray() : ReceiptTranDetailObjects{};
    QMap<QString, ReceiptTranDetailObjects> out;
    for (const auto& row : std::as_const(m_previewObjects)) {
        // The first row of a box creates its list, and rows without a box number gather under the
        // empty key. QMap orders its keys as text, so box "10" comes before box "2".
        auto& list = out[row->box_number];
        if (!list.contains(row))
            list << row;
    }
    return out;
}

// The title is chosen in this order: nothing for an empty number, the translated title when
// receiptTranBoxTitleKey knows the number, the number with the box's notes, and last the bare
// number.
QString ReceiptTranDetailViewController::getSectionStringForBoxNumber(const QString& boxNumber) const
{
    if (boxNumber.isEmpty())
        return {};
    const QString key = receiptTranBoxTitleKey(boxNumber);
    if (!key.isEmpty())
        return tr_(key);
    ReceiptTranBoxPtr match;
    int matches = 0;
    for (const auto& box : m_methods ? m_methods->receiptTranBoxArray() : ReceiptTranBoxes{}) {
        if (box->box_number() == boxNumber) {
            match = box;
            ++matches;
        }
    }
    // Notes are added only when exactly one box carries the number, because with two it would be
    // unclear whose notes apply. Box "12" with notes "Glass" gives "12 (Glass)"; two boxes
    // numbered "12" give just "12".
    if (matches == 1 && !match->box_notes().isEmpty())
        return boxNumber + QStringLiteral(" (%1)").arg(match->box_notes());
    return boxNumber;
}

// Underscores join the translated report title, receipt number, user and start time, as in
// "Report_57_Anna_" followed by the date. Without a header the title alone is the name.
QString ReceiptTranDetailViewController::getFileNameForFilePreview() const
{
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    QString name = tr_(QStringLiteral("receiptManagementReport"));
    if (!master)
        return name;
    // A header without a number still adds its underscore, so the later parts keep their position
    // in the name.
    name += QStringLiteral("_%1").arg(master->map() ? QString::number(*master->map()) : QString());
    name += QStringLiteral("_%1").arg(Iuser::getDescrForIuserCode(master->iuser()));
    name += QStringLiteral("_%1").arg(GlobalFormatters::dbDateTimeFormatter().stringFromDate(master->startdate()));
    return name;
}

QVariantMap ReceiptTranDetailViewController::getDictionaryForFilePreview()
{
    // The grouping has to run first: it fills m_previewObjects, which the closing footer below
    // uses.
    const auto sections = getItemsDictionaryForBoxNumbers();
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    QVariantMap data;
    data.insert(FilePreviewKeys::CollectionViewReport,
                QVariantMap{{FilePreviewKeys::MainCell,
                             FilePreviewObject::entry(previewEntry(
                                 QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(master)), {}, 150))}});
    data.insert(FilePreviewKeys::CollectionViewHeader,
                QVariantMap{{FilePreviewKeys::SectionHeader, FilePreviewObject::entry(previewEntry({}, {}, 40))}});
    // Each box becomes one section under its own number, next to the fixed report keys in the same
    // map. Its footer receives only that box's rows.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        FilePreviewObjectList rows;
        for (const auto& row : it.value())
            rows << previewEntry(QVariant::fromValue(row), {}, 64); // two lines of name and the code under them
        data.insert(it.key(),
                    QVariantMap{{FilePreviewKeys::SectionHeader,
                                 FilePreviewObject::entry(previewEntry({}, getSectionStringForBoxNumber(it.key()), 40))},
                                {FilePreviewKeys::MainCell, FilePreviewObject::entries(rows)},
                                {FilePreviewKeys::SectionFooter,
                                 FilePreviewObject::entry(previewEntry(QVariant::fromValue(it.value()), {}, 40))}});
    }
    // This footer takes the rows of the whole receipt, across all boxes.
    data.insert(FilePreviewKeys::CollectionViewFooter,
                QVariantMap{{FilePreviewKeys::SectionFooter,
                             FilePreviewObject::entry(previewEntry(QVariant::fromValue(m_previewObjects), {}, 40))}});
    return data;
}

FilePreviewViewController* ReceiptTranDetailViewController::didShareButtonTapped()
{
    registerReceiptManagementFilePreviewCellClasses();
    const QVariantMap data = getDictionaryForFilePreview();
    auto* preview = newViewController<FilePreviewViewController>();
    // The file is written (under the cleaned name) before anything can be shared.
    preview->loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
        data, QStringLiteral("ReceiptManagementFilePreview"), QStringLiteral("portrait"), getFileNameForFilePreview(),
        tr_(QStringLiteral("receiptManagementReport")));
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(preview, TopContainerViewController::BottomSheet, this);
    return preview;
}
