/*
 * Casts rays from the car each physics step to drive two HUD bars and two warning sounds, and
 * separately turns a speedometer needle each frame. FixedUpdate runs Bar for the front and then
 * the rear; Bar asks Cast for an obstacle and SensorBarFor for the fill and the beep. Start looks
 * up the HUD references that were left unset, and one that stays null is skipped.
 */
#include "driving/parking_sensor.h"

#include <cmath>

#include "driving/game_manager.h"
#include "driving/model/traffic_rules.h"
#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/vehicle_kit.h"

namespace driving {

namespace {

// Climbs the parent chain, so root itself and anything nested under it at any depth count; a null
// g gives false.
bool Below(const eng::GameObject* g, const eng::GameObject* root) {
  for (; g; g = g->parent())
    if (g == root) return true;
  return false;
}

}  // namespace

bool ProximitySensor::InSensorScene() {
  eng::Scene* s = eng::SceneManager::GetActiveScene();
  return s && s->name() == kSensorScene;
}

void ProximitySensor::Start() {
  if (!InSensorScene()) return;
  // The bars may be hidden until the sensor shows them: look among inactive objects too.
  auto find = [](std::string_view name) -> eng::GameObject* {
    auto all = eng::GameObject::FindAllByPath(name, true);
    return all.empty() ? nullptr : all.front();
  };
  if (!frontProximityMeterParent.get()) frontProximityMeterParent = find("FrontProximityParent");
  if (!backProximityMeterParent.get()) backProximityMeterParent = find("RearProximityParent");
  if (!frontProximityFillImage.get())
    if (eng::GameObject* g = find("FrontProximityFill"))
      frontProximityFillImage = g->GetComponent<eng::Image>();
  if (!backProximityFillImage.get())
    if (eng::GameObject* g = find("RearProximityFill"))
      backProximityFillImage = g->GetComponent<eng::Image>();
  if (!frontSensorSound.get())
    if (eng::GameObject* g = find("FrontSensorSound"))
      frontSensorSound = g->GetComponent<eng::AudioSource>();
  if (!backSensorSound.get())
    if (eng::GameObject* g = find("BackSensorSound"))
      backSensorSound = g->GetComponent<eng::AudioSource>();
}

// distance and raycastHit are written on a hit alone, so the caller gives distance a start value.
// The rays share raycastHit: after a step in which both ends hit, it holds the rear one.
bool ProximitySensor::Cast(eng::GameObject* origin, bool back, float* distance) {
  if (!origin) return false;
  const glm::vec3 from = origin->transform.position();
  glm::vec3 dir = origin->transform.forward();
  if (back) dir = -dir;
  // A zero, negative, infinite or NaN length falls back to 10.
  const float len = proximitySesnorLength > 0.0f && std::isfinite(proximitySesnorLength)
                        ? proximitySesnorLength
                        : 10.0f;
  // The first hit outside the car is taken, which is the nearest as long as RaycastAll lists hits
  // from near to far.
  for (const eng::RaycastHit& h : eng::Physics::RaycastAll(from, dir, len)) {
    eng::GameObject* hit = h.gameObject();
    if (!hit || Below(hit, gameObject())) continue;  // the car's own body
    raycastHit = h;
    *distance = h.distance;
    return true;
  }
  return false;
}

void ProximitySensor::Bar(bool back, eng::GameObject* endOrigin) {
  float d = 0.0f;
  const bool endHit = Cast(endOrigin, back, &d);
  float unused = 0.0f;
  // The middle ray is a fallback, cast when the end ray found nothing. Its distance is dropped, so
  // SensorBarFor learns that something is there but not how near.
  const bool middleHit = !endHit && Cast(middleRaycastPos.get(), back, &unused);
  const SensorBar bar = SensorBarFor(endHit, d, middleHit, proximitySesnorLength);
  eng::Image* fill = back ? backProximityFillImage.get() : frontProximityFillImage.get();
  eng::AudioSource* sound = back ? backSensorSound.get() : frontSensorSound.get();
  if (fill) fill->fillAmount = bar.fill;
  if (!sound) return;
  if (bar.beep) {
    // Switched on before Play, because the rear branch below may have left the object inactive.
    // The isPlaying test keeps a running beep from restarting at every physics step.
    sound->gameObject()->SetActive(true);
    if (!sound->isPlaying()) sound->Play();
  } else if (back) {
    // Nothing behind: the rear warning's object goes, which silences it.
    sound->gameObject()->SetActive(false);
  } else {
    sound->gameObject()->SetActive(true);
    if (sound->isPlaying()) sound->Stop();
  }
}

void ProximitySensor::FixedUpdate() {
  if (!InSensorScene()) return;
  if (!proximitySensor) {
    if (eng::GameObject* g = frontProximityMeterParent.get()) g->SetActive(false);
    if (eng::GameObject* g = backProximityMeterParent.get()) g->SetActive(false);
    return;
  }
  if (eng::GameObject* g = frontProximityMeterParent.get()) g->SetActive(true);
  if (eng::GameObject* g = backProximityMeterParent.get()) g->SetActive(true);
  Bar(false, frontRaycastPos.get());
  Bar(true, backRaycastPos.get());
}

void SpeedoMeter::Update() {
  eng::GameObject* needle = KMHNeedle.get();
  if (!needle) return;
  platform::CarController* car = nullptr;
  if (auto* gm = GameManager::Instance.get()) car = gm->vehicleController.get();
  // Serves a scene without a game manager, or one whose vehicle is not set.
  if (!car) car = platform::CarController::Current();
  if (!car) return;
  const float angle = car->speed() * kDegreesPerKmh;
  // The negated comparison turns away a NaN speed too. A speed of 0 passes and returns the needle
  // to 0; 12 km/h gives 120, stored as a local z of -120.
  if (!(angle >= 0.0f)) return;  // rolling backwards (or no reading): the needle stays
  KMHNeedleRotation = angle;
  glm::vec3 e = needle->transform.localEulerAngles();
  e.z = -angle;
  needle->transform.SetLocalEulerAngles(e);
}

}  // namespace driving
