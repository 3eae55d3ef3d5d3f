// The export commands with a scripted file picker and questions answered by
// the test: the names proposed against the probe extension of each command,
// the text warning per format and No reopening the picker, the wait cursor,
// what lands in the file, and the error box of a file that cannot be made.
#include "screens/tracks/ExportCommands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/route/RouteDescription.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietRouteManager.h"
#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/FileFormat.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/testing/RouteLineFakes.h"
#include "settings/Settings.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripRecord.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

// Gives UTF-8, so expectations can be plain narrow literals. The degree sign then takes two bytes,
// c2 b0, as the start point test shows.
std::string exportText(const os::String& text) { return os::toUtf8String(text); }

// Answers each save run with the next scripted row and path (the last one
// again when the script runs out) and keeps what every run was given.
class ExportPicker final : public FilePicker {
public:
    // One scripted reply of the user. A negative row stands for Cancel; its path is then never
    // read and may be null, as in {-1, nullptr}.
    struct Answer {
        std::int32_t row;
        const char16_t* path;
    };
    struct Run {
        std::string key;
        std::string proposed;
        // In the order of the rows offered, so an index into this list is the row number a
        // scripted answer has to name.
        std::vector<std::string> extensions;
        std::int32_t preselected;
    };

    // The picker is installed for its whole life and taken out by the destructor, so two of them
    // must not overlap: the end of either would leave none installed.
    ExportPicker() { FileDlg::install(this); }
    ~ExportPicker() override { FileDlg::install(nullptr); }

    bool open(const os::String&, const FilterRows&, os::String&) override {
        ADD_FAILURE() << "an export opens no file";
        return false;
    }
    std::int32_t save(const os::String& key, const FilterRows& rows, os::String& path,
                      std::int32_t preselected) override {
        // Recorded before path is overwritten below, because on entry path holds the name the
        // command proposes and on return the file the user chose.
        Run run{exportText(key), exportText(path), {}, preselected};
        for (const auto& row : rows) run.extensions.push_back(exportText(row->second));
        runs.push_back(run);
        // Without a script each run is cancelled. The check also guards the next line, where an
        // empty list would turn the index 0 - 1 into a huge unsigned number.
        if (answers.empty()) return -1;
        // runs already counts this call. With two answers the first run takes index 0, the second
        // index 1 and a third index 1 again. The position follows runs, not the script, so
        // clearing runs starts again at the first answer.
        const Answer& answer = answers[std::min(runs.size(), answers.size()) - 1];
        if (answer.row >= 0) path = os::String(answer.path);
        return answer.row;
    }

    std::vector<Answer> answers;
    std::vector<Run> runs;
};

// The questions nobody sees get the test's answer; every box told is kept.
struct ExportBoxes {
    // 1 continues the save and 0 is No, which brings the picker back. The members are static
    // because the dialog hooks are installed as plain function addresses, so values last from one
    // test to the next until the fixture resets them.
    static inline std::int32_t answer = 1;
    static inline std::vector<std::string> questions;
    static inline std::vector<std::string> messages;

    static std::int32_t ask(const ui::UnseenQuestion& question) {
        questions.push_back(exportText(question.text));
        return answer;
    }
    static bool tell(const os::String&, const os::String& text) {
        messages.push_back(exportText(text));
        return true;
    }
};

constexpr const char* kUnsafeText =
    "The text data can't be correctly saved in the current format, further import can lead to some "
    "problems. It is recommended to use .gdb format.\nContinue saving in the selected format?";

// A route manager whose targets the test sets.
class TargetsRouteManager final : public app::testing::QuietRouteManager {
public:
    // Kept apart from the targets: a test can switch the route off while the targets stay listed,
    // which is how the file with nothing but a header comes about.
    bool hasRoute() override { return route; }
    std::uint32_t routePointCount() override { return static_cast<std::uint32_t>(targets.size()); }
    bool getRoutePoint(std::int32_t n, app::RoutePointRecord& out) override {
        if (n < 0 || static_cast<std::size_t>(n) >= targets.size()) return false;
        out = targets[static_cast<std::size_t>(n)];
        return true;
    }
    void addTarget(double latitude, double longitude, const char16_t* name) {
        app::RoutePointRecord target;
        target.x = os::geo::degreesToUnits(longitude);
        target.y = os::geo::degreesToUnits(latitude);
        target.name = name;
        target.bits = app::RoutePointRecord::kPlanPointBit;
        targets.push_back(target);
        route = true;
    }

    bool route = false;
    std::vector<app::RoutePointRecord> targets;
};

// Receives what a waypoint reader finds. The reader fills the record through the returned pointer;
// holding each by unique_ptr keeps that address valid while the vector grows, and the list stays
// the owner.
class CollectedWaypoints final : public tracks::WaypointImportList {
public:
    tracks::Waypoint* append() override {
        items.push_back(std::make_unique<tracks::Waypoint>());
        return items.back().get();
    }
    std::vector<std::unique_ptr<tracks::Waypoint>> items;
};

class ExportCommandsTest : public app::testing::HostTest {
protected:
    // Runs after the members below are built, so the store already exists when the settings are
    // renewed and the out folder is made. The boxes are static and are cleared here so that
    // nothing recorded by an earlier test is counted.
    ExportCommandsTest() {
        app::testing::freshSettings();
        tracks::TripRoots::setBuilder(nullptr);
        ExportBoxes::answer = 1;
        ExportBoxes::questions.clear();
        ExportBoxes::messages.clear();
        ui::setUnseenQuestions(&ExportBoxes::ask);
        ui::setUnseenMessages(&ExportBoxes::tell);
        // Replaces the pause after a failed open by nothing, which keeps the tests with an
        // impossible path from waiting. The previous function is kept for the destructor to put
        // back.
        previousPause_ = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
        root_.makeFolder("out");
    }
    ~ExportCommandsTest() override {
        os::FileWriter::setOpenFailurePause(previousPause_);
        ui::setUnseenQuestions(nullptr);
        ui::setUnseenMessages(nullptr);
        tracks::TripRoots::setBuilder(nullptr);
        app::testing::dropSettings();
    }

    // The store keeps its file beside the exports; nothing here saves it.
    static tracks::WaypointStoreEnvironment storeEnvironment() {
        tracks::WaypointStoreEnvironment environment;
        environment.folder = os::Path(u"\\out");
        return environment;
    }

    // Empty files of those names in the folder.
    static void placeFiles(const os::Path& folder, const std::vector<const char16_t*>& names) {
        // An ASSERT leaves only this helper: the test calling it goes on, with the failure
        // recorded.
        for (const char16_t* name : names) {
            ASSERT_TRUE(os::File::createEmpty(os::Path::joinPath(folder.text(), os::String(name)), true))
                << exportText(os::String(name));
        }
    }

    // Every error text shown, by the error box or by the platform's box.
    std::vector<std::string> errorsShown() const {
        // The two sources are joined, not sorted by time: first the texts told to ExportBoxes,
        // then those of the platform's boxes. A test expecting a single error therefore finds it
        // wherever it was shown.
        std::vector<std::string> shown = ExportBoxes::messages;
        for (const auto& box : platform.boxes) shown.push_back(exportText(os::String(box.second.c_str())));
        return shown;
    }

    // What the file of that format holds, read by our own import.
    std::vector<std::string> waypointNamesIn(const char16_t* path) {
        std::vector<std::string> names;
        std::unique_ptr<os::FormatList> formats = tracks::makeWaypointImportFormats();
        std::unique_ptr<tracks::WaypointReader> reader =
            tracks::createWaypointReaderFor(*formats,
                                            std::make_unique<os::FileInputStream>(os::String(path)));
        EXPECT_NE(reader, nullptr) << exportText(os::String(path)) << " is not a waypoint file";
        if (!reader) return names;
        CollectedWaypoints list;
        EXPECT_TRUE(reader->read(list));
        for (const auto& w : list.items) names.push_back(exportText(w->name));
        return names;
    }

    void addWaypoint(const char16_t* name, double latitude, double longitude) {
        const os::String text(name);
        // Point takes longitude before latitude, the reverse of the parameters here. The name is
        // passed by address, so text must live until create returns. Waypoints added here all
        // carry the same fixed time.
        store_.create(os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)},
                      os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true), 0, false, &text, nullptr,
                      true);
    }

    // A trip whose stream holds three fixes.
    tracks::TripRecord streamedTrip() {
        // The trip itself carries only its start; the fixes lie in a separate stream file, named
        // after that start. With i from 0 to 2 they are one second apart, at latitudes 50.000,
        // 50.001 and 50.002 on longitude 14.
        tracks::TripRecord trip;
        tracks::TripPoint start;
        start.time = 1715077230;
        trip.points.push_back(start);
        trip.streamFileName = tracks::TripRecord::streamNameFor(start);
        os::FileOutputStream out(tracks::TripRoots::dataFolder().join(trip.streamFileName).text(), true);
        tracks::PositionStreamWriter writer(out);
        for (std::uint32_t i = 0; i < 3; ++i) {
            app::GpsFix fix;
            fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
            fix.latitude = 50.0f + 0.001f * static_cast<float>(i);
            fix.longitude = 14.0f;
            fix.time = os::DateTime::fromUnixTime(1715077230 + i);
            writer.write(fix);
        }
        out.close();
        return trip;
    }

    // Declared first, so the temporary root is there before the picker and the store are built and
    // goes only after them.
    os::testing::TempDeviceRoot root_;
    ExportPicker picker_;
    tracks::WaypointStore store_{storeEnvironment()};
    os::FileWriter::PauseFunction previousPause_ = nullptr;
};

// --- Trip export -----------------------------------------------------------------------------

TEST_F(ExportCommandsTest, TripNameIsTheFirstWithoutAGpxFileWhicheverFormatIsChosen) {
    const os::Path folder = app::ContentFolders::tripExportFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Each row adds files to those already there. With no file, or only an .mps of the plain name,
    // the plain name is free. Once Exported Trip.gpx exists, number 2 is already taken by the
    // second row's file, so 3 is proposed; adding Exported Trip3.gpx moves it to 4.
    struct Case {
        std::vector<const char16_t*> present;
        const char* proposed;
    };
    // The files stay from one case to the next.
    const Case cases[] = {
        {{}, "Exported Trip"},
        {{u"Exported Trip.mps", u"Exported Trip2.gpx"}, "Exported Trip"},
        {{u"Exported Trip.gpx"}, "Exported Trip3"},
        {{u"Exported Trip3.gpx"}, "Exported Trip4"},
    };
    const tracks::TripRecord trip = streamedTrip();
    for (const Case& c : cases) {
        placeFiles(folder, c.present);
        picker_.runs.clear();
        exportTrip(trip);  // cancelled
        ASSERT_EQ(picker_.runs.size(), 1u);
        EXPECT_EQ(picker_.runs[0].key, "TripExportFormat");
        EXPECT_EQ(picker_.runs[0].proposed, c.proposed);
        EXPECT_EQ(picker_.runs[0].extensions, (std::vector<std::string>{"gpx", "mps"}));
        EXPECT_EQ(picker_.runs[0].preselected, 0) << "GPX is offered first";
    }
    EXPECT_TRUE(platform.waitCursor.empty()) << "a cancelled export does no work";
}

TEST_F(ExportCommandsTest, TripIsWrittenInTheChosenFormatUnderTheWaitCursor) {
    const tracks::TripRecord trip = streamedTrip();
    picker_.answers = {{1, u"\\out\\drive.mps"}};
    exportTrip(trip);
    EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false}));
    // The length is given because the signature ends in a zero byte; built from the literal alone,
    // the expected string would stop after five characters.
    EXPECT_EQ(root_.readFile("out/drive.mps").substr(0, 6), std::string("MsRcd\0", 6));

    picker_.answers = {{0, u"\\out\\drive.gpx"}};
    exportTrip(trip);
    EXPECT_EQ(root_.readFile("out/drive.gpx").rfind("<?xml", 0), 0u);
    EXPECT_TRUE(ExportBoxes::questions.empty()) << "the trip export never asks";
    EXPECT_TRUE(errorsShown().empty());

    // A trip whose stream went creates nothing and says nothing.
    tracks::TripRecord gone = trip;
    // The copy keeps the start point and loses only its stream, so the silence below depends on
    // the stream file alone.
    gone.streamFileName = u"ffffffffffffffffffffffff";
    picker_.answers = {{0, u"\\out\\gone.gpx"}};
    exportTrip(gone);
    EXPECT_FALSE(root_.existsOnHost("out/gone.gpx"));
    EXPECT_TRUE(errorsShown().empty());
}

// --- Waypoint export -------------------------------------------------------------------------

TEST_F(ExportCommandsTest, WaypointNameIsNumberedFromTwoAgainstGdbEvenWhenGpxIsChosen) {
    const os::Path folder = app::ContentFolders::waypointExportFolder();
    ASSERT_FALSE(folder.isEmpty());
    addWaypoint(u"Bridge", 50.1, 14.2);
    // The .gdb takes the plain name; the .gpx of number 2 does not count, although GPX is the
    // format chosen, so number 2 is still proposed.
    placeFiles(folder, {u"Exported Waypoints.gdb", u"Exported Waypoints2.gpx"});
    picker_.answers = {{1, u"\\out\\points.gpx"}};
    WaypointExport::run(store_);
    ASSERT_EQ(picker_.runs.size(), 1u);
    EXPECT_EQ(picker_.runs[0].key, "WptExportFormat");
    EXPECT_EQ(picker_.runs[0].proposed, "Exported Waypoints2");
    EXPECT_EQ(picker_.runs[0].extensions, (std::vector<std::string>{"gdb", "gpx", "mps", "wpt"}));
    EXPECT_EQ(picker_.runs[0].preselected, 0) << "the database format is offered first";
    EXPECT_EQ(waypointNamesIn(u"\\out\\points.gpx"), std::vector<std::string>{"Bridge"});

    placeFiles(folder, {u"Exported Waypoints2.gdb"});
    picker_.runs.clear();
    picker_.answers.clear();
    WaypointExport::run(store_);
    ASSERT_EQ(picker_.runs.size(), 1u);
    EXPECT_EQ(picker_.runs[0].proposed, "Exported Waypoints3");
}

TEST_F(ExportCommandsTest, OnlyFormatsThatLoseTextAskAndEveryChosenFormatIsWritten) {
    addWaypoint(u"Plain ASCII", 50.1, 14.2);
    addWaypoint(u"Second", -33.9, 151.2);
    // asks tells whether the format brings up the text warning. The names are plain ASCII, so the
    // two rows that ask show that the format decides and not the text.
    struct Case {
        std::int32_t row;
        const char16_t* path;
        bool asks;
    };
    const Case cases[] = {
        {0, u"\\out\\w.gdb", false},
        {1, u"\\out\\w.gpx", false},
        {2, u"\\out\\w.mps", true},
        {3, u"\\out\\w.wpt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(exportText(os::String(c.path)));
        ExportBoxes::questions.clear();
        picker_.runs.clear();
        picker_.answers = {{c.row, c.path}};
        WaypointExport::run(store_);
        EXPECT_EQ(picker_.runs.size(), 1u);
        if (c.asks) {
            EXPECT_EQ(ExportBoxes::questions, std::vector<std::string>{kUnsafeText});
        } else {
            EXPECT_TRUE(ExportBoxes::questions.empty());
        }
        // Newest first, as the store keeps them.
        EXPECT_EQ(waypointNamesIn(c.path), (std::vector<std::string>{"Second", "Plain ASCII"}));
    }
    EXPECT_TRUE(errorsShown().empty());
}

TEST_F(ExportCommandsTest, NoToTheTextWarningOpensThePickerAgain) {
    addWaypoint(u"Bridge", 50.1, 14.2);
    ExportBoxes::answer = 0;
    // First run: .mps is chosen, the warning comes, No sends the user back. Second run: .gdb is
    // chosen, nothing is asked and the file is written. That makes two runs but one question.
    picker_.answers = {{2, u"\\out\\first.mps"}, {0, u"\\out\\second.gdb"}};
    WaypointExport::run(store_);
    ASSERT_EQ(picker_.runs.size(), 2u);
    EXPECT_EQ(picker_.runs[1].proposed, "Exported Waypoints") << "the second run starts afresh";
    EXPECT_EQ(ExportBoxes::questions.size(), 1u);
    EXPECT_FALSE(root_.existsOnHost("out/first.mps"));
    EXPECT_EQ(waypointNamesIn(u"\\out\\second.gdb"), std::vector<std::string>{"Bridge"});

    // Refused, then cancelled: nothing is written.
    picker_.runs.clear();
    // The closing Cancel is needed: the picker repeats its last answer, so with No as the standing
    // reply a script of the .wpt row alone would go round without end.
    picker_.answers = {{3, u"\\out\\third.wpt"}, {-1, nullptr}};
    WaypointExport::run(store_);
    EXPECT_EQ(picker_.runs.size(), 2u);
    EXPECT_FALSE(root_.existsOnHost("out/third.wpt"));
}

TEST_F(ExportCommandsTest, AFileThatCannotBeMadeShowsItsMessage) {
    addWaypoint(u"Bridge", 50.1, 14.2);
    const char16_t* path = u"\\missing\\points.gdb";
    std::string expected;
    // The expected text is taken from the exception the same open raises here, so the test does
    // not depend on its wording. Getting past the open means the path is usable after all and
    // cannot show the error, hence the failure.
    try {
        os::FileOutputStream probe{os::String(path), true};
        ADD_FAILURE() << "the file could be made";
    } catch (const os::IOException& e) {
        expected = exportText(e.messageText());
    }
    ASSERT_FALSE(expected.empty());
    picker_.answers = {{0, path}};
    WaypointExport::run(store_);
    EXPECT_EQ(errorsShown(), std::vector<std::string>{expected});
    EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false})) << "the cursor comes back";
}

// --- Route export ----------------------------------------------------------------------------

TEST_F(ExportCommandsTest, RouteExportAnswersWhetherASaveWasTried) {
    TargetsRouteManager manager;
    testing::FakeActiveRoute route;
    manager.addTarget(50.2, 14.3, u"Castle");
    const os::Path folder = app::ContentFolders::routeExportFolder();
    ASSERT_FALSE(folder.isEmpty());
    placeFiles(folder, {u"Exported Routes.gdb"});

    EXPECT_EQ(RouteExport::run(route, manager), 0) << "cancelled";
    ASSERT_EQ(picker_.runs.size(), 1u);
    EXPECT_EQ(picker_.runs[0].key, "RteExportFormat");
    EXPECT_EQ(picker_.runs[0].proposed, "Exported Routes2");
    EXPECT_EQ(picker_.runs[0].extensions, (std::vector<std::string>{"gdb", "rte"}));
    EXPECT_EQ(picker_.runs[0].preselected, 0);

    picker_.answers = {{0, u"\\out\\route.gdb"}};
    EXPECT_EQ(RouteExport::run(route, manager), 1);
    EXPECT_TRUE(root_.existsOnHost("out/route.gdb"));
    EXPECT_TRUE(ExportBoxes::questions.empty());

    // The folder does not exist, so the open fails and one message is shown. The result 1 tells
    // that a file was chosen and tried, not that it was written.
    picker_.answers = {{0, u"\\missing\\route.gdb"}};
    EXPECT_EQ(RouteExport::run(route, manager), 1) << "an error shown counts as a save tried";
    EXPECT_EQ(errorsShown().size(), 1u);

    ExportBoxes::answer = 0;
    picker_.answers = {{1, u"\\out\\route.rte"}, {-1, nullptr}};
    EXPECT_EQ(RouteExport::run(route, manager), 0) << "refused, then cancelled";
    EXPECT_FALSE(root_.existsOnHost("out/route.rte"));
}

// The point lines of an OziExplorer route file: index, number, name,
// latitude, longitude.
std::vector<std::string> routeFileLines(const std::string& file) {
    // Keeps the lines beginning with W and a comma, and reduces each to fields 2 to 6, counted
    // from 0 and joined by spaces. A line therefore needs at least seven fields; field 0 is the W
    // itself and field 1 is dropped.
    std::vector<std::string> points;
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("W,", 0) != 0) continue;
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == ',') {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        points.push_back(fields[2] + " " + fields[3] + " " + fields[4] + " " + fields[5] + " " + fields[6]);
    }
    return points;
}

TEST_F(ExportCommandsTest, TheRouteFileStartsAtThePendingPointElseAtTheRoutesStart) {
    // The expected texts rest on this: with format 1 a position is written in decimal degrees with
    // the hemisphere letter in front.
    settings::Settings::instance().OptionPositionFormat.set(1);
    TargetsRouteManager manager;
    manager.addTarget(50.25, 14.5, u"Castle");
    manager.addTarget(50.5, 14.75, u"Tower");
    testing::FakeActiveRoute route;
    route.startSet = true;
    // The start has no name of its own, so its position becomes one; negative degrees turn into S
    // and W there, while the number fields keep their sign.
    route.start = os::Point{os::geo::degreesToUnits(-14.5), os::geo::degreesToUnits(-50.0)};

    picker_.answers = {{1, u"\\out\\start.rte"}};
    EXPECT_EQ(RouteExport::run(route, manager), 1);
    // The degree sign is the single byte b0 in this file, not the two bytes of UTF-8. Of the two
    // numbers in front, the first is 2 for both the start and the first target, while the second
    // counts 0, 1, 2.
    EXPECT_EQ(routeFileLines(root_.readFile("out/start.rte")),
              (std::vector<std::string>{"2 0 S50.00000\xb0 W14.50000\xb0 -50.00000 -14.50000",
                                        "2 1 Castle 50.25000 14.50000", "3 2 Tower 50.50000 14.75000"}));

    // startSet stays true, so the pending point is shown to win over the start. It has a name,
    // which is used in place of a position text.
    route.pendingSet = true;
    route.pending = os::Point{os::geo::degreesToUnits(14.0), os::geo::degreesToUnits(50.0)};
    route.pendingName = u"Depot";
    picker_.answers = {{1, u"\\out\\pending.rte"}};
    EXPECT_EQ(RouteExport::run(route, manager), 1);
    EXPECT_EQ(routeFileLines(root_.readFile("out/pending.rte"))[0], "2 0 Depot 50.00000 14.00000");

    // Without a route only the file's header is written.
    manager.route = false;
    picker_.answers = {{1, u"\\out\\none.rte"}};
    EXPECT_EQ(RouteExport::run(route, manager), 1);
    EXPECT_TRUE(routeFileLines(root_.readFile("out/none.rte")).empty());
    EXPECT_EQ(root_.readFile("out/none.rte").rfind("OziExplorer Route File", 0), 0u);
}

// GPSBabel's reading of a file, its errors included; empty when it fails to
// start.
std::string exportJudge(const std::string& command) {
    std::string output;
    // The command goes through the shell, which lets 2>&1 put the errors into the same text and
    // timeout end a program that still hangs after 60 seconds.
    FILE* pipe = ::popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // Marks a non-zero exit or an end by signal in the text itself, so callers need to look only
    // at the output. A timeout counts too, since the timeout program then exits with 124.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "\n(failed)";
    return output;
}

TEST_F(ExportCommandsTest, GpsbabelReadsTheDatabaseRouteFromItsStartThroughItsTargets) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    TargetsRouteManager manager;
    manager.addTarget(50.25, 14.5, u"Castle");
    manager.addTarget(50.5, 14.75, u"Tower");
    testing::FakeActiveRoute route;
    route.pendingSet = true;
    route.pending = os::Point{os::geo::degreesToUnits(14.0), os::geo::degreesToUnits(50.0)};
    route.pendingName = u"Depot";
    picker_.answers = {{0, u"\\out\\route.gdb"}};
    EXPECT_EQ(RouteExport::run(route, manager), 1);
    const std::string out =
        exportJudge("gpsbabel -r -i gdb -f '" + root_.hostOf("out/route.gdb") + "' -o unicsv,utc=0 -F -");
    // Name, latitude and longitude of each row: the start, then the targets.
    std::vector<std::string> rows;
    std::istringstream lines(out);
    std::string line;
    // The header fixes the columns used below: 1 latitude, 2 longitude, 3 name. With no output at
    // all line stays empty and the check fails here.
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("No,Latitude,Longitude,Name,", 0), 0u) << out;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields(1);
        for (char c : line) {
            // Quotes and carriage returns are dropped, not interpreted, so the names in this test
            // must hold no commas.
            if (c == ',') {
                fields.emplace_back();
            } else if (c != '"' && c != '\r') {
                fields.back() += c;
            }
        }
        // Also catches a failed run: the mark exportJudge adds has no commas and gives one field,
        // and the whole output is printed.
        ASSERT_GE(fields.size(), 4u) << out;
        rows.push_back(fields[3] + " " + fields[1] + " " + fields[2]);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Depot 50.000000 14.000000", "Castle 50.250000 14.500000",
                                              "Tower 50.500000 14.750000"}))
        << out;
}

TEST_F(ExportCommandsTest, TheStartPointIsNamedByItsPositionWhenItHasNoName) {
    settings::Settings::instance().OptionPositionFormat.set(1);
    testing::FakeActiveRoute route;
    route.startSet = true;
    route.start = os::Point{os::geo::degreesToUnits(14.5), os::geo::degreesToUnits(50.0)};
    app::RoutePlanPoint start;
    // A value that must not survive: it shows that makeStartPoint resets the flags of the object
    // it is given.
    start.flags = 123;
    RouteExport::makeStartPoint(route, start);
    EXPECT_EQ(start.position(), route.start);
    EXPECT_EQ(exportText(start.name), "N50.00000\xc2\xb0 E14.50000\xc2\xb0");
    EXPECT_EQ(start.flags, 0) << "the start carries no flag";

    route.pendingSet = true;
    // The start is still set, yet the pending point gives the position even without a name of its
    // own.
    route.pending = os::Point{100, 200};
    route.pendingName = u"";
    RouteExport::makeStartPoint(route, start);
    EXPECT_EQ(start.position(), (os::Point{100, 200}));
    EXPECT_FALSE(start.name.isEmpty());
    route.pendingName = u"Depot";
    RouteExport::makeStartPoint(route, start);
    EXPECT_EQ(exportText(start.name), "Depot");
}

}  // namespace
}  // namespace screens
