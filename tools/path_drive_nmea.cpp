// path_drive_nmea --path FILE --out FILE [--speed KMH] [--before S] [--after S]
//
// Writes the NMEA log of a drive along a path, as the GPS tests' trajectory
// simulator makes it (gps/testing/TrajectorySimulator.h): FILE holds one
// position a line, "latitude longitude" in degrees; the drive goes along
// them at KMH (50 unless given), a fix a second, standing S seconds at the
// first position before and at the last after.  The end-to-end drives
// replay such logs to the program through gpsd.
//
// Exit codes: 0 written, 1 the log could not be written, 2 bad arguments or
// an unreadable path.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gps/testing/TrajectorySimulator.h"

namespace {

constexpr const char* kUsage =
    "usage: path_drive_nmea --path FILE --out FILE [--speed KMH] [--before S] [--after S]\n";

bool number(const char* text, double& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0';
}

bool seconds(const char* text, std::uint32_t& value) {
    double v = 0;
    if (!number(text, v) || v < 0 || v > 86400 || v != static_cast<double>(static_cast<std::uint32_t>(v)))
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "path_drive_nmea: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pathFile;
    std::string out;
    gps::testing::PathDriveOptions way;
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return refuse(flag + " needs a value");
        if (flag == "--path") {
            pathFile = value;
        } else if (flag == "--out") {
            out = value;
        } else if (flag == "--speed") {
            if (!number(value, way.speed) || !(way.speed > 0) || way.speed > 1000)
                return refuse("the speed is not a number of km/h above 0: " + std::string(value));
        } else if (flag == "--before") {
            if (!seconds(value, way.secondsBefore)) return refuse("--before is not a number of seconds");
        } else if (flag == "--after") {
            if (!seconds(value, way.secondsAfter)) return refuse("--after is not a number of seconds");
        } else {
            return refuse("unknown argument " + flag);
        }
    }
    if (pathFile.empty() || out.empty()) return refuse("--path and --out are needed");

    std::ifstream source(pathFile);
    if (!source) return refuse("cannot read " + pathFile);
    std::vector<gps::testing::PathPoint> path;
    std::string line;
    for (int lineNumber = 1; std::getline(source, line); ++lineNumber) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        gps::testing::PathPoint point;
        std::string rest;
        if (!(fields >> point.latitude >> point.longitude) || (fields >> rest) || point.latitude < -90 ||
            point.latitude > 90 || point.longitude < -180 || point.longitude > 180)
            return refuse(pathFile + ":" + std::to_string(lineNumber) + " is not \"latitude longitude\"");
        path.push_back(point);
    }
    if (path.empty()) return refuse(pathFile + " holds no position");

    const std::vector<gps::testing::DriveSample> drive = gps::testing::simulatePathDrive(path, way);
    if (!gps::testing::writeNmeaLog(out, drive)) {
        std::fprintf(stderr, "path_drive_nmea: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("path_drive_nmea: %zu fixes along %zu positions in %s\n", drive.size(), path.size(),
                out.c_str());
    return 0;
}
