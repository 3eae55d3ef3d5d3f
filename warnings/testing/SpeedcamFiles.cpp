/*
 * Builds camera descriptions and file-index entries in memory and passes them to the writer in db,
 * which produces the bytes. The database and the index each come in two forms, a byte vector and a
 * host file, and both forms make the same writer call before the result is returned or stored.
 * Nothing is kept between calls.
 */
#include "warnings/testing/SpeedcamFiles.h"

namespace warnings::testing {

db::Camera speedcamAt(std::int32_t x, std::int32_t y, std::uint32_t typeCode,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& links,
                      std::optional<std::uint32_t> speedLimit) {
    db::Camera camera;
    camera.position.point = db::MapPoint{x, y};
    // Links keep the order given and repeats stay in; an empty list gives a camera without links.
    for (const auto& [link, metres] : links) camera.position.links.push_back({link, metres});
    db::Controller controller;
    controller.types = {typeCode};
    // An absent limit is handed on as absent, so it stays distinct from a limit of 0.
    controller.speedLimit = speedLimit;
    camera.controllers.push_back(controller);
    return camera;
}

std::vector<std::uint8_t> speedcamDatabaseBytes(const std::vector<db::Camera>& cameras,
                                                const db::DatabaseHeader& header, db::DatabaseLayout* layout,
                                                std::size_t leafIds) {
    return db::writeDatabase(cameras, header, layout, leafIds);
}

void writeSpeedcamDatabase(const std::string& hostPath, const std::vector<db::Camera>& cameras,
                           const db::DatabaseHeader& header, db::DatabaseLayout* layout,
                           std::size_t leafIds) {
    db::writeFile(hostPath, db::writeDatabase(cameras, header, layout, leafIds));
}

std::vector<std::uint8_t> speedcamIndexBytes(std::uint32_t version,
                                             const std::vector<db::IndexedFile>& files) {
    return db::writeFileIndex(version, files);
}

void writeSpeedcamIndex(const std::string& hostPath, std::uint32_t version,
                        const std::vector<db::IndexedFile>& files) {
    db::writeFile(hostPath, db::writeFileIndex(version, files));
}

db::IndexedFile indexedSpeedcamFile(const std::string& name, std::uint32_t created,
                                    const std::string& mapCode, std::uint32_t mapNumber1,
                                    std::uint32_t mapNumber2) {
    db::IndexedFile file;
    // The slash is added here, so names come without one: "a.bin" is listed as "/a.bin".
    file.path = "/" + name;
    file.created = created;
    file.mapCode = mapCode;
    file.mapNumber1 = mapNumber1;
    file.mapNumber2 = mapNumber2;
    return file;
}

}  // namespace warnings::testing
