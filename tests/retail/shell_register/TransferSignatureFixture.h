#pragma once

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "records/PaywayDoctype.h"
#include "retail/shell/PosPerStore.h"
#include "retail/shell/PosTranMaster.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QDateTime>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The device's register "CR1" of store "S1" on a fresh database, with one stored opening (map 500, PDA1)
// holding its opening-amount line, and a window to present the screens over.
class TransferSignatureTest : public ::testing::Test {
protected:
    static constexpr qint64 OpeningMap = 500;

    void SetUp() override
    {
        GuiTestApplication::ensure();
        db = std::make_unique<TempDatabase>();
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
        TopContainerViewController::setMainWindow(window.get());
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        db->exec(QStringLiteral("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, finish, "
                                "closed, curdate, status, notes, has_sign) "
                                "VALUES (?, 'PDA1', 'S1', 'CR1', 'U1', ?, ?, 1, ?, 1, NULL, 0)"),
                 {OpeningMap, start, QDateTime::currentDateTime(), start});
        db->exec(QStringLiteral("INSERT INTO pos_tran_detail (map, pda, line, type, sign, amount) "
                                "VALUES (?, 'PDA1', 1, 1, 1, 100)"),
                 {OpeningMap});
    }

    void TearDown() override
    {
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        TopContainerViewController::setMainWindow(nullptr);
        window.reset();
        GuiTestApplication::processEvents();
        db.reset();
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
        return PosTranMaster::initWithMapAndPda(OpeningMap, QStringLiteral("PDA1"));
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

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<QWidget> window;
};
