#pragma once

#include "RegisterRows.h"

#include "support/RetailScreenTest.h"

#include "records/PaywayDoctype.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranMaster.h"

#include <QDateTime>

#include <memory>
#include <optional>

// The device's register "CR1" of store "S1" on a fresh database, with one stored opening (map 500, PDA1)
// holding its opening-amount line, besides what RetailScreenTest sets up.
class TransferSignatureTest : public RetailScreenTest {
protected:
    static constexpr qint64 OpeningMap = 500;

    void SetUp() override
    {
        RetailScreenTest::SetUp();
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        RegisterRows::insertOpening(
            *db, {.map = OpeningMap, .start = start, .finish = QDateTime::currentDateTime(), .closed = 1});
        RegisterRows::insertDetail(*db, OpeningMap, 1, 1, 1, 100);
    }

    // The register's closing settings; a null initial value or logic is stored as NULL.
    void addRegisterSettings(std::optional<double> initialValue, std::optional<int> initialValueLogic,
                             const QString& closeDoctype = QStringLiteral("CLOSE"))
    {
        db->exec(QStringLiteral("INSERT INTO pos_per_store (store, cash_register, descr, is_main, "
                                "close_cr_payway_doctype, close_cr_payway, close_cr_to_cash_register, "
                                "initial_value, initial_value_logic) VALUES ('S1', 'CR1', 'Register 1', 1, ?, '01', "
                                "'CR2', ?, ?)"),
                 {closeDoctype, initialValue ? QVariant(*initialValue) : QVariant(),
                  initialValueLogic ? QVariant(*initialValueLogic) : QVariant()});
        PosPerStore::uncacheClassModelDictionary();
    }

    void addPaywayDoctype(const QString& code, int sign, const QString& payway, const QString& toCode = {})
    {
        db->exec(QStringLiteral("INSERT INTO payway_doctype (code, descr, sign, payway, to_code) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {code, code, sign, payway, toCode.isEmpty() ? QVariant() : QVariant(toCode)});
        PaywayDoctype::uncacheClassModelDictionary();
    }

    std::shared_ptr<PosTranMaster> loadOpening()
    {
        return PosTranMaster::initWithMapAndPda(OpeningMap, QStringLiteral("PDA1")).value();
    }

    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }

    // The screen presented in a container over the window, as the closing and the resume present them.
    template <class Screen>
    TopContainerViewController* present(Screen* screen, bool fromBottom)
    {
        using Container = TopContainerViewController;
        constexpr int Free = Container::FreeInset;
        Container* container =
            fromBottom ? Container::presentFromBottomVCWithSizeFromVC(screen, Container::Small, window.get())
                       : Container::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
                             screen, false, window.get(), false, QSize(600, 400), QMargins(Free, 80, Free, Free));
        GuiTestApplication::processEvents();
        return container;
    }
};
