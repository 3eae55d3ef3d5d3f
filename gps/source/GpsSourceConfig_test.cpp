/*
 * Checks the reading and joining of stored source lists and the copying of a configuration into
 * the serial search settings. A small test source stands behind two registered names, writes and
 * reads only a port, and records each text it is given. The fixture puts these sources into a real
 * hub, so lookups by name run as in the program. The settings are one shared instance, which is
 * why they are reset around each test and again before each case that changes them.
 */
#include "gps/source/GpsSourceConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "gps/source/GpsSourceHub.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using os::testing::toUtf8;

// A source that writes "<name>: port <n>" and reads the port back; an entry
// saying "unreadable" is one it cannot read.
class ConfigTestSource final : public FixSource {
public:
    explicit ConfigTestSource(const char16_t* name) : name_(name) {}
    os::String name() const override { return name_; }
    os::String describe(const GpsSourceConfig& config, bool displayForm) override {
        return os::String::format(displayForm ? u"%ls:\nport %d" : u"%ls: port %d", name_, config.port);
    }
    bool parseDetected(const os::String& text, GpsSourceConfig& config) override {
        // Recorded before the checks below, so refused entries are listed as well.
        entries.push_back(toUtf8(text));
        if (text.findString(os::String(u"unreadable")) >= 0) return false;
        // The space matters: in "COM ports: port 3" the "port" of "ports" is passed over, the
        // match is at 11, and the number starts at 11 + 5 = 16. An entry without it keeps the port
        // it came with.
        const int at = text.findString(os::String(u"port "));
        if (at >= 0) config.port = text.substr(static_cast<std::uint32_t>(at) + 5).toInt();
        return true;
    }

    std::vector<std::string> entries;

private:
    os::String name_;
};

// The hub takes only one provider of each class. The slot number has no other use than to make two
// classes out of one template, so that both names can be registered.
template <int Slot>
class ConfigTestProvider final : public GpsSourceProvider {
public:
    explicit ConfigTestProvider(const char16_t* name) : name_(name) {}
    // The provider's base class keeps the source and deletes it.
    FixSource* createSource() override { return new ConfigTestSource(name_); }

private:
    const char16_t* name_;
};

// "COM ports" and "Demo track" are registered; "Remote API" is a known kind
// whose source is not.
class GpsSourceConfigTest : public ::testing::Test {
protected:
    GpsSourceConfigTest() {
        app::testing::freshSettings();
        hub_.addProvider(new ConfigTestProvider<0>(u"COM ports"));
        hub_.addProvider(new ConfigTestProvider<1>(u"Demo track"));
    }
    // The settings outlive the fixture, so changes made by a test must not reach the next one.
    ~GpsSourceConfigTest() override { app::testing::freshSettings(); }

    // The name must be a registered one, as a null result would be dereferenced. The cast holds
    // because both providers create this class.
    ConfigTestSource& source(const char16_t* name) {
        return *static_cast<ConfigTestSource*>(hub_.findSource(os::String(name)));
    }

    // Each entry as "<source name>/<kind>/<port>".
    static std::vector<std::string> summary(const GpsSourceConfigList& list) {
        std::vector<std::string> out;
        for (const GpsSourceConfig& config : list)
            out.push_back(toUtf8(config.sourceName) + "/" + std::to_string(config.kind) + "/" +
                          std::to_string(config.port));
        return out;
    }

    os::testing::FakeApplication application_;
    GpsSourceHub hub_{application_};
};

TEST_F(GpsSourceConfigTest, StoredTextGivesTheEntriesOfRegisteredSourcesInOrder) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> expected;
    };
    // A port of -1 is the default left in place: the entry held no "port " for the source to read.
    // The number in the middle is the kind that the constructor derives from the name.
    const Case cases[] = {
        {u"", {}},
        {u"COM ports: port 3;Demo track: port 9", {"COM ports/1/3", "Demo track/3/9"}},
        {u"Demo track: port 9;COM ports: port 3;", {"Demo track/3/9", "COM ports/1/3"}},
        // An empty entry ends the list, even with entries behind it.
        {u"COM ports: port 3;;Demo track: port 9", {"COM ports/1/3"}},
        {u";COM ports: port 3", {}},
        // Without ":" the whole entry is the source's name.
        {u"Demo track", {"Demo track/3/-1"}},
        // Unknown sources and unreadable entries are dropped; the rest is read.
        {u"Remote API: port 1;Nobody: port 2;COM ports: port 4", {"COM ports/1/4"}},
        {u"COM ports: unreadable;Demo track: port 5", {"Demo track/3/5"}},
        // The name is matched exactly.
        {u"com ports: port 3", {}},
    };
    for (const Case& c : cases) {
        GpsSourceConfigList list;
        list.resize(2);  // replaced, not appended to
        parseDetectedSources(hub_, os::String(c.text), list);
        EXPECT_EQ(summary(list), c.expected) << toUtf8(c.text);
        // The test source sets only the port, so the other fields must still have the defaults of
        // a new configuration, not values left from the two old elements.
        for (const GpsSourceConfig& config : list) {
            EXPECT_EQ(config.aggressive, 1);
            EXPECT_EQ(config.protocolKey[0], u'\0');
        }
    }
}

TEST_F(GpsSourceConfigTest, EachSourceReadsItsWholeEntry) {
    GpsSourceConfigList list;
    // The comma and the quotes belong to the first entry; only ";" separates. The source gets its
    // own name along with the rest of the text.
    parseDetectedSources(hub_, os::String(u"COM ports: port 3, method 'Passive';Demo track"), list);
    EXPECT_EQ(source(u"COM ports").entries, std::vector<std::string>{"COM ports: port 3, method 'Passive'"});
    EXPECT_EQ(source(u"Demo track").entries, std::vector<std::string>{"Demo track"});
}

TEST_F(GpsSourceConfigTest, JoinedOneLineDescriptionsReadBackAsTheSameList) {
    GpsSourceConfigList list;
    for (const char16_t* name : {u"COM ports", u"Demo track", u"COM ports"}) {
        GpsSourceConfig config{os::String(name)};
        // The size is read before the entry is added, so the ports are 2, 3 and 4 and a changed
        // order would show.
        config.port = static_cast<std::int32_t>(list.size()) + 2;
        list.pushBack(config);
    }
    const os::String stored = joinDescriptions(hub_, list, os::String(u";"), false);
    EXPECT_EQ(toUtf8(stored), "COM ports: port 2;Demo track: port 3;COM ports: port 4");
    GpsSourceConfigList back;
    parseDetectedSources(hub_, stored, back);
    EXPECT_EQ(summary(back), summary(list));

    // The separator is free in this form, since the text is only shown and not read back.
    EXPECT_EQ(toUtf8(joinDescriptions(hub_, list, os::String(u" | "), true)),
              "COM ports:\nport 2 | Demo track:\nport 3 | COM ports:\nport 4");
}

TEST_F(GpsSourceConfigTest, EntriesOfUnknownSourcesAddNoDescriptionAndNoSeparator) {
    // A separator before the first description would be an empty entry,
    // which ends the stored list at once.
    GpsSourceConfigList list;
    // One unknown name comes first and one stands in the middle, so both a leading and a doubled
    // separator would be noticed.
    for (const char16_t* name : {u"Remote API", u"Demo track", u"Nobody", u"COM ports"})
        list.pushBack(GpsSourceConfig{os::String(name)});
    const os::String stored = joinDescriptions(hub_, list, os::String(u";"), false);
    EXPECT_EQ(toUtf8(stored), "Demo track: port -1;COM ports: port -1");
    EXPECT_TRUE(joinDescriptions(hub_, GpsSourceConfigList(), os::String(u";"), false).isEmpty());
}

// The size is the length of the array in characters, not in bytes.
void setText(char16_t* field, std::uint32_t size, const char16_t* text) {
    os::String(text).copyTo(field, size);
}

// The serial search settings as one line: enabled ports, protocol enables
// (nmea sirf100 garmin), bit rate and method.
std::string searchSettings() {
    // Each port brings its own leading space, so ports 1 and 5 give "ports 1 5" and no port at all
    // gives just "ports". The three protocol digits follow each other without a gap: "101" means
    // nmea on, sirf100 off, garmin on.
    settings::Settings& s = settings::Settings::instance();
    std::string ports;
    for (std::uint32_t port = 0; port < 20; ++port)
        if (s.Enable_COM.getAt(port, false)) ports += " " + std::to_string(port);
    return "ports" + ports + "; protocols " + std::to_string(s.Enable_Protocol_nmea.get()) +
           std::to_string(s.Enable_Protocol_sirf100.get()) + std::to_string(s.Enable_Protocol_garmin.get()) +
           "; rate " + std::to_string(s.COMPortsBitRate.get()) + "; method " +
           std::to_string(s.COMPortsMethod.get());
}

TEST_F(GpsSourceConfigTest, AppliedConfigurationLeavesOnlyItsPortAndProtocolEnabled) {
    struct Case {
        const char* label;
        const char16_t* source;
        std::int32_t port;
        const char16_t* key;
        const char16_t* protocolName;
        ProtocolMatch match;
        std::string expected;
    };
    // The garmin digit stays 1 in each row, so applying a configuration does not touch that
    // enable. The first row carries a key and a name that disagree, which shows that only the key
    // counts there; the fourth does the same for the name. "NMEA" finds nothing because the whole
    // display name has to match. The last two rows are of other kinds and must leave the values
    // set in the loop.
    const Case cases[] = {
        {"by key", u"COM ports", 3, u"sirf100", u"NMEA-0183", ProtocolMatch::ByKey,
         "ports 3; protocols 011; rate 4800; method 0"},
        {"by key, garmin kept", u"COM ports", 0, u"nmea", u"", ProtocolMatch::ByKey,
         "ports 0; protocols 101; rate 4800; method 0"},
        {"by key, unknown key", u"COM ports", 19, u"other", u"", ProtocolMatch::ByKey,
         "ports 19; protocols 001; rate 4800; method 0"},
        {"by name, any case", u"COM ports", 7, u"sirf100", u"nmea-0183", ProtocolMatch::ByName,
         "ports 7; protocols 101; rate 4800; method 0"},
        {"by name, no such protocol", u"COM ports", 7, u"", u"NMEA", ProtocolMatch::ByName,
         "ports 7; protocols 001; rate 4800; method 0"},
        {"port outside the search", u"COM ports", 25, u"nmea", u"", ProtocolMatch::ByKey,
         "ports; protocols 101; rate 4800; method 0"},
        {"negative port", u"COM ports", -1, u"nmea", u"", ProtocolMatch::ByName,
         "ports; protocols 001; rate 4800; method 0"},
        {"demo track", u"Demo track", 3, u"sirf100", u"SiRF binary", ProtocolMatch::ByKey,
         "ports 1 5; protocols 111; rate 9600; method 1"},
        {"OS GPS API", u"Operating system (GPS API)", 3, u"sirf100", u"SiRF binary", ProtocolMatch::ByName,
         "ports 1 5; protocols 111; rate 9600; method 1"},
    };
    for (const Case& c : cases) {
        // The values set here all differ from those in the configuration (9600 against 4800,
        // method 1 against 0), so an untouched setting can be told from an applied one.
        app::testing::freshSettings();
        settings::Settings& s = settings::Settings::instance();
        for (std::uint32_t port : {1u, 5u}) s.Enable_COM.setAt(port, true);
        s.Enable_Protocol_nmea.set(true);
        s.Enable_Protocol_sirf100.set(true);
        s.Enable_Protocol_garmin.set(true);
        s.COMPortsBitRate.set(9600);
        s.COMPortsMethod.set(1);

        GpsSourceConfig config{os::String(c.source)};
        config.port = c.port;
        config.bitRate = 4800;
        config.aggressive = 0;
        setText(config.protocolKey, GpsSourceConfig::kProtocolKeySize, c.key);
        setText(config.protocolName, GpsSourceConfig::kProtocolNameSize, c.protocolName);
        applyConfigToSettings(config, c.match);
        EXPECT_EQ(searchSettings(), c.expected) << c.label;
    }
}

// The method is not set here, so the default of a new configuration, aggressive, is what gets
// stored. The empty protocol name matches no protocol, and the settings are fresh, which gives
// "000".
TEST_F(GpsSourceConfigTest, AggressiveMethodIsStoredAsOne) {
    GpsSourceConfig config{os::String(u"COM ports")};
    config.port = 2;
    config.bitRate = 57600;
    applyConfigToSettings(config, ProtocolMatch::ByName);
    EXPECT_EQ(searchSettings(), "ports 2; protocols 000; rate 57600; method 1");
}

}  // namespace
}  // namespace gps
