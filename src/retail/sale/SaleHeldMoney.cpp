/*
 * Keeps the process-wide answers about money held for a sale; until others are installed, this
 * base lets every step through and reports nothing held.
 */
#include "retail/sale/SaleHeldMoney.h"

#include "core/Language.h"

namespace {

std::unique_ptr<SaleHeldMoney>& installedHeldMoney()
{
    static std::unique_ptr<SaleHeldMoney> answers = std::make_unique<SaleHeldMoney>();
    return answers;
}

} // namespace

bool SaleHeldMoney::coversHeldAmount(std::optional<qint64>, const QString&, double, Error*, bool) const
{
    // Nothing is held, so any amount covers it and the error stays untouched.
    return true;
}

bool SaleHeldMoney::mayBePutAside(std::optional<qint64>, const QString&, Error*) const
{
    return true;
}

bool SaleHeldMoney::holdsAny(std::optional<qint64>, const QString&) const
{
    return false;
}

QString SaleHeldMoney::deleteQuestion(const QString& message, std::optional<qint64>, const QString&) const
{
    // The question is only translated, with no held money to name after it.
    return Language::translate(message);
}

QString SaleHeldMoney::parkedNotice(std::optional<qint64>, const QString&) const
{
    return {};
}

bool SaleHeldMoney::openParkedSaleHoldingMoney(SalesContainerViewController&) const
{
    return false;
}

const SaleHeldMoney& SaleHeldMoney::installed()
{
    return *installedHeldMoney();
}

void SaleHeldMoney::install(std::unique_ptr<SaleHeldMoney> answers)
{
    // A null argument becomes a fresh base, so installed() can dereference without a check.
    installedHeldMoney() = answers ? std::move(answers) : std::make_unique<SaleHeldMoney>();
}
