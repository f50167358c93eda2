// Play-script verbs of vehicle selection, the profile and the rewards store:
//   type NAME TEXT            types TEXT (the rest of the line; "" for nothing) into the one
//                             name input NAME, as a player would: the input keeps at most its
//                             character limit
//   expect car N              the vehicle screen shows car index N
//   rewards-store close       the player leaves the outside rewards store

#include "frontend/selection_play_verbs.h"

#include <fmt/format.h>

#include "engine/game_object.h"
#include "engine/play_verbs.h"
#include "frontend/coins_profile.h"
#include "frontend/vehicle_selection.h"
#include "platform/rewards_store.h"

namespace {

std::string_view AfterFirstWord(std::string_view s) {
  while (!s.empty() && s.front() != ' ' && s.front() != '\t') s.remove_prefix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string TypeVerb(play::Context& ctx, const play::Line& l) {
  if (l.args.empty()) return play::Usage(l);
  if (!ctx.engine) return "no game is running (launch first)";
  std::string_view text = AfterFirstWord(l.rest);
  if (text == "\"\"") text = {};
  NameField* field = nullptr;
  int found = 0;
  for (eng::GameObject* go : play::FindObjects(l.args[0])) {
    if (!go->activeInHierarchy()) continue;
    if (auto* f = go->GetComponent<NameField>()) {
      field = f;
      ++found;
    }
  }
  if (found != 1)
    return fmt::format("expected one shown name input '{}', found {}", l.args[0], found);
  field->SetText(text);
  return {};
}

std::string ExpectCarVerb(play::Context& ctx, const play::Line& l) {
  int want = 0;
  if (l.args.size() != 1 || !play::ParseInt(l.args[0], &want)) return play::Usage(l);
  VehicleSelectionScreen* vs = ctx.engine ? VehicleSelectionScreen::instance.get() : nullptr;
  if (!vs) return fmt::format("expected car {}, found no vehicle screen", want);
  if (vs->ID == want) return {};
  return fmt::format("expected car {}, found car {}", want, vs->ID);
}

std::string RewardsStoreVerb(play::Context& ctx, const play::Line& l) {
  if (l.args.size() != 1 || l.args[0] != "close") return play::Usage(l);
  if (!ctx.engine) return "no game is running (launch first)";
  if (!platform::RewardsStore::IsOpen()) return "the rewards store is not open";
  platform::RewardsStore::Close();
  return {};
}

}  // namespace

void frontend::AddSelectionPlayVerbs(play::VerbTable& table) {
  table.Add("type", &TypeVerb, "NAME TEXT");
  table.Add("expect car", &ExpectCarVerb, "N");
  table.Add("rewards-store", &RewardsStoreVerb, "close");
}
