#pragma once
// The services' play-script verbs (remote, ads, expect event / no-event / count / remote); see
// services_play_verbs.cpp for what each one does.

namespace play {
class VerbTable;
}

namespace services {

void AddPlayVerbs(play::VerbTable& table);

}  // namespace services
