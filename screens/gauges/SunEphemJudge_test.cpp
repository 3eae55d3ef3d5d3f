// Our sunrise and sunset beside another astronomy library's, Debian's
// python3-ephem, asked the almanac's question: when does the sun's upper limb
// cross a horizon 34 minutes of arc down (the refraction the almanac's zenith
// of 90 degrees 50 minutes allows for), with no refraction of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "screens/gauges/SunCalculation.h"

namespace screens {
namespace {

// Debian's module is installed for Debian's interpreter; a python3 found
// earlier on PATH may be another build that cannot import it.
constexpr const char* kPython = "/usr/bin/python3";

// Each input line: year month day latitude longitude.  Each output line: the
// rise and the set as UTC hours of the day, or "always" / "never" when the
// sun stays up or down.  The search starts at the place's mean solar
// midnight, so it finds the events of the place's own day.
constexpr const char* kScript = R"(import sys
try:
    import ephem
except ImportError:
    sys.stderr.write("python3-ephem is not installed; scripts/setup.sh installs it\n")
    sys.exit(3)

def hours(event):
    t = event.datetime()
    return t.hour + t.minute / 60.0 + (t.second + t.microsecond / 1e6) / 3600.0

with open(sys.argv[1]) as source, open(sys.argv[2], 'w') as out:
    for line in source:
        year, month, day, lat, lon = line.split()
        place = ephem.Observer()
        place.lat, place.lon = lat, lon
        place.pressure = 0
        place.horizon = '-0:34'
        place.date = ephem.Date('%s/%s/%s' % (year, month, day)) - float(lon) / 360.0
        answers = []
        for event in (place.next_rising, place.next_setting):
            try:
                answers.append('%.6f' % hours(event(ephem.Sun(), use_center=False)))
            except ephem.AlwaysUpError:
                answers.append('always')
            except ephem.NeverUpError:
                answers.append('never')
        out.write(' '.join(answers) + '\n')
)";

struct Place {
    os::DateTime date;
    float latitude;
    float longitude;
};

struct Judgement {
    std::string rise;
    std::string set;
};

std::string readJudgeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The judge's answers, one per place, in order.
std::vector<Judgement> askEphem(const std::vector<Place>& places) {
    std::vector<Judgement> answers;
    os::testing::TempFolder folder("sun-judge");
    {
        std::ofstream script(folder.hostOf("sun.py"));
        script << kScript;
        std::ofstream input(folder.hostOf("places.txt"));
        char line[128];
        for (const Place& p : places) {
            // %.9g gives the judge the very float we compute with.
            std::snprintf(line, sizeof line, "%d %d %d %.9g %.9g\n", p.date.year, p.date.month, p.date.day,
                          static_cast<double>(p.latitude), static_cast<double>(p.longitude));
            input << line;
        }
    }
    const std::string command = std::string(kPython) + " '" + folder.hostOf("sun.py") + "' '" +
                                folder.hostOf("places.txt") + "' '" + folder.hostOf("answers.txt") + "' 2>'" +
                                folder.hostOf("errors.txt") + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << readJudgeFile(folder.hostOf("errors.txt"));
    if (status != 0) return answers;
    std::istringstream output(readJudgeFile(folder.hostOf("answers.txt")));
    for (Judgement j; output >> j.rise >> j.set;) answers.push_back(j);
    EXPECT_EQ(answers.size(), places.size()) << "the judge gave another number of answers";
    return answers;
}

// Minutes between two hours of the day, across midnight if that is shorter.
double minutesApart(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 24.0);
    if (d > 12.0) d = 24.0 - d;
    return d * 60.0;
}

void expectAgreement(const std::vector<Place>& places, double toleranceMinutes) {
    const std::vector<Judgement> answers = askEphem(places);
    ASSERT_EQ(answers.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        SCOPED_TRACE(::testing::Message() << p.date.year << "-" << p.date.month << "-" << p.date.day << " at "
                                          << p.latitude << ", " << p.longitude);
        for (bool sunrise : {true, false}) {
            const std::string& theirs = sunrise ? answers[i].rise : answers[i].set;
            ASSERT_NE(theirs, "always");
            ASSERT_NE(theirs, "never");
            const float ours = sunEventUtcHours(p.date, p.longitude, p.latitude, sunrise);
            ASSERT_GT(ours, kNoSunEvent) << (sunrise ? "rise" : "set");
            EXPECT_LE(minutesApart(ours, std::stod(theirs)), toleranceMinutes)
                << (sunrise ? "rise" : "set") << ": ours " << ours << " h, the judge's " << theirs << " h";
        }
    }
}

TEST(SunEphemJudge, EquinoxAtTheEquatorAndMidsummerInBerlinAgreeWithinAMinute) {
    ASSERT_TRUE(os::testing::programInstalled(kPython));
    const os::DateTime equinox = os::DateTime::fromFields(2026, 3, 20, 12, 0, 0, 0, true);
    const os::DateTime midsummer = os::DateTime::fromFields(2026, 6, 21, 12, 0, 0, 0, true);
    expectAgreement({{equinox, 0.0f, 0.0f}, {midsummer, 52.5f, 13.4f}}, 1.0);
}

TEST(SunEphemJudge, RandomDatesAndPlacesUpToSixtyDegreesAgreeWithinTwoMinutes) {
    ASSERT_TRUE(os::testing::programInstalled(kPython));
    // Raw engine output scaled by hand: the distributions of the C++
    // library may differ between library builds, the engine may not.
    std::mt19937 engine(20260101u);
    auto uniform = [&engine](double low, double high) {
        return low + (high - low) * (static_cast<double>(engine()) / 4294967296.0);
    };
    constexpr std::uint32_t k2000 = 946684800u;
    std::vector<Place> places;
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t day = engine() % (40u * 365u);
        places.push_back({os::DateTime::fromUnixTime(k2000 + day * 86400u),
                          static_cast<float>(uniform(-60, 60)), static_cast<float>(uniform(-180, 180))});
    }
    expectAgreement(places, 2.0);
}

TEST(SunEphemJudge, EightyDegreesNorthHasNoEventInLateJuneOrLateDecember) {
    ASSERT_TRUE(os::testing::programInstalled(kPython));
    const std::vector<Place> places = {
        {os::DateTime::fromFields(2026, 6, 25, 12, 0, 0, 0, true), 80.0f, 15.0f},
        {os::DateTime::fromFields(2026, 12, 25, 12, 0, 0, 0, true), 80.0f, 15.0f},
    };
    const std::vector<Judgement> answers = askEphem(places);
    ASSERT_EQ(answers.size(), places.size());
    const char* expected[] = {"always", "never"};
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(answers[i].rise, expected[i]);
        EXPECT_EQ(answers[i].set, expected[i]);
        EXPECT_EQ(sunEventUtcHours(places[i].date, places[i].longitude, places[i].latitude, true),
                  kNoSunEvent);
        EXPECT_EQ(sunEventUtcHours(places[i].date, places[i].longitude, places[i].latitude, false),
                  kNoSunEvent);
    }
}

}  // namespace
}  // namespace screens
