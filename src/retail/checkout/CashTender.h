#pragma once

#include <QList>
#include <QString>

#include <optional>

// The count of the cash handed over on the cash tender screen: pieces tapped one by one, an amount typed
// on the pad, or the exact amount. Sums are kept in double and rounded to cents at every step, so large
// amounts keep their cents.
class CashTender {
public:
    struct Piece {
        QString code;      // the value as text: "200" ... "0.01"
        QString imageName;
        bool isBanknote = true;
        int count = 0;
        double value() const { return code.toDouble(); }
    };

    explicit CashTender(std::optional<double> remainingValue = {});

    std::optional<double> remainingValue() const { return m_remainingValue; }
    void setRemainingValue(std::optional<double> value);
    double cashValue() const { return m_cashValue; }
    // Amount due less cash given: negative when change is owed.
    double returnValue() const { return m_returnValue; }
    bool isExactlySelected() const { return m_exactlySelected; }
    bool isDoneEnabled() const { return m_doneEnabled; }

    // Banknotes 200 .. 5, then coins 2 .. 0.01.
    const QList<Piece>& banknotes() const { return m_banknotes; }
    const QList<Piece>& coins() const { return m_coins; }

    // One more piece; the first piece after Exact starts a new count.
    void tapBanknote(int index);
    void tapCoin(int index);
    // A typed amount is the whole cash given; nothing typed resets.
    void applyPadValue(std::optional<double> value);
    void exactly();
    void clear();
    // Adds a value to the cash given; no value or zero resets (counts start again at 0).
    void refreshLabelsForValue(std::optional<double> value);

private:
    void tapPiece(Piece& piece);
    void loadCurrencyArray();

    std::optional<double> m_remainingValue;
    double m_cashValue = 0;
    double m_returnValue = 0;
    bool m_exactlySelected = false;
    bool m_doneEnabled = false;
    bool m_shouldInitializeValuesForExactlyButton = false;
    QList<Piece> m_banknotes;
    QList<Piece> m_coins;
};
