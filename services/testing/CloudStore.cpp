/*
 * Plays the server of the cloud synchronisation from memory, with a commit number and a serialised
 * message for each kind of data. post and acknowledge parse a client's body and go through the
 * kinds, finding each one by its field number; put replaces a kind directly, and settings and dump
 * read what is stored. A client's mistakes are gathered as texts, while a false result means that
 * a body could not be parsed.
 */
#include "services/testing/CloudStore.h"

#include "services/testing/PeerWire.h"

namespace services::testing {

int syncDataField(CloudKind kind) {
    switch (kind) {
    case CloudKind::kWaypoints:
        return 1;
    case CloudKind::kSettings:
        return 2;
    case CloudKind::kFindHistory:
        return 3;
    }
    // Reached by a value outside the enumeration. Having no default in the switch lets a compiler
    // warn when a new kind is left out.
    return 0;
}

// Waypoints and settings change places against SyncData: waypoints are field 1 there and 2 here.
// Mixing up the two functions would pair one kind's data with the other's commit number.
int commitIdField(CloudKind kind) {
    switch (kind) {
    case CloudKind::kWaypoints:
        return 2;
    case CloudKind::kSettings:
        return 1;
    case CloudKind::kFindHistory:
        return 3;
    }
    return 0;
}

const char* cloudKindName(CloudKind kind) {
    switch (kind) {
    case CloudKind::kWaypoints:
        return "waypoints";
    case CloudKind::kSettings:
        return "settings";
    case CloudKind::kFindHistory:
        return "find_history";
    }
    return "";
}

bool CloudStore::post(std::string_view body, Outcome& outcome) {
    // Cleared first, so an outcome used again keeps nothing from an earlier post, even when this
    // one fails to parse.
    outcome = Outcome{};
    WireFields message;
    WireFields syncData;
    WireFields commits;
    if (!message.parse(body) || !syncData.parse(message.bytes(1)) || !commits.parse(message.bytes(3))) {
        return false;
    }
    if (!message.has(1)) outcome.problems.push_back("PostClientState without sync_data");
    WireWriter replyData;
    WireWriter replyCommits;
    for (CloudKind kind : kCloudKinds) {
        // The data decides whether a kind takes part; a commit id sent without data is passed
        // over.
        if (!syncData.has(syncDataField(kind))) continue;
        const std::string name = cloudKindName(kind);
        if (!commits.has(commitIdField(kind)))
            outcome.problems.push_back(name + " sent without its commit id");
        Kind& stored = kinds_[index(kind)];
        const std::uint32_t base = commits.uint32(commitIdField(kind));
        const std::string sent = syncData.bytes(syncDataField(kind));
        // With stored commit 4, a base of 5 is reported and stores nothing, a base of 4 with
        // different data stores it as commit 5, and a base of 4 with the same data or a base of 3
        // changes nothing.
        if (base > stored.commit) {
            outcome.problems.push_back(name + " rests on commit " + std::to_string(base) +
                                       " that the server never gave");
        } else if (base == stored.commit && sent != stored.data) {
            stored.data = sent;
            ++stored.commit;
            outcome.stored = true;
        }
        // Written after the update, so the client gets the new number; a kind with a reported
        // problem is answered too.
        replyData.bytes(syncDataField(kind), stored.data);
        replyCommits.varint(commitIdField(kind), stored.commit);
    }
    WireWriter reply;
    reply.message(1, replyData).message(3, replyCommits);
    outcome.reply = reply.data();
    return true;
}

bool CloudStore::acknowledge(std::string_view body, std::vector<std::string>& problems) const {
    WireFields message;
    WireFields commits;
    if (!message.parse(body) || !commits.parse(message.bytes(2))) return false;
    for (CloudKind kind : kCloudKinds) {
        if (!commits.has(commitIdField(kind))) continue;
        const std::uint32_t acknowledged = commits.uint32(commitIdField(kind));
        // Older numbers pass: at commit 4, acknowledging 3 or 4 is fine and 5 is reported.
        if (acknowledged > commit(kind)) {
            problems.push_back(std::string(cloudKindName(kind)) + " acknowledged at commit " +
                               std::to_string(acknowledged) + " that the server never gave");
        }
    }
    return true;
}

// Nothing is compared here, so the commit number may also go down.
void CloudStore::put(CloudKind kind, std::string data, std::uint32_t commit) {
    kinds_[index(kind)] = Kind{commit, std::move(data)};
}

std::vector<CloudStore::Setting> CloudStore::settings() const {
    std::vector<Setting> out;
    WireFields list;
    if (!list.parse(data(CloudKind::kSettings))) return out;
    for (const std::string& item : list.all(1)) {
        WireFields fields;
        // One unreadable entry is left out and the others are kept, whereas an unreadable list
        // gives no settings at all.
        if (!fields.parse(item)) continue;
        out.push_back(Setting{fields.bytes(1), fields.bytes(2), fields.bytes(3), fields.has(3)});
    }
    return out;
}

namespace {

// One dump line per setting whatever its text holds.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The backslash is doubled so that a backslash followed by the letter n stays distinct
        // from an escaped line feed.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string CloudStore::dump() const {
    std::string out;
    for (CloudKind kind : kCloudKinds) {
        out += std::string("commit ") + cloudKindName(kind) + " " + std::to_string(commit(kind)) + "\n";
        out += std::string("bytes ") + cloudKindName(kind) + " " + std::to_string(data(kind).size()) + "\n";
    }
    for (const Setting& s : settings()) {
        // Goes by the field's presence: a profile that was sent empty still gives a setting line
        // with an empty first column.
        if (s.hasProfile) {
            out += "setting " + escaped(s.profile) + "\t" + escaped(s.key) + "\t" + escaped(s.value) + "\n";
        } else {
            out += "entry " + escaped(s.key) + "\t" + escaped(s.value) + "\n";
        }
    }
    return out;
}

}  // namespace services::testing
