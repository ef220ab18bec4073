#pragma once

#include "core/Error.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DiscLimit;
class DiscLimitPolicyData;
class Pt;
class TransactionsObject;

// The discount limits of a document. A limit caps the line discount of the lines its policies cover
// (an item, or an item type). A line's limit is the one of its own policy (`disc_limit_policy_data_id`),
// else the header's `disc_limit` when that limit has a policy for the line's item or item type; a line
// under no limit has no cap. A discount above the limit's `pcnt` is a blocking error of the
// DISC_LIMIT_ERROR module naming the line.
//
// A small value over its document, made for one question or one validation; the document outlives it and
// holds the policies, read once per change of the document.
class DiscLimitMethods {
public:
    explicit DiscLimitMethods(const TransactionsObject* tran) : m_tran(tran) {}

    // Limits are in use: some policy names a limit that exists.
    static bool isDiscLimitModuleActive();
    // The policies that apply to documents (those whose limit exists), by id, read as they are now. The
    // questions on lines below use the document's reading of its last change instead.
    QList<std::shared_ptr<DiscLimitPolicyData>> getDiscLimitPolicyDataArray() const;
    // The limits the document may be put under (those with a policy), by percentage.
    QList<std::shared_ptr<DiscLimit>> getDiscLimitArray() const;

    // The policies that cover the line (its item first, then its item type).
    QList<qint64> getActiveDiscLimitPolicyDataIds(const std::shared_ptr<Pt>& pt) const;
    // The line's own policy when it still covers the line, else the policy of the header's limit that
    // covers it; none when no limit applies.
    std::optional<qint64> getSelectedDiscLimitPolicyDataId(const std::shared_ptr<Pt>& pt) const;
    // Sets the line's `disc_limit_policy_data_id` to the selected policy (null when none); answers
    // whether it changed.
    bool checkAndApplyDiscLimitForPt(const std::shared_ptr<Pt>& pt) const;
    // Puts the line under a policy chosen for it (the policy's id as text). Only a policy that covers
    // the line is taken; anything else is refused with "alertMessageDiscLimitPolicyNotForLine" and the
    // line stays as it was.
    bool checkAndApplyDiscLimitForPtWithError(const QString& policyDataId, const std::shared_ptr<Pt>& pt,
                                              Error* error = nullptr) const;
    // The limit a policy names; nullptr for an unknown policy.
    std::shared_ptr<DiscLimit> discLimitForPolicyDataId(qint64 id) const;
    // The header's limit changed: lines that were under the old one through the header leave it (the
    // new one is applied when the document recomputes); lines under a policy of their own keep it.
    void headerDiscLimitDidChangeFrom(const QString& oldLimit) const;
    // The limit that caps the line; nullptr when none does.
    std::shared_ptr<DiscLimit> discLimitForPt(const std::shared_ptr<Pt>& pt) const;

    // The line's discount, in percent of its value before discounts (0 for a line of no value).
    static double discPercentOfPt(const std::shared_ptr<Pt>& pt);
    // The line's discount is above its limit. The lines list and line editor mark such a line with it.
    bool isPtOverDiscLimit(const std::shared_ptr<Pt>& pt) const;
    // Some line of the document is above its limit.
    bool isTransactionOverDiscLimit() const;
    // One blocking DISC_LIMIT_ERROR per line above its limit (its line number in TRANSACTION_PT_LINE); one
    // for the document when the limits could not be read and some line has a discount.
    QList<Error> validateDiscLimit() const;

    // The document's reading of the limits failed; `error` is the refusal in the user's words.
    bool limitsUnread(Error* error = nullptr) const;
    // Each line's discount in hundredths of a percent, to compare after a change.
    QHash<const Pt*, qint64> lineDiscounts() const;
    // A change that gave or raised a line's discount while the limits were unread is refused: unread, they
    // would cap nothing. `before` is what `lineDiscounts` answered then, none when the limits were read.
    bool acceptDiscountsSince(const std::optional<QHash<const Pt*, qint64>>& before, Error* error) const;

private:
    std::shared_ptr<DiscLimitPolicyData> policyForId(qint64 id) const;

    const TransactionsObject* m_tran = nullptr;
};
