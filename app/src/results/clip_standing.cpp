#include "results/clip_standing.h"

#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app {

StandingLook standingLook(korvel::MatchResults::Standing standing) {
    namespace dk = design_kit;
    using korvel::MatchResults::Standing;
    switch (standing) {
        case Standing::placed: return {QStringLiteral("checkmark.circle.fill"), dk::DS::statusOK()};
        case Standing::split: return {QStringLiteral("link.circle.fill"), dk::DS::statusOK()};
        case Standing::issue:
        case Standing::ambiguous: return {QStringLiteral("exclamationmark.triangle.fill"), dk::DS::statusWarning()};
        case Standing::unmatched: return {QStringLiteral("xmark.circle.fill"), dk::DS::statusError()};
        case Standing::mos: break;
    }
    return {QStringLiteral("speaker.slash.fill"), dk::color::textSecondary()};
}

korvel::MatchResults::ClipStanding clipStanding(const korvel::ImportController& controller,
                                               const korvel::SyncGroup& group) {
    return korvel::MatchResults::clipStanding(
        group, *controller.wildTracks, korvel::MatchResults::otherDayNotes(*controller.syncGroups, *controller.wildTracks));
}

}  // namespace korvel::app
