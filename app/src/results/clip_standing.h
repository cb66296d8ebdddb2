#pragma once
// A clip's standing as the views draw it: the results' status cell, the navigator's dot and the
// clip page's header all take it from here, so that they state one judgement.
#include <QColor>
#include <QString>

#include "core/controllers/import_controller.h"
#include "core/utilities/match_results.h"

namespace korvel::app {

// The symbol and colour of a standing (MatchResults::clipStanding).
struct StandingLook {
    QString symbol;
    QColor color;
};
StandingLook standingLook(korvel::MatchResults::Standing standing);

// The standing of one of the controller's clips, told against the session's recordings as the
// results list tells it: a clip no recording met for its clock date or its timecode rate says why.
korvel::MatchResults::ClipStanding clipStanding(const korvel::ImportController& controller,
                                               const korvel::SyncGroup& group);

}  // namespace korvel::app
