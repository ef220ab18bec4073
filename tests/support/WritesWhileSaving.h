#pragma once

#include <atomic>
#include <functional>

class DatabaseConnection;
class Error;

// How far a background writer goes while a save waits for the write turn: the rows it wrote in its current
// transaction while a save waited, the most of any transaction, and how many transactions it committed.
struct WritesWhileSaving {
    std::atomic<int> inTransaction{0};
    std::atomic<int> most{0};
    std::atomic<int> transactions{0};
};

// Runs `work` as background work on a thread of its own, whose connection has the SQL function
// written_while_waited() for the work's temp triggers to count each row with. This thread meanwhile saves with
// `save` (given the save's number), each in a transaction of its own 2 ms apart, until the work ends. False
// (the test failed) when a save failed; the work is waited for either way.
bool writeWhileSaving(WritesWhileSaving* counts, const std::function<void(DatabaseConnection&)>& work,
                      const std::function<bool(DatabaseConnection&, int, Error*)>& save);
