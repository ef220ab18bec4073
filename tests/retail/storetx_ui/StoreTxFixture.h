#pragma once

#include "support/RetailScreenTest.h"

#include "peers/FakeBackOffice.h"

#include <QDateTime>
#include <QString>

class EditCustomListViewController;
class EditTableViewItem;
class PersistentRecord;

// Store S1 with registers CR1 (main, the device's) and CR2, cash in (CIN, cash or card), cash out (COUT,
// main registers only), a transfer TRF -> TIN, the delivery note DAP (numbered on CR1) and the invoice TPY;
// an open register opening (map 500) unless a test closes it. A loopback back office answers the balances.
class StoreTxFixture : public RetailScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens or closes the device's register opening.
    void applyRegisterOpen(bool open);
    // The balance answer of the back office for a register.
    void answerBalance(const QString& cashRegister, const QString& balance, const QString& initialValue);
    // The form row of that column (of `model` when given).
    static EditTableViewItem* itemForColumn(EditCustomListViewController* form, const QString& column,
                                            const PersistentRecord* model = nullptr);
    int ctCount() const;
    // A moment of today a little before now (today's start just after midnight).
    static QDateTime earlierToday();

    FakeBackOffice office;
};
