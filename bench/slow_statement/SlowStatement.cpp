// A regression made to order, for checking that the benchmark gate sees one: loaded with LD_PRELOAD (the gate's
// TAMEIO_BENCH_HEAD_PRELOAD gives it to this build's side only), it makes every step of each SQLite statement
// whose text contains TAMEIO_SLOW_SQL wait TAMEIO_SLOW_SQL_US microseconds (1000 unless set) before it runs.
// Nothing of the product links it.
#include <sqlite3.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using StepFunction = int (*)(sqlite3_stmt*);

StepFunction realStep()
{
    static const StepFunction step = reinterpret_cast<StepFunction>(dlsym(RTLD_NEXT, "sqlite3_step"));
    return step;
}

void waitAsBusy(long microseconds)
{
    // A busy wait, as a statement that reads far too much would be: the machine's load moves it alike.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

} // namespace

extern "C" int sqlite3_step(sqlite3_stmt* statement)
{
    static const char* const text = std::getenv("TAMEIO_SLOW_SQL");
    static const long microseconds = [] {
        const char* us = std::getenv("TAMEIO_SLOW_SQL_US");
        return us ? std::strtol(us, nullptr, 10) : 1000L;
    }();
    if (text && *text) {
        const char* sql = sqlite3_sql(statement);
        if (sql && std::strstr(sql, text))
            waitAsBusy(microseconds);
    }
    return realStep()(statement);
}
