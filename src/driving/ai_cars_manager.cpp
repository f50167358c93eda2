#include "driving/ai_cars_manager.h"

#include "driving/tyre_rotation.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "platform/spline_path.h"

namespace driving {

const std::string& TrafficTagOf(const eng::Collider* c) {
  static const std::string none;
  return c && c->gameObject() ? c->gameObject()->tag : none;
}

void AICarsManager::StartTyres() {
  for (auto& t : carTyres)
    if (TyreRotation* r = t.get()) r->SetEnabled(true);
}

void AICarsManager::StopTyres() {
  for (auto& t : carTyres)
    if (TyreRotation* r = t.get()) r->SetEnabled(false);
}

bool AICarsManager::tyresTurning() const {
  for (auto& t : carTyres)
    if (TyreRotation* r = t.get(); r && r->enabled()) return true;
  return false;
}

void AICarsManager::StopTyresOnPathComplete() {
  eng::Log::Info("AI car tyres stopped now on end of spline....");
  StopTyres();
}

void AICarsManager::OnTriggerEnter(eng::Collider* other) {
  const std::string& tag = TrafficTagOf(other);
  if (tag != "Player" && tag != "human" && tag != "TrafficCar") return;
  eng::Log::Info("PlayerDetectedEnter");
  StopTyres();
}

void AICarsManager::OnTriggerExit(eng::Collider* other) {
  if (TrafficTagOf(other) != "Player") return;
  eng::Log::Info("PlayerDetectedExit");
  // A car that has arrived keeps its wheels still.
  if (carModel.get() && carModel->progress() >= 1.0f) return;
  StartTyres();
}

void IgnitionTriggerAI::Awake() {
  AiCarChecked = true;
  // Built as the car's child, the zone finds the car's pieces there.
  if (eng::GameObject* p = gameObject()->parent()) {
    if (!refAICar.get()) refAICar = p->GetComponent<platform::SplinePathAnimator>();
    if (!refAICarsManager.get()) refAICarsManager = p->GetComponent<AICarsManager>();
  }
}

void IgnitionTriggerAI::OnTriggerEnter(eng::Collider* other) {
  if (TrafficTagOf(other) != "Player") return;
  // A car that has driven its path to the end stays parked there: starting it again would
  // only spin its wheels where it stands.
  if (!AiCarChecked) return;
  if (platform::SplinePathAnimator* a = refAICar.get()) {
    a->SetEnabled(true);
    a->speed = speed;
  }
  if (AICarsManager* m = refAICarsManager.get()) m->StartTyres();
}

void IgnitionTriggerAI::Update() {
  platform::SplinePathAnimator* a = refAICar.get();
  if (!a || !AiCarChecked || a->progress() < 1.0f) return;
  if (AICarsManager* m = refAICarsManager.get()) m->StopTyresOnPathComplete();
  a->SetEnabled(false);
  AiCarChecked = false;
}

}  // namespace driving
