// An atlas of the address search's own making: countries down to streets as
// map objects with their names loaded, and on the streets buildings,
// numbered houses and crossings, answered the way the screens ask the map
// (name searches within a parent with the characters that may follow,
// street items, serialised handles).  It counts what it was asked, so that a
// test can tell a repeated search from a new one.  And a presenter that
// keeps what the screen showed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/threads/EventDispatcher.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/search/AddressSearchDlg.h"

namespace screens::testing {

inline constexpr std::uint16_t kGerman = 1031;
inline constexpr std::uint16_t kEnglish = 1033;

class FakeAddressAtlas final : public AddressQueries {
public:
    struct Item {
        map::ObjectInfo info;
        std::uint32_t mapNumber = 1;
        std::uint32_t objectIndex = 0;
        std::int32_t kind = 0;
        std::uint16_t typeCode = 0;
        os::Point position;
    };

    FakeAddressAtlas();
    ~FakeAddressAtlas() override;

    // A level object under parent (null: a country) with a German name and,
    // when given, an English one.
    map::MapObject& add(std::uint8_t kind, map::MapObject* parent, const std::u16string& german,
                        const std::u16string& english = u"", os::Point position = {0, 0},
                        os::Rect bounds = {0, 0, 0, 0});
    void setFormat(map::MapObject& country, std::uint32_t format) { formats_[&country] = format; }
    // A building with a name of its own (objectIndex not 0).
    Item& addBuilding(map::MapObject& street, const std::u16string& name, os::Point at,
                      const std::u16string& address = u"");
    // A house that stands only as its number: index and kind 0, type 10240.
    Item& addNumberedHouse(map::MapObject& street, std::uint32_t number, os::Point at);
    Item& addCrossing(map::MapObject& street, const std::u16string& name, os::Point at);
    // The street's handle is this long when serialised (0: the short form).
    void setHandleLength(map::MapObject& object, std::size_t length) { handleLengths_[&object] = length; }

    // --- AddressQueries ---
    bool hasAddressSearch() override { return addressSearch; }
    std::unique_ptr<NameResultCursor> nameSearch(const os::SearchPattern& pattern, ui::CharIndex& next,
                                                 map::MapObject* parent, std::int32_t kind) override;
    std::unique_ptr<map::FoundObjectIterator> findAddressItems(map::MapObject& street,
                                                               const os::SearchPattern& pattern,
                                                               ui::CharIndex& next,
                                                               std::int32_t kind) override;
    bool hasAddressData(map::MapObject& object, std::int32_t kind) override;
    std::uint32_t addressFormat(map::MapObject& country) override;
    os::String descriptionText(map::MapObject& object, std::uint16_t language,
                               std::uint8_t detailKind) override;
    std::vector<std::uint8_t> serialize(map::MapObject& object, std::int32_t mode) override;
    map::MapObject* restore(const std::uint8_t* bytes, std::size_t length, map::MapObject* parent) override;
    std::int32_t scaleLevelShowing(const os::Rect& bounds) override;
    std::int32_t maxScaleLevel() override { return kMaxScaleLevel; }
    std::int32_t scaleLevelOf(std::int32_t scaleValue) override { return scaleValue; }
    os::EventDispatcher* mapEvents() override { return &events_; }

    // Tells the screens that the map closes.
    void closeMap();

    static constexpr std::int32_t kMaxScaleLevel = 20;

    bool addressSearch = true;
    std::uint32_t nameSearches = 0;
    std::uint32_t itemSearches = 0;
    std::uint32_t restores = 0;
    // Objects whose handle does not read back.
    std::vector<map::MapObject*> unrestorable;

private:
    std::vector<std::unique_ptr<map::MapObject>> objects_;
    std::map<map::MapObject*, std::uint32_t> formats_;
    std::map<map::MapObject*, std::vector<Item>> buildings_;
    std::map<map::MapObject*, std::vector<Item>> crossings_;
    std::map<map::MapObject*, std::size_t> handleLengths_;
    os::EventDispatcher events_;
};

class RecordingPresenter final : public AddressResultPresenter {
public:
    struct Shown {
        os::String name;
        os::Point point;
        std::int32_t scaleLevel = -1;
        map::MapObject* object = nullptr;
        map::ObjectInfo info;
    };
    void showMapObject(map::MapObject& object, const os::String& name, const os::Point& point,
                       std::int32_t scaleLevel) override;
    void showStreetItem(const map::ObjectInfo& info, std::int32_t scaleLevel) override;

    std::vector<Shown> shown;
};

}  // namespace screens::testing
