#include "retail/print/ui/PrintersSelectionPicker.h"

#include "retail/print/PrintTranFormObject.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QPointer>

namespace {

// Answers the list for one job; lives as long as the list. The job belongs to the screen that printed it
// and may be gone by the time the cashier taps.
class PrintersSelectionAnswer : public QObject, public ModelDataPickerViewControllerDelegate {
public:
    PrintersSelectionAnswer(PrintTranFormObject* job, std::function<void()> willPrint, QObject* parent)
        : QObject(parent), m_job(job), m_willPrint(std::move(willPrint))
    {
    }

    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override
    {
        Q_UNUSED(picker);
        if (!m_job || !item)
            return;
        const QVariantMap printer = item->object().toMap();
        if (printer.value(QStringLiteral("URLString")).toString().isEmpty())
            return;
        if (m_willPrint)
            m_willPrint();
        if (m_job)
            m_job->didSelectPrinter(printer);
    }

private:
    QPointer<PrintTranFormObject> m_job;
    std::function<void()> m_willPrint;
};

} // namespace

namespace PrintersSelectionPicker {

ModelDataPickerTableViewController* presentForJobFromView(PrintTranFormObject* job, const QVariantList& printers,
                                                          QWidget* anchor, std::function<void()> willPrint)
{
    if (!job)
        return nullptr;
    ModelDataPickerObjectList entries;
    for (const QVariant& printer : printers) {
        const QVariantMap entry = printer.toMap();
        auto object = ModelDataPickerObject::create();
        object->setDescr(entry.value(QStringLiteral("displayName")).toString());
        object->setObject(entry);
        entries.append(object);
    }
    if (entries.isEmpty())
        return nullptr;
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setRowHeight(XLNMinimumTouchSize + 8);
    picker->setTitleTranslationKey(QStringLiteral("alertTitlePrinterError"));
    auto* pickerVC = newFromXib<ModelDataPickerTableViewController>();
    auto* answer = new PrintersSelectionAnswer(job, std::move(willPrint), pickerVC);
    pickerVC->setDelegate(answer);
    pickerVC->setModelDataPicker(picker);
    pickerVC->setSearchViewType(0);
    pickerVC->setUserInfoObject(QVariant::fromValue<QObject*>(job));
    // Wide enough for the title on one line beside the bar's ✕; tall enough for every row and the frame.
    pickerVC->setPreferredContentSize(QSize(440, int(entries.size()) * (XLNMinimumTouchSize + 8) + 64 + 12));
    // The choice goes with its job (the screen that printed it closed): a list left behind would take a
    // tap and print nothing.
    QPointer<ModelDataPickerTableViewController> shown(pickerVC);
    QObject::connect(job, &QObject::destroyed, pickerVC, [shown] {
        if (shown)
            shown->closeVC();
    });
    pickerVC->presentAsPopoverFromView(anchor);
    return pickerVC;
}

} // namespace PrintersSelectionPicker
