#pragma once

#include <QVariantList>

#include <functional>

class ModelDataPickerTableViewController;
class PrintTranFormObject;
class QWidget;

// The choice among the printers that fit a job's form, offered wherever a job is printed from: a list next
// to the control that printed, titled "alertTitlePrinterError". The printer tapped prints the job at once;
// closing the list prints nothing. `willPrint` runs just before the job is sent (the screen disables its
// print control and shows its indicator until the job reports).
namespace PrintersSelectionPicker {
ModelDataPickerTableViewController* presentForJobFromView(PrintTranFormObject* job, const QVariantList& printers,
                                                          QWidget* anchor, std::function<void()> willPrint = {});
} // namespace PrintersSelectionPicker
