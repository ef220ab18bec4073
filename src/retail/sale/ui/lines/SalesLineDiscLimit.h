#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Pt;
class XLNViewController;

// Where the disc-limit module plugs into the lines: the policy the line has selected, the active
// policies that could apply to it, and the screen that picks one. Until the module installs these, a
// line has no active policy: the row's mark and the editor's button stay hidden.
struct SalesLineDiscLimit {
    // `getSelectedDiscLimitPolicyDataId` of a line.
    static std::function<std::optional<qint64>(const std::shared_ptr<Pt>&)>& selectedPolicyDataId();
    // `getActiveDiscLimitPolicyDataIds` of a line: empty when no policy applies.
    static std::function<QString(const std::shared_ptr<Pt>&)>& activePolicyDataIds();
    // Opens the disc-limit screen for the editor's working copy (the editor reloads its rows after).
    static std::function<void(XLNViewController* editor, const std::shared_ptr<Pt>& workingCopy)>& presentForEditor();

    static std::optional<qint64> selectedFor(const std::shared_ptr<Pt>& pt);
    static QString activeFor(const std::shared_ptr<Pt>& pt);

    // The mark of a line: hidden, or shown in state 0 (its policy selected), 4 (another policy
    // selected) or 2 (policies could apply).
    enum MarkState { Hidden = -1, Selected = 0, Other = 4, Active = 2 };
    static MarkState markStateForPt(const std::shared_ptr<Pt>& pt);
};
