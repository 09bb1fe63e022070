#include "app/ScanPicture.h"

#include <functional>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// A brain at 1.20 with its controller at 1.05, a motor on port 2 the brain calls out of
// date, one on port 7 it calls current, and the store holding brain 1.22, controller 1.05
// and a motor image.
ScanPicture Robot() {
    ScanAssembly scan;
    scan.Identity({"0000A7C3", "1-2"});
    scan.Device(BRAIN, true, "1.20", false);
    scan.Device(CONTROLLER, true, "1.05", false);
    for (int port : {2, 7}) {
        PortState state = PortState::Cleared(port);
        state.present = true;
        state.type = MOTOR;
        state.version = "9";
        state.updateNeeded = port == 2;
        scan.Port(state);
    }
    return scan.Picture({{BRAIN, {"1.22", true}}, {CONTROLLER, {"1.05", true}}, {MOTOR, {"10", true}}});
}

TEST(ScanPictureTest, NeedsUpdateDecidesEveryRowAndUpdateAll) {
    struct Case {
        const char* name;
        std::function<void(ScanPicture&)> change;
        int type;
        int port;
        bool needsUpdate;
    };
    // Brain and controller need an update when their version text differs from the stored one in
    // either direction: 1.220 and 1.30 both differ from 1.22. A brain in its boot loader needs one
    // even if the texts match, but an empty stored version or an unreadable store rules it out.
    const Case cases[] = {
        {"brain older than stored", [](ScanPicture&) {}, BRAIN, 0, true},
        {"controller equal to stored", [](ScanPicture&) {}, CONTROLLER, 0, false},
        {"versions compare as texts", [](ScanPicture& p) { p.brain.version = "1.220"; }, BRAIN, 0, true},
        {"brain newer than stored is still another version", [](ScanPicture& p) { p.brain.version = "1.30"; },
         BRAIN, 0, true},
        {"nothing stored", [](ScanPicture& p) { p.stored[BRAIN].version = ""; }, BRAIN, 0, false},
        {"store cannot be read", [](ScanPicture& p) { p.stored[BRAIN].known = false; }, BRAIN, 0, false},
        {"brain absent", [](ScanPicture& p) { p.brain = {}; }, BRAIN, 0, false},
        {"brain in its boot loader", [](ScanPicture& p) { p.brain = {true, ""}; p.brainInBootLoader = true; },
         BRAIN, 0, true},
        {"boot loader with the stored version's text still written",
         [](ScanPicture& p) { p.brain.version = "1.22"; p.brainInBootLoader = true; }, BRAIN, 0, true},
        {"boot loader, nothing stored",
         [](ScanPicture& p) { p.brainInBootLoader = true; p.stored[BRAIN].version = ""; }, BRAIN, 0, false},
        {"controller absent", [](ScanPicture& p) { p.controller = {}; p.stored[CONTROLLER].version = "2"; },
         CONTROLLER, 0, false},
        {"port device the brain calls out of date", [](ScanPicture&) {}, MOTOR, 2, true},
        {"port device the brain calls current", [](ScanPicture&) {}, MOTOR, 7, false},
        {"port device asked for as another kind", [](ScanPicture&) {}, LED_SENSOR, 2, false},
        {"empty port", [](ScanPicture&) {}, MOTOR, 3, false},
        {"port outside the brain", [](ScanPicture&) {}, MOTOR, 13, false},
        {"port device while the store cannot be read", [](ScanPicture& p) { p.stored[MOTOR].known = false; },
         MOTOR, 2, false},
        {"a kind the program does not know", [](ScanPicture&) {}, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one case's change cannot reach the next.
        ScanPicture picture = Robot();
        c.change(picture);
        EXPECT_EQ(NeedsUpdate(picture, c.type, c.port), c.needsUpdate);
    }
}

// The touch LED needs an update with nothing stored for it: it stays in the plan, marked.
TEST(ScanPictureTest, UpdateAllTakesTheBrainAndControllerFirstThenPortsKindByKind) {
    ScanPicture picture = Robot();
    picture.controller.version = "1.00";
    PortState led = PortState::Cleared(1);
    led.present = true;
    led.type = LED_SENSOR;
    led.updateNeeded = true;
    picture.ports[0] = led;
    picture.ports[10] = picture.Port(2);
    picture.ports[10].port = 11;
    std::vector<std::tuple<int, int, bool>> plan;
    for (const PlannedUpdate& update : UpdateAllPlan(picture))
        plan.emplace_back(update.type, update.port, update.firmwareStored);
    EXPECT_EQ(plan, (std::vector<std::tuple<int, int, bool>>{{BRAIN, 0, true},
                                                             {CONTROLLER, 0, true},
                                                             {MOTOR, 2, true},
                                                             {MOTOR, 11, true},
                                                             {LED_SENSOR, 1, false}}));
}

// What a kind's row counts, what its button updates and what a port's menu item names.
TEST(ScanPictureTest, PortQuestionsFollowTheLastReportOfEachPort) {
    ScanPicture picture = Robot();  // motors on 2 (out of date) and 7
    PortState motor = picture.Port(2);
    for (int port : {4, 9}) {
        motor.port = port;
        picture.ports[port - 1] = motor;
    }
    PortState led = picture.Port(2);
    led.port = 5;
    led.type = LED_SENSOR;
    picture.ports[4] = led;
    // Reported with a type but not present: counted on the row, never updated.
    PortState absent = picture.Port(2);
    absent.port = 11;
    absent.present = false;
    picture.ports[10] = absent;

    EXPECT_EQ(ReportedCount(picture, MOTOR), 5);
    EXPECT_EQ(PresentPorts(picture, MOTOR), (std::vector<int>{2, 4, 7, 9}));
    EXPECT_EQ(PortsNeedingUpdate(picture, MOTOR), (std::vector<int>{2, 4, 9}));
    EXPECT_TRUE(PresentPorts(picture, GYRO_SENSOR).empty());
    EXPECT_EQ(picture.TypeOfPort(5), LED_SENSOR);
    for (int port : {6, 0, -1, 13}) EXPECT_EQ(picture.TypeOfPort(port), DEVICE_NONE) << port;

    // Nothing is offered for an update while the store cannot be read.
    picture.stored[MOTOR].known = false;
    EXPECT_TRUE(PortsNeedingUpdate(picture, MOTOR).empty());
    EXPECT_EQ(PresentPorts(picture, MOTOR).size(), 4u);
}

TEST(ScanPictureTest, AnUnpluggedBrainTakesItsIdentityAlong) {
    ScanAssembly scan;
    scan.Identity({"0000A7C3", "1-2"});
    scan.Device(BRAIN, true, "1.20", false);
    EXPECT_EQ(scan.Picture({}).serialNumber, "0000A7C3");
    EXPECT_EQ(scan.Picture({}).portPath, "1-2");
    scan.Device(BRAIN, false, "1.20", false);
    const ScanPicture gone = scan.Picture({});
    EXPECT_EQ(gone.serialNumber, "");
    EXPECT_FALSE(gone.Identity().Known());
    EXPECT_FALSE(gone.brain.present);
    EXPECT_EQ(gone.brain.version, "");
}

}  // namespace
