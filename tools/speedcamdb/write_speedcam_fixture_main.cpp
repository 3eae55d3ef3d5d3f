// write_speedcam_fixture DIR
//
// Writes DIR/every_field.ysc and DIR/every_field.ind: a database and a file
// index that use every field the writer can write (a second part, coverage
// areas with holes, both positions, lone link ids, packed and unpacked type
// codes, a negative heading, per-vehicle limits, scopes with and without an
// end, full and partial periods), for speedcam_judge.py to decode with
// protoc's classes field by field.  The values are the judge's.
//
// Exit codes: 0 written, 1 not written, 2 bad arguments.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/speedcamdb/SpeedcamWriter.h"

namespace {

namespace db = warnings::speedcamdb;

std::vector<db::Camera> cameras() {
    db::Camera zone;
    zone.position = {db::MapPoint{-1000, 2000}, {{7, 15}, {8, std::nullopt}}};
    zone.end = db::Position{db::MapPoint{-900, 2100}, {{9, 40}}};
    db::Controller average;
    average.heading = -45;
    average.directions = 2;
    average.types = {0x102, 0x101};
    average.packedTypes = true;
    average.speedLimit = 60;
    average.vehicleLimits = {{6, 40}, {9, std::nullopt}};
    average.scope = {{7, 15, std::nullopt}, {9, std::nullopt, 40}, {std::nullopt, 3, 4}};
    average.period = db::Period{db::TimeOfDay{22, 0}, db::TimeOfDay{6, 30}, 0x41};
    db::Controller light;
    light.heading = 359;
    light.directions = 3;
    light.types = {0x109, 0x999};
    light.period = db::Period{db::TimeOfDay{std::nullopt, 5}, std::nullopt, std::nullopt};
    zone.controllers = {average, light};

    db::Camera bare;
    bare.position.point = db::MapPoint{2147483647, -2147483647 - 1};
    bare.controllers.push_back(db::Controller{});
    return {zone, bare};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_speedcam_fixture DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        db::DatabaseHeader header;
        header.created = 1700000000;
        header.areas.push_back(
            db::Area{{db::Ring{{0, 0}, {0, 10}, {10, 10}}, db::Ring{}}, {db::Ring{{1, 1}, {1, 2}, {2, 2}}}});
        header.areas.push_back(db::Area{{}, {db::Ring{{5, 5}}}});
        header.secondPart = {0xDE, 0xAD, 0xBE, 0xEF};
        db::writeFile(dir + "/every_field.ysc", db::writeDatabase(cameras(), header));

        db::IndexedFile first;
        first.path = "eu/de/every_field.ysc";
        first.created = 1700000001;
        first.bounds = db::Bounds{{-5, -6}, {7, 8}};
        first.areas = header.areas;
        first.mapCode = "DE";
        first.mapNumber1 = 3;
        first.mapNumber2 = 4000000000u;
        db::IndexedFile second;
        second.path = "b.ysc";
        second.created = 2;
        db::writeFile(dir + "/every_field.ind", db::writeFileIndex(4294967295u, {first, second}));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_speedcam_fixture: %s\n", e.what());
        return 1;
    }
}
