// Drawing a receipt to PDF (rows of seven labels, 30 and 300 rows) and finding the printers of a form in a
// list of 50. The ratio 300/30 rows shows whether drawing grows with the rows and no faster (the two drawn
// interleaved: support/PairedRatio.h).
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/TempDatabase.h"

#include "print/PrintMethods.h"
#include "retail/print/SetupPrinters.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Creates the application on the first call and hands the same one back afterwards, so each
// benchmark can call this first whatever subset is run. It is never deleted.
QGuiApplication* app()
{
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would dangle.
    static int argc = 1;
    static char name[] = "bench_print";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor, which picks the platform plugin. A platform already set in
    // the environment is kept; otherwise no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return instance;
}

// Rows differ in number, barcode and description: i = 7 gives "8", "52000000007" and a description
// ending in 7.
QList<QStringList> testRows(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << QStringList{QString::number(i + 1), QStringLiteral("520%1").arg(i, 8, 10, QLatin1Char('0')),
                            QStringLiteral("Μπλούζα βαμβακερή %1").arg(i), QStringLiteral("2"),
                            QStringLiteral("12,50"), QStringLiteral("24%"), QStringLiteral("25,00")};
    return rows;
}

void pdfOfRows(benchmark::State& state, int count)
{
    app();
    // Built outside the loop, so only the drawing is timed.
    const TextRowsContent content(testRows(count));
    for (auto _ : state) {
        const QByteArray pdf = PrintMethods::getPdfDataFromView(content, QSizeF(299, 0),
                                                               {{"leftMargin", 10}, {"rightMargin", 10}});
        benchmark::DoNotOptimize(pdf.size());
    }
}

void BM_Pdf30Rows(benchmark::State& state)
{
    pdfOfRows(state, 30);
}

void BM_Pdf300Rows(benchmark::State& state)
{
    pdfOfRows(state, 300);
}

void BM_PrintersForForm50(benchmark::State& state)
{
    app();
    QVariantList printers;
    // The 25 odd printers list CARD; 17 of them are active, since i = 3, 9, ... 45 are multiples
    // of 3.
    for (int i = 0; i < 50; ++i)
        printers << QVariantMap{{"URLString", QStringLiteral("ipp://10.0.0.%1/ipp/print").arg(i)},
                                {"printerName", QStringLiteral("P%1").arg(i)},
                                {"displayName", QStringLiteral("(AIR) P%1").arg(i)},
                                {"origin", 0},
                                {"active", i % 3 != 0},
                                {"printForms", QVariantList{"RCP79", i % 2 ? "CARD" : "INVA4"}}};
    TempDatabase db;
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    SetupPrinters::updatePlistWithPrintersArray(printers);
    for (auto _ : state)
        benchmark::DoNotOptimize(SetupPrinters::getPrintersForPrintFormCode("CARD").size());
}

BENCHMARK(BM_Pdf30Rows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Pdf300Rows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PrintersForForm50)->Unit(benchmark::kMicrosecond);

PairedSide pdfSide(int count)
{
    // The rows are made here, before any sample; copies of the lambda share them through the
    // pointer.
    return {{}, [content = std::make_shared<TextRowsContent>(testRows(count))] {
                QElapsedTimer t;
                t.start();
                const QByteArray pdf = PrintMethods::getPdfDataFromView(*content, QSizeF(299, 0),
                                                                       {{"leftMargin", 10}, {"rightMargin", 10}});
                // Seconds for one drawing, or a negative value when the PDF came out empty.
                return pdf.isEmpty() ? -1.0 : double(t.nsecsElapsed()) / 1e9;
            }};
}

// 30 rows (A) against 300 (B), interleaved.
void BM_Pdf300Against30RowsPaired(benchmark::State& state)
{
    app();
    // The ratio is the second side over the first, so swapping them would invert it.
    runPairedRatio(state, 12, 3, pdfSide(30), pdfSide(300));
}
BENCHMARK(BM_Pdf300Against30RowsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Ten times the rows should cost about ten times as much at most: 2 ms against 20 ms gives 10 and
// passes, while quadratic growth would near 100. The "/iterations:1" suffix comes from
// Iterations(1) in the registration, so the two must change together.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_Pdf300Against30RowsPaired/iterations:1", 12))
