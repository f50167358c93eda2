/*
 * Connects a parking bay's trigger events to the rules object and carries out its answers on the
 * car, the HUD and the level. Forward bays are judged continuously in OnTriggerStay by distance
 * and turn, reverse bays in OnTriggerEnter by the tag of what enters. Both end in Accept, which
 * hides the bay and hands over to Advance; from there the level goes to the boss link or to the
 * game manager's next task, after loading the machine for a pick-up.
 */
#include "driving/parking.h"

#include <glm/glm.hpp>

#include "driving/boss_link.h"
#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "platform/vehicle_kit.h"
#include "services/sound_manager.h"

namespace driving {

namespace {

Quat ToQuat(const glm::quat& q) {
  return {q.w, q.x, q.y, q.z};
}

// The vehicle root a collider belongs to: the collider's parent (its own object at the root).
eng::GameObject* VehicleRoot(eng::GameObject* colliderObject) {
  return colliderObject->parent() ? colliderObject->parent() : colliderObject;
}

}  // namespace

void Parking::OnTriggerStay(eng::Collider* other) {
  if (!other || !other->gameObject()) return;
  eng::GameObject* o = other->gameObject();
  collidingObject = o;
  if (o->tag != "Player" || rules.isParking || rules.isReverseParking) return;
  eng::GameObject* root = VehicleRoot(o);
  const float distance = glm::length(transform().position() - root->transform.position());
  const float turn =
      RotationAngleDegrees(ToQuat(transform().rotation()), ToQuat(root->transform.rotation()));
  if (rules.Stay(o->tag, distance, turn) != BayAccept::Park) return;
  const ForwardPark plan = rules.ForwardParkPlan();
  platform::CarController* car = platform::CarController::Current();
  if (car) car->SetKinematic(true);
  if (plan.stopEngine && car) car->StopEngine();
  if (plan.rideSegment) {
    GameManager* gm = GameManager::Instance.get();
    GMTaskObjects* t = gm ? gm->currentTaskRecord() : nullptr;
    eng::GameObject* v = t ? t->vehicle.get() : nullptr;
    if (v && t->segment.get()) {
      v->SetParent(t->segment.get(), true);
      if (auto* c = v->GetComponent<platform::CarController>())
        c->SetInterpolation(eng::RigidbodyInterpolation::None);
    } else {
      // Only the ride is skipped: the arrow step still runs and the bay is still accepted, so the
      // level goes on.
      eng::Log::Warn("[Parking] {}: the task has no vehicle or segment to ride on",
                     gameObject()->name);
    }
  }
  if (plan.hideArrow && car)
    if (auto* cfg = car->cameraConfig())
      if (eng::GameObject* arrow = cfg->arrowObject.get()) arrow->SetActive(false);
  Accept(rules.NextTask(BossLevel()));
}

void Parking::OnTriggerEnter(eng::Collider* other) {
  if (!other || !other->gameObject()) return;
  if (!rules.isReverseParking || rules.isParking) return;
  switch (rules.Enter(other->gameObject()->tag)) {
    case BayAccept::Park:
      if (auto* car = platform::CarController::Current()) car->SetKinematic(true);
      Accept(rules.NextTask(BossLevel()));
      break;
    case BayAccept::WarnFront: {
      UIManager* ui = UIManager::Instance.get();
      if (ui && ui->messageText.get()) ui->messageText->SetActive(true);
      if (auto* sm = SoundManager::instance.get()) sm->PlayAlarm();
      // The callback captures nothing and looks the HUD up again, so it does nothing if the HUD is
      // gone when the delay ends.
      Invoke("HideMessage", kReverseWarningSeconds, [] {
        if (auto* hud = UIManager::Instance.get(); hud && hud->messageText.get())
          hud->messageText->SetActive(false);
      });
      break;
    }
    case BayAccept::None:
      break;
  }
}

void Parking::OnTriggerExit(eng::Collider* other) {
  collidingObject = nullptr;
  rules.Exit(other && other->gameObject() ? std::string_view(other->gameObject()->tag)
                                          : std::string_view{});
}

void Parking::OnDisable() {
  // A hidden bay holds nothing: shown again, it starts empty.
  collidingObject = nullptr;
  // While isParking stayed true, both OnTriggerStay and OnTriggerEnter would return early, so a
  // bay reused by a later task could not be accepted.
  rules.isParking = false;
  rules.frontInside = false;
}

void Parking::nextTask() {
  Advance(rules.NextTask(BossLevel()));
}

void Parking::Accept(NextTaskKind kind) {
  // Hidden before advancing, because levelTaskCheck() may show a bay for the next task; if that
  // were this same bay, hiding it afterwards would undo it.
  gameObject()->SetActive(false);
  Advance(kind);
}

void Parking::Advance(NextTaskKind kind) {
  switch (kind) {
    case NextTaskKind::None:
      return;
    case NextTaskKind::Boss:
      if (const BossLink& link = BossLink::Get(); link.nextTask) link.nextTask();
      return;
    case NextTaskKind::PickUp:
      // Loading comes before currentTask is raised, because LoadOntoCar asks the game manager for
      // the current task's record and needs the one just finished.
      LoadOntoCar();
      [[fallthrough]];
    case NextTaskKind::Plain:
      if (auto* gm = GameManager::Instance.get()) {
        gm->currentTask += 1;
        gm->levelTaskCheck();
      }
      return;
  }
}

void Parking::LoadOntoCar() {
  GameManager* gm = GameManager::Instance.get();
  GMTaskObjects* t = gm ? gm->currentTaskRecord() : nullptr;
  eng::GameObject* vo = t ? t->vendingObject.get() : nullptr;
  eng::GameObject* load = vo ? vo->parent() : nullptr;
  platform::CarController* car = platform::CarController::Current();
  // The marker below is child childCount() - 4, which would be index -1 with three children. A
  // failed check only warns; Advance still moves to the next task.
  if (!load || !car || load->childCount() < 4) {
    eng::Log::Warn(
        "[Parking] {}: a pick-up bay needs the task's machine (with its four parts) "
        "and a car",
        gameObject()->name);
    return;
  }
  load->SetParent(car->gameObject(), true);
  if (eng::GameObject* sc = t->smartCrane.get()) {
    sc->transform.localRotation = {1.0f, 0.0f, 0.0f, 0.0f};
    sc->transform.localPosition = {0.0f, 0.0f, 0.0f};
  }
  // Counted from the end: with six children this is child 2, with exactly four it is child 0, the
  // same object whose collider is switched off next.
  if (eng::GameObject* marker = load->child(load->childCount() - 4)) marker->SetActive(false);
  if (eng::GameObject* body = load->child(0))
    if (auto* mc = body->GetComponent<eng::MeshCollider>()) mc->SetEnabled(false);
}

}  // namespace driving
