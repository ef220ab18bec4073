// Makes the data folder of a busy shop over a stretch of days (a year by default) for trying and measuring
// the application on it:  tameio_year_data [--days N | --week | --year] [--documents-per-day N]
// [--items N] [--customers N] [FOLDER]. Without a folder it goes below the system's temporary folder.
// Start the application on it with TAMEIO_DATA_DIR=FOLDER.
#include "YearData.h"

#include <QCommandLineParser>
#include <QDir>
#include <QApplication>

#include <cstdio>

// Returns 0 when the folder is made, 1 when generating fails and 2 when the day count is unusable.
int main(int argc, char* argv[])
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed;
    // offscreen lets it run without a display. A platform already named in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes the data folder of a busy shop."));
    parser.addHelpOption();
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("Register days, the last one today."),
                                  QStringLiteral("N"), QStringLiteral("365"));
    const QCommandLineOption week(QStringLiteral("week"), QStringLiteral("Seven days (the catalogues scaled down)."));
    const QCommandLineOption year(QStringLiteral("year"), QStringLiteral("365 days (the default)."));
    const QCommandLineOption perDay(QStringLiteral("documents-per-day"), QStringLiteral("Finished documents a day."),
                                    QStringLiteral("N"), QStringLiteral("2743"));
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("Items in the catalogue."), QStringLiteral("N"));
    const QCommandLineOption customers(QStringLiteral("customers"), QStringLiteral("Registered customers."), QStringLiteral("N"));
    parser.addOptions({days, week, year, perDay, items, customers});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder to make (must hold no database)."));
    // Ends the program itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);

    // --week wins over --year, and both win over --days: "--week --days 30" gives 7. Text that is
    // no number becomes 0 and is refused just below.
    const int dayCount = parser.isSet(week) ? 7 : parser.isSet(year) ? 365 : parser.value(days).toInt();
    if (dayCount < 1) {
        std::fprintf(stderr, "tameio_year_data: --days takes a number of at least 1\n");
        return 2;
    }
    // The scaled options come first, so that the command line can override them. The documents per
    // day are replaced even when not given, by the parser's default; items and customers have no
    // default, so their scaled values stay unless set.
    YearDataOptions options = YearData::scaledOptions(dayCount);
    options.documentsPerDay = parser.value(perDay).toInt();
    if (parser.isSet(items))
        options.items = parser.value(items).toInt();
    if (parser.isSet(customers))
        options.customers = parser.value(customers).toInt();
    options.folder = parser.positionalArguments().value(0);
    // A week, for example, goes to "tameio-year-7d" below the temporary folder.
    if (options.folder.isEmpty())
        options.folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tameio-year-%1d").arg(dayCount));

    Error error;
    const bool ok = YearData::generate(options, &error, [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        // Flushed line by line, so progress shows at once even when the output is piped.
        std::fflush(stdout);
    });
    if (!ok) {
        std::fprintf(stderr, "tameio_year_data: %s %s\n", qPrintable(error.errorMessage()), qPrintable(error.detail()));
        return 1;
    }
    std::printf("data folder: %s\n", qPrintable(QDir(options.folder).absolutePath()));
    return 0;
}
