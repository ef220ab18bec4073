#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QString>

#include <memory>

class Dt;
class ModelDataPicker;

// The choices of the header editor's list rows. Each answers nullptr when there is nothing to choose,
// and the row is then left out (a free list without values, no rule towards the document's code); one whose
// list could not be read says so in `unread`: its choices are unknown, not none.
namespace SalesMasterPickers {

// The header's column (and the editor's row) of the campaign the document is made under.
inline constexpr char kCampaignColumn[] = "campaignTranDetailProgram";

// The handwritten series of a document code; the header's series chosen.
std::shared_ptr<ModelDataPicker> seriesPicker(const std::shared_ptr<Dt>& header);
// The values of free list 1-4; a first "—" entry clears the list.
std::shared_ptr<ModelDataPicker> freelistPicker(const std::shared_ptr<Dt>& header, int list, Error* unread = nullptr);
// The campaigns running in the header's store on its day (the day of `insdate`, else today), by
// description; a first "—" entry clears the campaign, and the header's own campaign stays offered after
// it ended.
std::shared_ptr<ModelDataPicker> campaignPicker(const std::shared_ptr<Dt>& header, Error* unread = nullptr);
// Days from `firstDay` to `lastDay`, newest first (at most 62), as day starts; the header's day chosen.
std::shared_ptr<ModelDataPicker> dayPicker(const std::shared_ptr<Dt>& header, const QDateTime& firstDay,
                                           const QDateTime& lastDay);
// Finished documents of the store that the scenario's rules of `ruleType` lead from into the header's
// code, for the header's customer, of the last 30 days, newest first (at most 50); `chosen` preselected
// (and offered even when older). Transformation rules allow several, links one.
std::shared_ptr<ModelDataPicker> documentsPicker(const std::shared_ptr<Dt>& header, qint64 ruleType,
                                                 const QList<std::shared_ptr<Dt>>& chosen, Error* unread = nullptr);

} // namespace SalesMasterPickers
