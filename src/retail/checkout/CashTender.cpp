/*
 * Keeps a running count of cash against an amount due. The cash given and the rest due change only
 * in refreshLabelsForValue: no value or zero starts over, and another value is added to the first
 * and taken off the second. Taps build on the state so far, while a typed or exact amount resets
 * first and so replaces it. A reset also rebuilds the piece lists, which is what returns their
 * counts to 0.
 */
#include "CashTender.h"

#include "core/NumberMethods.h"

CashTender::CashTender(std::optional<double> remainingValue)
    : m_remainingValue(remainingValue)
{
    refreshLabelsForValue(std::nullopt);
}

void CashTender::setRemainingValue(std::optional<double> value)
{
    m_remainingValue = value;
    refreshLabelsForValue(std::nullopt);
}

void CashTender::loadCurrencyArray()
{
    m_banknotes.clear();
    m_coins.clear();
    for (const char* code : {"200", "100", "50", "20", "10", "5"})
        m_banknotes.append({QString::fromLatin1(code), QStringLiteral("%1euro_2").arg(QLatin1String(code)), true, 0});
    m_coins.append({QStringLiteral("2"), QStringLiteral("2euro_2"), false, 0});
    m_coins.append({QStringLiteral("1"), QStringLiteral("1euro_2"), false, 0});
    m_coins.append({QStringLiteral("0.50"), QStringLiteral("50cent_2"), false, 0});
    m_coins.append({QStringLiteral("0.10"), QStringLiteral("10cent_2"), false, 0});
    m_coins.append({QStringLiteral("0.01"), QStringLiteral("1cent_2"), false, 0});
}

void CashTender::refreshLabelsForValue(std::optional<double> value)
{
    // Rounding before the test makes an amount below half a cent, such as 0.004, reset the count
    // as zero does.
    if (!value || withRoundedDouble(*value) == 0) {
        m_cashValue = 0;
        m_returnValue = withRoundedDouble(m_remainingValue.value_or(0));
        m_exactlySelected = false;
        loadCurrencyArray();
        m_doneEnabled = false;
        return;
    }
    m_cashValue = withRoundedDouble(m_cashValue + *value);
    m_returnValue = withRoundedDouble(m_returnValue - *value);
    // Holds from zero downwards: 12.30 due less a 10 note leaves 2.30, and a 5 note then gives
    // -2.70, which sets it too.
    m_exactlySelected = m_returnValue <= 0;
    m_doneEnabled = true;
}

void CashTender::tapPiece(Piece& piece)
{
    ++piece.count;
    refreshLabelsForValue(piece.value());
}

void CashTender::tapBanknote(int index)
{
    // The reset has to come before the piece is looked up, because it rebuilds the list and a
    // reference taken earlier would dangle.
    if (m_shouldInitializeValuesForExactlyButton) {
        refreshLabelsForValue(std::nullopt);
        m_shouldInitializeValuesForExactlyButton = false;
    }
    if (index >= 0 && index < m_banknotes.size())
        tapPiece(m_banknotes[index]);
}

void CashTender::tapCoin(int index)
{
    if (m_shouldInitializeValuesForExactlyButton) {
        refreshLabelsForValue(std::nullopt);
        m_shouldInitializeValuesForExactlyButton = false;
    }
    if (index >= 0 && index < m_coins.size())
        tapPiece(m_coins[index]);
}

void CashTender::applyPadValue(std::optional<double> value)
{
    refreshLabelsForValue(std::nullopt);
    if (value)
        refreshLabelsForValue(value);
}

void CashTender::exactly()
{
    refreshLabelsForValue(std::nullopt);
    if (m_remainingValue)
        refreshLabelsForValue(m_remainingValue);
    // Set last, so that the next tap drops the exact amount instead of adding a piece on top of
    // it.
    m_shouldInitializeValuesForExactlyButton = true;
}

void CashTender::clear()
{
    refreshLabelsForValue(std::nullopt);
    m_shouldInitializeValuesForExactlyButton = false;
}
