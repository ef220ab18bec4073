# Precompiled headers (-DTAMEIO_PRECOMPILED_HEADERS=ON): the Qt, standard and GoogleTest headers the tests and
# benchmarks include are parsed once for all of them instead of once per batch. Measured on a build from
# nothing (CI's options), a test batch compiles in about a seventh less time; the two libraries gained
# nothing (their optimised code generation outweighs the parsing, and each header costs as much to make),
# nor did the test programs' generated moc files, mostly empty, which would only load the header.
# Off by default: the compiler cache cannot share a compile that reads a precompiled header between work
# trees (each tree's header is its own file), and a developer's tree mostly builds from that cache.
#
# GCC takes a precompiled header only where it was made with the same options (optimisation, position-
# independent code, debug information, the macros its headers test): the test programs and benchmarks are
# compiled alike, and a header that does not fit is refused with a warning (-Winvalid-pch) rather than read
# slowly in silence.
option(TAMEIO_PRECOMPILED_HEADERS "Precompile the Qt, standard and GoogleTest headers of the tests" OFF)

set(TAMEIO_PCH_TESTS
  <algorithm> <atomic> <cmath> <functional> <limits> <memory> <optional> <utility>
  <QApplication> <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDebug> <QDeadlineTimer> <QDir> <QElapsedTimer>
  <QEvent> <QFile> <QFileInfo> <QFontMetrics> <QGridLayout> <QHBoxLayout> <QHash> <QImage> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QKeyEvent> <QLabel> <QLineEdit> <QList> <QLocale> <QMap> <QMouseEvent> <QMutex>
  <QObject> <QPainter> <QPlainTextEdit> <QPointer> <QPushButton> <QRegularExpression> <QScrollArea> <QSet>
  <QSettings> <QSqlDatabase> <QSqlQuery> <QString> <QStringList> <QThread> <QTimer> <QUrl> <QVBoxLayout>
  <QVariant> <QVariantList> <QVariantMap> <QWidget>
  <QSignalSpy> <QTemporaryDir> <QTest> <gtest/gtest.h>)
# The programs of the records and rules see no Qt Widgets header: theirs is the same without them.
set(TAMEIO_PCH_LOGIC_TESTS ${TAMEIO_PCH_TESTS})
list(REMOVE_ITEM TAMEIO_PCH_LOGIC_TESTS <QApplication> <QGridLayout> <QHBoxLayout> <QLabel> <QLineEdit>
  <QPlainTextEdit> <QPushButton> <QScrollArea> <QVBoxLayout> <QWidget>)

# The test programs and the benchmarks (compiled alike: not optimised in CI): one header, made by a target of
# its own that takes the libraries a test program's compile takes, so that none of them waits for another.
function(tameio_precompile_tests_setup)
  if(TAMEIO_PRECOMPILED_HEADERS)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/tameio_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The test programs' precompiled header is made here.\n")
    add_library(tameio_test_pch OBJECT ${source})
    set_target_properties(tameio_test_pch PROPERTIES AUTOMOC OFF)
    target_link_libraries(tameio_test_pch PRIVATE tameio_retail tameio_host Qt6::Test GTest::gtest GTest::gmock)
    # As the programs with screens are compiled (tameio_test_support's).
    target_compile_definitions(tameio_test_pch PRIVATE TAMEIO_TEST_SCREENS=1)
    target_precompile_headers(tameio_test_pch PRIVATE ${TAMEIO_PCH_TESTS})
    tameio_warnings(tameio_test_pch)

    set(source ${CMAKE_CURRENT_BINARY_DIR}/tameio_test_logic_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header of the records' test programs is made here.\n")
    add_library(tameio_test_logic_pch OBJECT ${source})
    set_target_properties(tameio_test_logic_pch PROPERTIES AUTOMOC OFF)
    target_link_libraries(tameio_test_logic_pch PRIVATE tameio_retail_logic tameio_host_logic Qt6::Test GTest::gtest
                          GTest::gmock)
    target_precompile_headers(tameio_test_logic_pch PRIVATE ${TAMEIO_PCH_LOGIC_TESTS})
    tameio_warnings(tameio_test_logic_pch)
  endif()
endfunction()

# tameio_precompile_tests(target [LOGIC]): LOGIC for a program of the records and rules alone.
function(tameio_precompile_tests target)
  cmake_parse_arguments(ARG "LOGIC" "" "" ${ARGN})
  if(TAMEIO_PRECOMPILED_HEADERS)
    if(ARG_LOGIC)
      target_precompile_headers(${target} REUSE_FROM tameio_test_logic_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM tameio_test_pch)
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp PROPERTIES
                                SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
