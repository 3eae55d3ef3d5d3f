// orvalis_services_peer: the local services host.  It serves the test
// peers on 127.0.0.1 over TLS with a CA made at start, and writes into the
// folder named on its command line the files a program needs to use it:
// "endpoints.txt" (for ORVALIS_ENDPOINTS) and "ca.pem" (for the setting
// TrustedCAFile).  It prints "ready" once it listens and ends cleanly on
// SIGTERM or SIGINT, or when its standard input (a pipe or a terminal)
// closes.
//
//   orvalis_services_peer --folder DIR --account LOGIN:PASSWORD [--account ...]
//                         [--registered-only] [--dump FILE] [--jams FILE]
//                         [--event X,Y,TYPE[,TEXT] ...]
//
// There is no built-in account: logins succeed only for the accounts given.
// --registered-only makes them accept only devices registered in them.
// --dump keeps FILE holding the cloud store's text (CloudStore::dump),
// rewritten whole under a temporary name after every stored change and at
// the end.  --jams FILE gives the traffic jams that every jams request is
// answered with: one "layer element level" line per routing element (the
// layer is the map's place in the client's list of maps; level 0 closes the
// road, 255 takes the level away), "#" starts a comment.
// The road events of talk service 4 answer every update request with the
// --event list (positions in map units, types 1 to 25), and each action a
// client sends is printed as "road event action A at X,Y".
//
// Lines on its standard input change the next jams answer (after the entry
// list a new connection is asked for), each printing a line once given:
//   jams break   the levels say more follows, and nothing does:
//                "jams answer broken off for request N"
//   jams bad     a packet of a type no client knows follows the result:
//                "jams answer bad for request N"
//   jams close   the peer drops the connection after the levels:
//                "jams connection closed in request N"
// and these the friends server's:
//   friends silent   it answers nothing from now on and closes the client's
//                    friends session, so that the client's new login
//                    waits: "friends silent"
//   friends answer   it answers again, first what it held back while
//                    silent, as a slow server would: "friends answering"
//   friends account LOGIN:PASSWORD
//                    the friends account from now on, its world kept:
//                    "friends account LOGIN"
// and these the friends server's world, each sent to the client at once
// (a logged-in client takes it; one not logged in drops it) and, all but
// the messages, again after every later login (the messages join the
// history that the client's history pages are served from):
//   friends friend ID NICKNAME DEVICE X Y
//                    a friend with one listed, online device (a number) at
//                    the map point X,Y, its avatar (profile field 3) on the
//                    avatar server: "friends friend ID"
//   friends around DEVICE X Y OWNER NICKNAME
//                    a device around at X,Y, and OWNER with NICKNAME as its
//                    owner when the client asks: "friends around DEVICE"
//   friends group ID NAME...
//                    an open group the user is a member of, its name the
//                    rest of the line: "friends group ID"
//   friends message USER TEXT...
//                    an unread message from USER, the text the rest of the
//                    line: "friends message from USER"
//   friends group-message GROUP USER TEXT...
//                    an unread message from USER in the group GROUP, the
//                    text the rest of the line:
//                    "friends group message GROUP from USER"
//   friends refuse TYPE CODE
//                    every request of TYPE answered with result CODE:
//                    "friends refusing TYPE with CODE"; "friends refuse TYPE"
//                    answers it again: "friends answering TYPE"
// A friends line it cannot read prints "unknown command: LINE" on standard
// error, as any other line does.
//
// The avatar server (HTTP on 127.0.0.1, "avatars" in endpoints.txt) serves
// each friend's avatar, a square in a colour of its own, at the size asked
// for: "/avatar?u=ID&size=N&format=png".
//
// The friends server of talk services 2, 3 and 5 knows one account, the
// first --account (or the last "friends account" line); it refuses any
// other login or password with code 23.  Each login it is sent is printed
// as "friends login LOGIN accepted", "friends login LOGIN refused with 23"
// or, while silent, "friends login ignored".  Neither a password nor a
// session key is ever printed.  Each message a client sends is printed once
// answered, as "friends sent to user ID: TEXT" or "friends sent to group
// ID: TEXT".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "net/testing/AvatarHttpServer.h"
#include "net/testing/TestCertificates.h"
#include "services/friends/testing/FriendsPeer.h"
#include "services/testing/JamsPeer.h"
#include "services/testing/RoadEventsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/testing/TransportPeer.h"
#include "services/traffic/roadevents/RoadEventGrid.h"

namespace {

int stopPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

bool writeWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "orvalis_services_peer: %s\n"
                 "usage: orvalis_services_peer --folder DIR --account LOGIN:PASSWORD [--account ...]\n"
                 "                             [--registered-only] [--dump FILE] [--jams FILE]\n"
                 "                             [--event X,Y,TYPE[,TEXT] ...]\n",
                 why);
    return 2;
}

// Standard input counts only when something can close it: a pipe, a
// socket or a terminal (not /dev/null, which reads as closed at once).
bool watchInput() {
    struct stat info {};
    if (::fstat(0, &info) != 0) return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || ::isatty(0);
}

// The levels of a --jams file; false when a line is not three numbers.
bool readJams(const std::string& path, std::vector<services::testing::JamsScenarioLevel>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        unsigned long layer = 0, element = 0, level = 0;
        if (!(fields >> layer)) continue;
        if (!(fields >> element >> level) || level > 255) return false;
        std::string rest;
        if (fields >> rest) return false;
        out.push_back({static_cast<std::uint32_t>(layer), static_cast<std::uint32_t>(element),
                       static_cast<std::uint8_t>(level)});
    }
    return true;
}

// X,Y,TYPE[,TEXT]: a position in map units and a type of 1 to 25; the text
// is the rest, commas and all.
bool parseEvent(const std::string& value, services::testing::RoadEventsPeer::Event& event) {
    long long numbers[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int n = 0; n < 3; ++n) {
        std::size_t end = value.find(',', at);
        if (n < 2 && end == std::string::npos) return false;
        if (end == std::string::npos) end = value.size();
        const std::string field = value.substr(at, end - at);
        char* stop = nullptr;
        errno = 0;
        numbers[n] = std::strtoll(field.c_str(), &stop, 10);
        if (field.empty() || errno != 0 || *stop != '\0') return false;
        at = end + 1;
    }
    if (numbers[0] < INT32_MIN || numbers[0] > INT32_MAX || numbers[1] < INT32_MIN || numbers[1] > INT32_MAX)
        return false;
    if (numbers[2] < 1 || numbers[2] > 25) return false;
    const services::traffic::GridPoint grid = services::traffic::toGrid(
        os::Point{static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1])});
    event.gridX = grid.x;
    event.gridY = grid.y;
    event.type = static_cast<std::uint8_t>(numbers[2]);
    event.text = at < value.size() ? value.substr(at) : std::string();
    return true;
}

// The answer a "jams ..." line asks for, or nothing for an unknown line.
std::optional<services::testing::JamsPeerAnswer> jamsCommand(const std::string& line,
                                                             const services::testing::JamsPeerAnswer& good) {
    services::testing::JamsPeerAnswer answer = good;
    if (line == "jams break") {
        answer.breakOff = true;
    } else if (line == "jams bad") {
        answer.badType = 4;
    } else if (line == "jams close") {
        answer.closeAfterLevels = true;
    } else {
        return std::nullopt;
    }
    return answer;
}

void printAnswered(std::uint32_t requestId, const services::testing::JamsPeerAnswer& answer) {
    const char* said = answer.badType            ? "jams answer bad for request %u\n"
                       : answer.closeAfterLevels ? "jams connection closed in request %u\n"
                       : answer.breakOff         ? "jams answer broken off for request %u\n"
                                                 : nullptr;
    if (said == nullptr) return;
    std::printf(said, static_cast<unsigned>(requestId));
    std::fflush(stdout);
}

// The words of a line: the first count of them, then the rest of the line
// as one (when rest); false when there are fewer.
bool wordsOf(const std::string& line, std::size_t count, bool rest, std::vector<std::string>& words) {
    words.clear();
    std::size_t at = 0;
    for (std::size_t n = 0; n < count; ++n) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) return false;
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (!rest) return line.find_first_not_of(' ', at) == std::string::npos;
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
    words.push_back(line.substr(at));
    return true;
}

// A whole decimal number within low..high.
bool numberOf(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) return false;
    char* stop = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &stop, 10);
    return errno == 0 && *stop == '\0' && value >= low && value <= high;
}

// A device id: a decimal number of 64 bits.
bool deviceOf(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text[0] == '-') return false;
    char* stop = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &stop, 10);
    return errno == 0 && *stop == '\0';
}

os::String textOf(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }

// The friends server's account, its world and what its logins are told.
class FriendsHost {
public:
    FriendsHost(services::testing::TalkPeer& talk, net::testing::AvatarHttpServer& avatars,
                const std::string& login, const std::string& password)
        : avatars_(avatars), peer_(talk, accountOf(login, password)) {
        peer_.setObserver([this](const services::testing::FriendsRequest& request) {
            printLogin(request);
            printSent(request);
        });
    }
    ~FriendsHost() { peer_.setObserver(nullptr); }

    // Whether the line was one of the friends server's.
    bool command(const std::string& line) {
        if (line == "friends silent") {
            // Silent first: the client's next login must find it so.
            peer_.setSilent(true);
            peer_.sendSessionClosed();
            say("friends silent\n");
        } else if (line == "friends answer") {
            peer_.setSilent(false);
            say("friends answering\n");
        } else if (line.rfind("friends account ", 0) == 0) {
            const std::string value = line.substr(std::strlen("friends account "));
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) return false;
            peer_.changeAccount([&](services::testing::FriendsPeerAccount& account) {
                account.login = value.substr(0, colon);
                account.password = value.substr(colon + 1);
                account.nickname = account.login;
            });
            say("friends account " + value.substr(0, colon) + "\n");
        } else if (line.rfind("friends friend ", 0) == 0) {
            return addFriend(line.substr(std::strlen("friends friend ")));
        } else if (line.rfind("friends around ", 0) == 0) {
            return addAround(line.substr(std::strlen("friends around ")));
        } else if (line.rfind("friends group-message ", 0) == 0) {
            return sendGroupMessage(line.substr(std::strlen("friends group-message ")));
        } else if (line.rfind("friends group ", 0) == 0) {
            return addGroup(line.substr(std::strlen("friends group ")));
        } else if (line.rfind("friends message ", 0) == 0) {
            return sendMessage(line.substr(std::strlen("friends message ")));
        } else if (line.rfind("friends refuse ", 0) == 0) {
            return refuse(line.substr(std::strlen("friends refuse ")));
        } else {
            return false;
        }
        return true;
    }

private:
    static services::testing::FriendsPeerAccount accountOf(const std::string& login,
                                                           const std::string& password) {
        services::testing::FriendsPeerAccount account;
        account.login = login;
        account.password = password;
        account.nickname = login;
        // Sent messages are dated as a live server dates them.
        account.messageTime = 0;
        return account;
    }

    static void say(const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }

    // ID NICKNAME DEVICE X Y
    bool addFriend(const std::string& rest) {
        std::vector<std::string> w;
        long long id = 0, x = 0, y = 0;
        std::uint64_t device = 0;
        if (!wordsOf(rest, 5, false, w) || !numberOf(w[0], 1, INT32_MAX, id) || !deviceOf(w[2], device) ||
            !numberOf(w[3], INT32_MIN, INT32_MAX, x) || !numberOf(w[4], INT32_MIN, INT32_MAX, y))
            return false;
        // A colour of its own, opaque, from the id.
        avatars_.addAvatar(w[0], 0xFF000000u | ((static_cast<std::uint32_t>(id) * 2654435761u) & 0xFFFFFFu));
        services::testing::FriendsPeerAccount added;
        services::testing::addFriend(added, static_cast<std::int32_t>(id), w[1], device, w[1] + "'s device",
                                     static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                     static_cast<std::uint32_t>(std::time(nullptr)),
                                     avatars_.avatarUrl(w[0]));
        peer_.changeAccount([&](services::testing::FriendsPeerAccount& account) {
            append(account.friends, added.friends);
            append(account.devicesOnline, added.devicesOnline);
            append(account.usersOnline, added.usersOnline);
            append(account.friendPositions, added.friendPositions);
        });
        peer_.sendPacket(services::testing::friendListPacket(0, added.friends));
        peer_.sendPacket(services::testing::presencePacket(added.devicesOnline, added.usersOnline));
        peer_.sendPacket(services::testing::positionsPacket({}, added.friendPositions, {}));
        say("friends friend " + w[0] + "\n");
        return true;
    }

    // DEVICE X Y OWNER NICKNAME
    bool addAround(const std::string& rest) {
        std::vector<std::string> w;
        long long x = 0, y = 0, owner = 0;
        std::uint64_t device = 0;
        if (!wordsOf(rest, 5, false, w) || !deviceOf(w[0], device) ||
            !numberOf(w[1], INT32_MIN, INT32_MAX, x) || !numberOf(w[2], INT32_MIN, INT32_MAX, y) ||
            !numberOf(w[3], 1, INT32_MAX, owner))
            return false;
        std::vector<services::testing::PositionEntry> positions;
        peer_.changeAccount([&](services::testing::FriendsPeerAccount& account) {
            services::testing::addDeviceAround(account, device, static_cast<std::uint32_t>(x),
                                               static_cast<std::uint32_t>(y),
                                               static_cast<std::uint32_t>(std::time(nullptr)),
                                               static_cast<std::int32_t>(owner), w[4], w[4] + "'s device");
            positions.push_back(account.aroundPositions.back());
        });
        peer_.sendPacket(services::testing::positionsPacket({}, {}, positions));
        say("friends around " + w[0] + "\n");
        return true;
    }

    // ID NAME...
    bool addGroup(const std::string& rest) {
        std::vector<std::string> w;
        long long id = 0;
        if (!wordsOf(rest, 1, true, w) || !numberOf(w[0], 2, INT32_MAX, id)) return false;
        services::testing::GroupEntry group;
        group.record.groupId = static_cast<std::int32_t>(id);
        group.record.name = textOf(w[1]);
        group.record.type = 1;
        group.record.membership = 0;
        for (std::uint32_t field : {services::kGroupName, services::kGroupType, services::kGroupMembership})
            group.record.present[field] = 1;
        peer_.changeAccount(
            [&](services::testing::FriendsPeerAccount& account) { account.groups.push_back(group); });
        peer_.sendPacket(services::testing::groupListPacket(0, {group}));
        say("friends group " + w[0] + "\n");
        return true;
    }

    // USER TEXT...
    bool sendMessage(const std::string& rest) {
        std::vector<std::string> w;
        long long user = 0;
        if (!wordsOf(rest, 1, true, w) || !numberOf(w[0], 1, INT32_MAX, user)) return false;
        services::testing::WireMessage message;
        message.time = static_cast<std::int32_t>(std::time(nullptr));
        message.userId = static_cast<std::int32_t>(user);
        message.text = textOf(w[1]);
        peer_.pushMessages({message});
        say("friends message from " + w[0] + "\n");
        return true;
    }

    // GROUP USER TEXT...
    bool sendGroupMessage(const std::string& rest) {
        std::vector<std::string> w;
        long long group = 0, user = 0;
        if (!wordsOf(rest, 2, true, w) || !numberOf(w[0], 2, INT32_MAX, group) ||
            !numberOf(w[1], 1, INT32_MAX, user))
            return false;
        services::testing::WireMessage message;
        message.time = static_cast<std::int32_t>(std::time(nullptr));
        message.kind = 1;
        message.groupId = static_cast<std::int32_t>(group);
        message.userId = static_cast<std::int32_t>(user);
        message.text = textOf(w[2]);
        peer_.pushMessages({message});
        say("friends group message " + w[0] + " from " + w[1] + "\n");
        return true;
    }

    // TYPE [CODE]
    bool refuse(const std::string& rest) {
        std::vector<std::string> w;
        long long type = 0, code = 0;
        if (wordsOf(rest, 1, false, w) && numberOf(w[0], 0, 255, type)) {
            peer_.setResultCode(static_cast<std::uint8_t>(type), std::nullopt);
            say("friends answering " + w[0] + "\n");
            return true;
        }
        if (!wordsOf(rest, 2, false, w) || !numberOf(w[0], 0, 255, type) || !numberOf(w[1], 0, 255, code))
            return false;
        peer_.setResultCode(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(code));
        say("friends refusing " + w[0] + " with " + w[1] + "\n");
        return true;
    }

    template <typename T>
    static void append(std::vector<T>& to, const std::vector<T>& from) {
        to.insert(to.end(), from.begin(), from.end());
    }

    // The peer's own rule: the account's login with its password or with
    // the session key it handed out.
    void printLogin(const services::testing::FriendsRequest& request) {
        const auto* login = std::get_if<services::testing::LoginRequest>(&request.body);
        if (login == nullptr) return;
        if (peer_.isSilent()) {
            say("friends login ignored\n");
            return;
        }
        const services::testing::FriendsPeerAccount account = peer_.account();
        const bool known = login->login == account.login &&
                           (login->secret == account.password ||
                            (!account.sessionKey.empty() && login->secret == account.sessionKey));
        say(known ? "friends login " + login->login + " accepted\n"
                  : "friends login " + login->login + " refused with " +
                        std::to_string(services::testing::FriendsPeer::kWrongPassword) + "\n");
    }

    void printSent(const services::testing::FriendsRequest& request) {
        const auto* sent = std::get_if<services::testing::SendMessageRequest>(&request.body);
        if (sent == nullptr || peer_.isSilent()) return;
        say(std::string("friends sent to ") + (sent->conversationKind == 1 ? "group " : "user ") +
            std::to_string(sent->peerId) + ": " + sent->text + "\n");
    }

    net::testing::AvatarHttpServer& avatars_;
    services::testing::FriendsPeer peer_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::string dump;
    std::string jamsFile;
    bool registeredOnly = false;
    std::vector<std::pair<std::string, std::string>> accounts;
    std::vector<services::testing::RoadEventsPeer::Event> events;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--folder" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--dump" && hasValue) {
            dump = argv[++i];
        } else if (arg == "--jams" && hasValue) {
            jamsFile = argv[++i];
        } else if (arg == "--account" && hasValue) {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) {
                return usage("an account is LOGIN:PASSWORD, both not empty");
            }
            accounts.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else if (arg == "--event" && hasValue) {
            services::testing::RoadEventsPeer::Event event;
            if (!parseEvent(argv[++i], event))
                return usage("an event is X,Y,TYPE[,TEXT] with a type of 1 to 25");
            events.push_back(event);
        } else if (arg == "--registered-only") {
            registeredOnly = true;
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    if (folder.empty()) return usage("--folder is needed");
    if (accounts.empty()) return usage("at least one --account is needed");
    services::testing::JamsPeerAnswer jamsAnswer;
    if (!jamsFile.empty() && !readJams(jamsFile, jamsAnswer.levels))
        return usage(("cannot read the jams file " + jamsFile).c_str());

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return usage(("cannot make the folder " + folder).c_str());

    if (::pipe2(stopPipe, O_CLOEXEC) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The certificates are made here, before anything listens.
    if (!net::testing::writeCaFile(folder + "/ca.pem")) return usage("cannot write ca.pem");

    services::testing::TransportPeer transport;
    for (const auto& [login, password] : accounts) {
        services::testing::PeerAccount account;
        account.login = login;
        account.password = password;
        account.anyDevice = !registeredOnly;
        transport.addAccount(account);
    }
    if (!dump.empty()) {
        transport.onCloudChanged([&transport, &dump] { writeWhole(dump, transport.cloud().dump()); });
    }

    // The talk peer answers hellos as a server would; the services that run
    // on it register their handlers as they come.
    services::testing::TalkPeer talk;
    // Service 1: the traffic jams.
    services::testing::JamsPeer jams(talk);
    jams.setAnswer(jamsAnswer);
    jams.setAnsweredHandler(printAnswered);
    // Service 4: the road events.
    services::testing::RoadEventsPeer roadEvents(talk);
    if (!events.empty()) {
        services::testing::RoadEventsPeer::List list;
        list.id = 1;
        list.added = events;
        roadEvents.answerUpdatesWith(list);
    }
    std::size_t actionsPrinted = 0;
    // The friends' avatars, over plain HTTP.
    net::testing::AvatarHttpServer avatars;
    // Services 2, 3 and 5: the friends server, for the first account.
    FriendsHost friends(talk, avatars, accounts.front().first, accounts.front().second);

    // One line per served protocol.
    std::string endpoints = "# written by orvalis_services_peer\n";
    endpoints += "transport tls localhost " + std::to_string(transport.listen()) + "\n";
    endpoints += "talk tls localhost " + std::to_string(talk.port()) + "\n";
    endpoints += "avatars http 127.0.0.1 " + std::to_string(avatars.port()) + "\n";
    if (!writeWhole(folder + "/endpoints.txt", endpoints)) return usage("cannot write endpoints.txt");
    if (!dump.empty()) writeWhole(dump, transport.cloud().dump());

    std::printf("ready\n");
    std::fflush(stdout);

    std::string input;
    std::vector<pollfd> watched{{stopPipe[0], POLLIN, 0}};
    if (watchInput()) watched.push_back({0, POLLIN, 0});
    for (;;) {
        for (pollfd& p : watched) p.revents = 0;
        // Woken now and then to print the road event actions that came in.
        const int ready = ::poll(watched.data(), watched.size(), 100);
        const std::vector<services::testing::RoadEventsPeer::Action> actions = roadEvents.actions();
        for (; actionsPrinted < actions.size(); ++actionsPrinted) {
            const auto& action = actions[actionsPrinted];
            const os::Point at = services::traffic::fromGrid({action.gridX, action.gridY});
            std::printf("road event action %u at %d,%d\n", static_cast<unsigned>(action.action), at.x, at.y);
            std::fflush(stdout);
        }
        if (ready == 0) continue;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || watched[0].revents != 0) break;
        if (watched.size() > 1 && watched[1].revents != 0) {
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) break;
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
                std::string line = input.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty()) continue;
                if (const auto answer = jamsCommand(line, jamsAnswer)) {
                    jams.queueAnswer(*answer);
                } else if (!friends.command(line)) {
                    std::fprintf(stderr, "unknown command: %s\n", line.c_str());
                }
            }
        }
    }

    transport.stop();
    if (!dump.empty()) writeWhole(dump, transport.cloud().dump());
    std::printf("stopped\n");
    std::fflush(stdout);
    return 0;
}
