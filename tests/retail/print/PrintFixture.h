/*
 * Points the code under test at a temporary folder through an environment variable and selects the
 * register through global state. SetUp saves the variable before overwriting it, so TearDown can
 * put the old value back. The insert helpers turn empty form names into SQL NULL.
 */
#pragma once

#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"

#include <gtest/gtest.h>

// A fresh database and data folder at store "S1", register "CR1", with the print setup rows a test adds.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTestApplication::ensure();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    }
    void TearDown() override { qputenv("TAMEIO_DATA_DIR", m_previousDataDir); }

    void addSetup(const QString& doccode, const QString& form, const QString& cardForm = {},
                  const QString& cashRegister = QStringLiteral("CR1"))
    {
        db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_way, print_form, "
                "print_form_card) VALUES ('S1', ?, ?, 2, ?, ?)",
                {cashRegister, doccode, form.isEmpty() ? QVariant() : QVariant(form),
                 cardForm.isEmpty() ? QVariant() : QVariant(cardForm)});
    }
    void addForm(const QString& code, const QString& descr, const QString& xib = {})
    {
        db.exec("INSERT INTO print_form (code, descr, xib_name) VALUES (?, ?, ?)",
                {code, descr, xib.isEmpty() ? QVariant() : QVariant(xib)});
    }

    // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the
    // environment variable points to it.
    TempDatabase db;

private:
    QByteArray m_previousDataDir;
};
