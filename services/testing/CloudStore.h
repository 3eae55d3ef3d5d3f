// The cloud account as the transport peer keeps it: per data kind the
// server's data (the serialised embedded message of the kind) and its
// commit number.  A client's PostClientState is stored for a kind when the
// commit number it rests on is the server's and the data differs from what
// is stored (then the commit number goes up); otherwise the client is
// behind or has nothing new.  The answer, a PushSyncState, carries the
// server's data and commit number of every kind the client sent, so that a
// client that was behind takes the server's data and one that was not sees
// its own come back with the new number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace services::testing {

enum class CloudKind { kWaypoints, kSettings, kFindHistory };
inline constexpr std::array<CloudKind, 3> kCloudKinds = {CloudKind::kWaypoints, CloudKind::kSettings,
                                                         CloudKind::kFindHistory};

// The field of the kind in SyncData and in CommitId (the two numberings
// differ).
int syncDataField(CloudKind kind);
int commitIdField(CloudKind kind);
const char* cloudKindName(CloudKind kind);

class CloudStore {
public:
    struct Outcome {
        // The PushSyncState body.
        std::string reply;
        // True when any kind took the client's data.
        bool stored = false;
        // What the client did wrong, one text each (the reply is still made).
        std::vector<std::string> problems;
    };

    // False when the body is not a PostClientState at all.
    bool post(std::string_view body, Outcome& outcome);
    // A PostSyncSucceeded: problems for commit numbers the server never gave.
    bool acknowledge(std::string_view body, std::vector<std::string>& problems) const;

    std::uint32_t commit(CloudKind kind) const { return kinds_[index(kind)].commit; }
    // The kind's embedded message, serialised; empty before any was stored.
    const std::string& data(CloudKind kind) const { return kinds_[index(kind)].data; }
    // Server data made elsewhere (a test's, or another device's).
    void put(CloudKind kind, std::string data, std::uint32_t commit);

    // The stored settings, decoded: one entry per proto.cloud.Setting.
    struct Setting {
        std::string key;
        std::string value;
        std::string profile;
        bool hasProfile = false;
    };
    std::vector<Setting> settings() const;

    // A text of the store for people and end-to-end checks: the commit
    // numbers, the data sizes and every setting, one a line (backslash,
    // tab, CR and LF in the texts written as \\, \t, \r and \n).
    std::string dump() const;

private:
    struct Kind {
        std::uint32_t commit = 0;
        std::string data;
    };
    static std::size_t index(CloudKind kind) { return static_cast<std::size_t>(kind); }

    std::array<Kind, 3> kinds_;
};

}  // namespace services::testing
