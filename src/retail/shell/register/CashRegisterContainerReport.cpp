// The register container's report of the cashier resume: its data dictionary, file name, preview and the
// items of a share sheet.

#include "retail/shell/register/CashRegisterContainerViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "records/Store.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashierResumeFilePreviewCells.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/FilePreviewObject.h"
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/FilePreviewViewController.h"

#include <QFileInfo>
#include <QUrl>

namespace {

constexpr double ReportHeight = 235.0;
constexpr double SectionHeaderFooterHeight = 50.0;
constexpr double ReportRowHeight = 30.0;
const QString Orientation = QStringLiteral("portrait");

// Describes one cell of the report. Without a codeid the cell has a caption and no number, which
// is how the section headers are made.
std::shared_ptr<FilePreviewObject> previewObject(double height, const QString& translationKey = {},
                                                 std::optional<double> codeid = {})
{
    auto object = FilePreviewObject::create();
    object->setHeight(height);
    object->setTranslationKey(translationKey);
    object->setCodeid(codeid);
    return object;
}

} // namespace

QVariantMap CashRegisterContainerViewController::getDictionaryForFilePreview() const
{
    using namespace FilePreviewKeys;
    QVariantMap dictionary;
    auto report = previewObject(ReportHeight);
    // This cell gets the whole opening as its object, where the section cells below get a caption
    // and a number.
    report->setObject(QVariant::fromValue(m_posTranMaster));
    dictionary.insert(CollectionViewReport, QVariantMap{{MainCell, FilePreviewObject::entry(report)}});

    // The sections come from the resume on screen. While the register screen is the child shown,
    // the dictionary holds the report cell alone.
    const CashierResumeViewController* resume = cashierResumeViewController();
    if (!resume)
        return dictionary;
    const PaywayGroups& groups = resume->posTranTableResumeDict();
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        FilePreviewObjectList rows;
        // A row without a sumValue, such as the one unreadRow makes, keeps an empty codeid, so it
        // is not reported as a zero amount.
        for (const QVariantMap& row : it.value()) {
            rows.append(previewObject(ReportRowHeight, row.value(QStringLiteral("paywayDescr")).toString(),
                                      optionalNumber(row.value(QStringLiteral("sumValue")))));
        }
        const auto header =
            previewObject(SectionHeaderFooterHeight, CashRegisterDetailTableViewCell::captionForPaywayType(it.key()));
        QVariantMap section{{SectionHeader, FilePreviewObject::entry(header)}, {MainCell, FilePreviewObject::entries(rows)}};
        // A section that could not be read says so and has no total, as on the screen.
        if (CashRegisterDetailTableViewCell::showsTotal(it.value())) {
            // Payway type 1 is cash and takes the new balance caption; the other types take the
            // totals caption. A handRefund row is listed among the rows but left out of the sum:
            // payway rows of 100 and 50 with a hand refund of 20 give a footer of 150.
            const auto footer = previewObject(SectionHeaderFooterHeight,
                                              CashRegisterDetailTableViewCell::totalCaptionForSection(it.key() == 1),
                                              CashRegisterDetailTableViewCell::sumOfRows(it.value()));
            section.insert(SectionFooter, FilePreviewObject::entry(footer));
        }
        // The section's key is the payway type as text, so the cash section is found under "1".
        dictionary.insert(QString::number(it.key()), section);
    }
    return dictionary;
}

QString CashRegisterContainerViewController::getFileNameForFilePreview() const
{
    // The name grows as label_store_register_finish; for store 3 and register 2 it is the
    // translated label followed by _3_2_ and the finish time. Each part is formatted on its own,
    // so a percent sign in one value is never taken for the placeholder of the next. Without an
    // opening the label stands alone.
    QString name = Language::translate(QStringLiteral("labelCashierReport"));
    if (m_posTranMaster) {
        name += QStringLiteral("_%1").arg(m_posTranMaster->store());
        name += QStringLiteral("_%1").arg(m_posTranMaster->cash_register());
        name += QStringLiteral("_%1").arg(GlobalFormatters::dbDateTimeFormatter().stringFromDate(m_posTranMaster->finish()));
    }
    return name;
}

QString CashRegisterContainerViewController::getReportTitleForFilePreview() const
{
    // The title names the store logged in now, while the file name takes its store from the
    // opening.
    return Store::getDescrForStore(Store::getCachedCurrentLoggedInStore());
}

void CashRegisterContainerViewController::navigationsItemMethodsDidRightBarButtonTappedAtIndex(XLNNavigationItem* item,
                                                                                             QObject* button, int index)
{
    Q_UNUSED(item);
    Q_UNUSED(button);
    Q_UNUSED(index);
    // The cell classes are registered before the load, which is given only their common prefix.
    // reportFileForSharing does the same, because it can run without a preview having been opened.
    registerCashierResumeFilePreviewCellClasses();
    auto* preview = newViewController<FilePreviewViewController>();
    // The preview writes the file before it shows it; a failure is shown on the preview itself.
    preview->loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
        getDictionaryForFilePreview(), ReportCellPrefix, Orientation, getFileNameForFilePreview(),
        getReportTitleForFilePreview());
    // Read after the load, since the file is written there. Keeping the path lets a share hand out
    // the file just previewed instead of writing a second one.
    m_tempFileURL = preview->tempFileURL();
    m_filePreviewVC = preview;
    // The container supplies the share items itself, through
    // activityViewControllerItemsForActivityType.
    preview->setActivityItemsSource(this);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(preview, TopContainerViewController::BottomSheet,
                                                                  this);
}

QString CashRegisterContainerViewController::reportFileForSharing(Error* error)
{
    // A file already written is reused as long as it still exists on disk. In that case the error
    // argument is left as it was.
    if (!m_tempFileURL.isEmpty() && QFileInfo::exists(m_tempFileURL))
        return m_tempFileURL;
    registerCashierResumeFilePreviewCellClasses();
    // The result is stored even when the write fails. The empty path then makes the next call try
    // again.
    m_tempFileURL = FilePreviewPdfWriter::writePdf(getDictionaryForFilePreview(), ReportCellPrefix, Orientation,
                                                   getFileNameForFilePreview(), getReportTitleForFilePreview(), {},
                                                   error);
    return m_tempFileURL;
}

QVariantList CashRegisterContainerViewController::activityViewControllerItemsForActivityType(
    QObject* activityViewController, const QString& activityType)
{
    QVariantList items;
    Error error;
    // The file is obtained before the activity type is looked at, so any activity can cause the
    // report to be written.
    const QString file = reportFileForSharing(&error);
    if (activityType == MailActivityType) {
        // Without a sheet object only the subject is lost; the text and the file are still
        // offered.
        if (activityViewController)
            activityViewController->setProperty("subject", MailSubject);
        // The date is that of the sharing, not the finish of the opening.
        items.append(QStringLiteral("Cashier Resume printed on %1")
                         .arg(GlobalFormatters::displayDateGMTFormatter().stringFromDate(QDateTime::currentDateTime())));
    }
    // Despite its name, the stored value is a plain path and has to be turned into a file URL
    // here. When there is no file, mail still gets its text, and any other activity gets an empty
    // list.
    if (!file.isEmpty())
        items.append(QUrl::fromLocalFile(file));
    else
        qWarning("cashier report not written: %s", qPrintable(error.detail()));
    return items;
}
