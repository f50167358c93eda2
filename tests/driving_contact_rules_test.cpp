// The rules of contacts and health (what counts, what it costs, the guard, the failure that
// follows an empty bar), the check point order, and the parking bays' tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "driving/model/contact_rules.h"
#include "driving/model/parking_rules.h"

namespace {

using driving::BayAccept;
using driving::ContactInput;
using driving::DrivingMode;
using driving::ObstacleTag;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

ContactInput Hit(DrivingMode mode, ObstacleTag tag, float speed = 30.0f) {
  ContactInput in;
  in.mode = mode;
  in.tag = tag;
  in.speed = speed;
  return in;
}

TEST(ContactRules, OnlyASpeedAboveTheMinimumCounts) {
  struct Case {
    float speed;
    bool counts;
  } cases[] = {
      {10.0f, false},   // exactly the minimum
      {10.01f, true},   // just above
      {9.99f, false},   // just below
      {-12.0f, true},   // backing into it
      {-10.0f, false},  // backing at exactly the minimum
      {kNaN, false},    // a speed that is no number
      {0.0f, false},
  };
  for (const Case& c : cases) {
    ContactInput in = Hit(DrivingMode::Plaza, ObstacleTag::Other, c.speed);
    EXPECT_EQ(driving::ContactOutcomeFor(in).counts, c.counts) << "speed " << c.speed;
  }
  // The minimum is the component's own.
  ContactInput in = Hit(DrivingMode::Plaza, ObstacleTag::Other, 15.0f);
  in.minSpeedForCollision = 20.0f;
  EXPECT_FALSE(driving::ContactOutcomeFor(in).counts);
}

TEST(ContactRules, WhatCountsInEachMode) {
  struct Case {
    DrivingMode mode;
    ObstacleTag tag;
    bool counts, loseHealth, pedestrian;
  } cases[] = {
      // Crane mode: traffic cars only.
      {DrivingMode::Crane, ObstacleTag::TrafficCar, true, true, false},
      {DrivingMode::Crane, ObstacleTag::Other, false, false, false},
      {DrivingMode::Crane, ObstacleTag::Human, false, false, false},
      {DrivingMode::Crane, ObstacleTag::SafePoint, false, false, false},
      // The four driving modes: everything but a safe point; a pedestrian costs its own share.
      {DrivingMode::Plaza, ObstacleTag::Other, true, true, false},
      {DrivingMode::Plaza, ObstacleTag::SafePoint, false, false, false},
      {DrivingMode::ProPlaza, ObstacleTag::TrafficCar, true, true, false},
      {DrivingMode::Classic, ObstacleTag::Human, true, false, true},
      {DrivingMode::Tricky, ObstacleTag::Other, true, true, false},
      // No mode: nothing.
      {DrivingMode::None, ObstacleTag::Other, false, false, false},
  };
  for (const Case& c : cases) {
    driving::ContactOutcome out = driving::ContactOutcomeFor(Hit(c.mode, c.tag));
    EXPECT_EQ(out.counts, c.counts) << static_cast<int>(c.mode) << "/" << static_cast<int>(c.tag);
    EXPECT_EQ(out.loseHealth, c.loseHealth);
    EXPECT_EQ(out.pedestrian, c.pedestrian);
  }
}

TEST(ContactRules, GodModeAndTheClosedGuardIgnoreEveryContact) {
  ContactInput in = Hit(DrivingMode::Crane, ObstacleTag::TrafficCar);
  in.unlimitedPower = true;
  EXPECT_FALSE(driving::ContactOutcomeFor(in).counts);
  in.unlimitedPower = false;
  in.guardClosed = true;
  EXPECT_FALSE(driving::ContactOutcomeFor(in).counts);
}

TEST(ContactRules, TagsByName) {
  EXPECT_EQ(driving::ObstacleTagOf("TrafficCar"), ObstacleTag::TrafficCar);
  EXPECT_EQ(driving::ObstacleTagOf("human"), ObstacleTag::Human);
  EXPECT_EQ(driving::ObstacleTagOf("safePoint"), ObstacleTag::SafePoint);
  EXPECT_EQ(driving::ObstacleTagOf("Human"), ObstacleTag::Other);  // tags are exact
  EXPECT_EQ(driving::ObstacleTagOf("Untagged"), ObstacleTag::Other);
}

TEST(ContactRules, TheGuardStaysClosedForFourSeconds) {
  driving::ContactGuard g;
  EXPECT_FALSE(g.IsClosed(0.0));
  g.Close(1.0);
  EXPECT_TRUE(g.IsClosed(1.0));
  EXPECT_TRUE(g.IsClosed(4.0));   // 3 s later: still closed
  EXPECT_FALSE(g.IsClosed(5.0));  // 4 s later: open
  EXPECT_FALSE(g.IsClosed(6.0));
}

TEST(ContactRules, TheHitCountDividesOnlyWithinOneToHundred) {
  struct Case {
    float authored;
    int hits;
    float loss;
  } cases[] = {
      {0.25f, 6, 0.25f / 6},  // the defaults
      {1.0f, 4, 0.25f},      {0.25f, 1, 0.25f},
      {0.25f, 100, 0.0025f}, {0.25f, 0, 0.25f},  // outside: as authored, no division by 0
      {0.25f, 101, 0.25f},   {0.25f, -3, 0.25f},
      {-0.5f, 4, 0.0f},  // a loss below 0 never refills the bar
      {kNaN, 4, 0.0f},       {kInf, 4, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(driving::ContactLoss(c.authored, c.hits), c.loss)
        << c.authored << " / " << c.hits;
  EXPECT_EQ(driving::HitsToEmpty(false, 6, 2), 6);
  EXPECT_EQ(driving::HitsToEmpty(true, 6, 2), 2);
}

// How many counted contacts empty a full bar.
int ContactsToEmpty(float authored, int hits) {
  const float loss = driving::ContactLoss(authored, hits);
  float health = 1.0f;
  for (int n = 1; n <= 1000; ++n) {
    health = driving::HealthAfterLoss(health, loss);
    if (health <= 0.0f) return n;
  }
  return -1;
}

TEST(ContactRules, ContactsThatEmptyTheBar) {
  EXPECT_EQ(ContactsToEmpty(1.0f, 4), 4);
  EXPECT_EQ(ContactsToEmpty(0.25f, 4), 16);
  EXPECT_EQ(ContactsToEmpty(0.25f, 1), 4);
  EXPECT_EQ(ContactsToEmpty(0.25f, 0), 4);
  EXPECT_EQ(ContactsToEmpty(-1.0f, 4), -1);  // never
}

TEST(ContactRules, HealthStaysWithinTheBar) {
  EXPECT_FLOAT_EQ(driving::HealthAfterLoss(0.1f, 0.25f), 0.0f);  // never below 0
  EXPECT_FLOAT_EQ(driving::HealthAfterLoss(1.0f, -0.5f), 1.0f);  // never refilled
  EXPECT_FLOAT_EQ(driving::HealthAfterLoss(kNaN, 0.1f), 0.0f);
}

TEST(ContactRules, APedestrianTakesItsShareOrEmptiesTheBar) {
  struct Case {
    float health, RPBCH, after;
  } cases[] = {
      {1.0f, 0.5f, 0.5f},  {1.0f, 0.1f, 0.9f},
      {1.0f, 1.0f, 0.0f},  {0.3f, 0.5f, 0.0f},  // never below 0
      {1.0f, 0.09f, 0.0f}, {1.0f, 1.01f, 0.0f},
      {1.0f, 0.0f, 0.0f},  {1.0f, kNaN, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(driving::HealthAfterPedestrian(c.health, c.RPBCH), c.after)
        << c.health << " - " << c.RPBCH;
}

TEST(ContactRules, AnEmptyBarArmsTheFailureOncePerLevel) {
  EXPECT_TRUE(driving::ArmsFailure(0.0f, false));
  EXPECT_FALSE(driving::ArmsFailure(0.01f, false));
  EXPECT_FALSE(driving::ArmsFailure(0.0f, true));  // the level failed already
}

TEST(ContactRules, TheFailureOfEachKind) {
  using driving::FailureKind;
  EXPECT_EQ(driving::FailureKindFor(DrivingMode::Crane, true), FailureKind::Crane);
  EXPECT_EQ(driving::FailureKindFor(DrivingMode::Plaza, false), FailureKind::Driving);
  EXPECT_EQ(driving::FailureKindFor(DrivingMode::ProPlaza, true), FailureKind::Boss);

  driving::HealthFailure crane = driving::HealthFailureFor(FailureKind::Crane, 0);
  EXPECT_TRUE(crane.stopClockAndAudio && crane.levelFail && crane.failedByHealthEvent &&
              crane.policeLightsOff);
  EXPECT_FALSE(crane.revivePanel);
  driving::HealthFailure craneRevive = driving::HealthFailureFor(FailureKind::Crane, 1);
  EXPECT_TRUE(craneRevive.revivePanel);
  EXPECT_FALSE(craneRevive.levelFail || craneRevive.failedByHealthEvent);

  driving::HealthFailure drive = driving::HealthFailureFor(FailureKind::Driving, 0);
  EXPECT_TRUE(drive.stopClockAndAudio && drive.levelFail);
  EXPECT_FALSE(drive.failedByHealthEvent || drive.revivePanel);
  EXPECT_TRUE(driving::HealthFailureFor(FailureKind::Driving, 1).revivePanel);
  // Only 1 opens the offer.
  EXPECT_FALSE(driving::HealthFailureFor(FailureKind::Driving, 2).revivePanel);

  driving::HealthFailure boss = driving::HealthFailureFor(FailureKind::Boss, 0);
  EXPECT_TRUE(boss.levelFail);
  EXPECT_FALSE(boss.stopClockAndAudio || boss.failedByHealthEvent);
}

TEST(CheckPointRules, ThreePointsInOrderThenTheBay) {
  driving::CheckPointRun run;
  run.Start(3);
  driving::CheckPointRun::Step s = run.Current();
  EXPECT_EQ(s.event, 0);  // nothing taken yet: no event
  EXPECT_EQ(s.show, 0);
  EXPECT_FALSE(s.openBay);
  // Out of order: the hidden points take nothing.
  EXPECT_FALSE(run.Take(2));
  EXPECT_FALSE(run.Take(1));
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(run.Take(k - 1));
    s = run.Current();
    EXPECT_EQ(s.event, k);
    EXPECT_EQ(s.openBay, k == 3);
    EXPECT_EQ(s.show, k == 3 ? -1 : k);
  }
  EXPECT_TRUE(run.done());
  EXPECT_FALSE(run.Take(2));  // a taken point again
  EXPECT_FALSE(run.Take(3));
  EXPECT_EQ(run.currentCheckPoint, 3);
}

TEST(CheckPointRules, AnEmptyChainOpensTheBayAtOnce) {
  driving::CheckPointRun run;
  run.Start(0);
  EXPECT_TRUE(run.Current().openBay);
  EXPECT_EQ(run.Current().event, 0);
  run.Start(-2);
  EXPECT_EQ(run.totalCheckPoints, 0);
}

TEST(CheckPointRules, EventNames) {
  EXPECT_EQ(driving::CheckPointEventName(false, "plaza_L", 2, 0, 1), "plaza_L3_CP_1_collect");
  EXPECT_EQ(driving::CheckPointEventName(true, "plaza_L", 2, 4, 3), "5_CP_3_collect");
  EXPECT_EQ(driving::CheckPointEventName(false, "", 2, 0, 1), "");  // no mode, no event
}

TEST(ParkingRules, RotationAngle) {
  using driving::QuatFromHeading;
  using driving::RotationAngleDegrees;
  EXPECT_FLOAT_EQ(RotationAngleDegrees(QuatFromHeading(90), QuatFromHeading(90)), 0.0f);
  EXPECT_NEAR(RotationAngleDegrees(QuatFromHeading(0), QuatFromHeading(12)), 12.0f, 1e-3f);
  EXPECT_NEAR(RotationAngleDegrees(QuatFromHeading(350), QuatFromHeading(5)), 15.0f, 1e-3f);
  EXPECT_NEAR(RotationAngleDegrees(QuatFromHeading(0), QuatFromHeading(180)), 180.0f, 1e-3f);
  // The same rotation written with the other sign.
  driving::Quat q = QuatFromHeading(30), neg{-q.w, -q.x, -q.y, -q.z};
  EXPECT_FLOAT_EQ(RotationAngleDegrees(q, neg), 0.0f);
  // A tilt counts too: 12 degrees about X.
  const float h = 12.0f * 3.14159265f / 360.0f;
  EXPECT_NEAR(RotationAngleDegrees({1, 0, 0, 0}, {std::cos(h), std::sin(h), 0, 0}), 12.0f, 1e-3f);
  EXPECT_FLOAT_EQ(RotationAngleDegrees({kNaN, 0, 0, 0}, {1, 0, 0, 0}), 180.0f);
}

TEST(ParkingRules, AForwardBayTestsDistanceAndHeading) {
  struct Case {
    const char* tag;
    float dist, turn;
    bool checkRotation;
    BayAccept want;
  } cases[] = {
      {"Player", 1.3f, 0.0f, true, BayAccept::None},   // exactly minDist: outside
      {"Player", 1.29f, 0.0f, true, BayAccept::Park},  // inside
      {"Player", 0.5f, 12.0f, true, BayAccept::None},  // turned too far
      {"Player", 0.5f, 10.0f, true, BayAccept::None},  // exactly 10: too far
      {"Player", 0.5f, 9.0f, true, BayAccept::Park},
      {"Player", 0.5f, 180.0f, true, BayAccept::None},   // facing the other way
      {"Player", 0.5f, 180.0f, false, BayAccept::Park},  // no heading test
      {"backCollider", 0.5f, 0.0f, true, BayAccept::None},
      {"Untagged", 0.5f, 0.0f, true, BayAccept::None},
      {"Player", kNaN, 0.0f, true, BayAccept::None},
  };
  for (const Case& c : cases) {
    driving::ParkingBay bay;
    bay.isCheckRotation = c.checkRotation;
    EXPECT_EQ(bay.Stay(c.tag, c.dist, c.turn), c.want) << c.tag << " " << c.dist << " " << c.turn;
    EXPECT_EQ(bay.isParking, c.want == BayAccept::Park);
  }
}

TEST(ParkingRules, ABayAcceptsOnceUntilTheCarLeaves) {
  driving::ParkingBay bay;
  EXPECT_EQ(bay.NextTask(false), driving::NextTaskKind::None);
  // Turned 12 degrees it waits; straightened without leaving, it parks.
  EXPECT_EQ(bay.Stay("Player", 0.2f, 12.0f), BayAccept::None);
  EXPECT_EQ(bay.Stay("Player", 0.2f, 9.0f), BayAccept::Park);
  EXPECT_EQ(bay.NextTask(false), driving::NextTaskKind::Plain);
  EXPECT_EQ(bay.NextTask(true), driving::NextTaskKind::Boss);
  EXPECT_EQ(bay.Stay("Player", 0.2f, 0.0f), BayAccept::None);  // the same step again
  bay.Exit("Player");
  EXPECT_EQ(bay.NextTask(false), driving::NextTaskKind::None);
  EXPECT_EQ(bay.Stay("Player", 0.2f, 0.0f), BayAccept::Park);
  bay.vehicleType = 1;
  EXPECT_EQ(bay.NextTask(false), driving::NextTaskKind::PickUp);
}

TEST(ParkingRules, HowAForwardBayFreezesTheCar) {
  driving::ParkingBay bay;
  bay.segmentParking = true;
  driving::ForwardPark p = bay.ForwardParkPlan();
  EXPECT_TRUE(p.stopEngine && p.rideSegment);
  EXPECT_FALSE(p.hideArrow);
  bay.isCheckRotation = false;
  p = bay.ForwardParkPlan();
  EXPECT_TRUE(p.hideArrow);
  EXPECT_FALSE(p.stopEngine || p.rideSegment);
}

TEST(ParkingRules, AReverseBayTakesOnlyTheRearComingInFirst) {
  driving::ParkingBay bay;
  bay.isReverseParking = true;
  // A reverse bay never parks on the stay test.
  EXPECT_EQ(bay.Stay("Player", 0.0f, 0.0f), BayAccept::None);
  EXPECT_EQ(bay.Enter("Untagged"), BayAccept::None);
  // Driven in forwards: warned, and the rear that follows is not accepted.
  EXPECT_EQ(bay.Enter("Player"), BayAccept::WarnFront);
  EXPECT_EQ(bay.Enter("backCollider"), BayAccept::None);
  EXPECT_FALSE(bay.isParking);
  // Once the front has left, the rear coming in parks the car.
  bay.Exit("Player");
  EXPECT_EQ(bay.Enter("backCollider"), BayAccept::Park);
  EXPECT_EQ(bay.NextTask(false), driving::NextTaskKind::Plain);
  EXPECT_EQ(bay.Enter("backCollider"), BayAccept::None);  // once
  // A forward bay ignores entries.
  driving::ParkingBay forward;
  EXPECT_EQ(forward.Enter("backCollider"), BayAccept::None);
}

}  // namespace
