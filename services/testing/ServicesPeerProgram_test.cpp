// orvalis_services_peer started as a person or an end-to-end run starts
// it: the files it writes, a login and a settings sync through them, the
// dump of its store, and its end on a signal or when its input closes.
// The child is bounded and ended by its process id.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "net/http/HttpConnection.h"
#include "net/requests/EndpointTable.h"
#include "net/socket/TcpEndpoint.h"
#include "net/testing/FakeLookup.h"
#include "net/tls/TlsConnection.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/testing/OutgoingTalkHarness.h"
#include "services/testing/PeerWire.h"
#include "settings/Settings.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child this
// process's environment.
extern char** environ;

namespace services::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The program with a pipe on its input and one on its output.
class PeerProcess {
public:
    // When a pipe or the start fails, pid_ is -1 and the constructor says nothing; the test
    // notices it in its first wait, which then does not succeed.
    explicit PeerProcess(const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        // With O_CLOEXEC the child keeps only the copies made on 0, 1 and 2, since a duplicate
        // does not inherit the flag. Otherwise it would also hold the writing end of its own input
        // and would never see that input close.
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        // Its complaints too, so that a test can wait for them.
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        // The pointers in argv lead into these strings, so the vector must be complete before the
        // pointers are taken and must live until the child has started.
        std::vector<std::string> all{ORVALIS_SERVICES_PEER};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The call returns an error number instead of setting errno, and pid_ has no defined value
        // after a failure, so it is set back to -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        // The closes that follow drop the parent's copies of the child's ends. If output[1] stayed
        // open here, reading would not report the end of the output after the child is gone.
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    // A positive pid_ means the child has not been waited for. SIGKILL cannot be caught, so the
    // waitpid after it does not hang on a child that ignores its input, and no zombie is left.
    ~PeerProcess() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    // A copy would close the same descriptors and kill the same process a second time.
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // True once a whole output line equals line, within milliseconds.
    bool waitForLine(const std::string& line, int milliseconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
        // The added line breaks make only whole lines match, the first one included: "unknown
        // command: jams" is not found in "unknown command: jams later". The search covers all
        // output read so far, so a line that came before the call counts too.
        while (("\n" + seen_).find("\n" + line + "\n") == std::string::npos) {
            // The time is checked before each read, so with 0 milliseconds only what has already
            // been read is searched. An ended output stops the wait early, as no further line can
            // come.
            if (Clock::now() >= until || !readFor(50)) return false;
        }
        return true;
    }
    // Call this only while the child is still to be waited for: after waitForExit has succeeded
    // pid_ is -1, which kill takes as every process it may signal.
    void signal(int number) { ::kill(pid_, number); }
    // Writes text to its input at once; false when that failed.
    bool say(const std::string& text) {
        // A short write counts as a failure and is not continued.
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        // Makes a second call do nothing, which the destructor relies on after a test has closed
        // the input itself.
        input_ = -1;
    }
    // The exit status once the program ended within milliseconds, else -1.
    int waitForExit(int milliseconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process id may be given to another process once the child was waited for, so
                // it is forgotten here and the destructor does not kill it. A child ended by a
                // signal has no exit status and gives -1, the same as a timeout.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= until) break;
            // Reading goes on during the wait because a full pipe would block the child before it
            // could exit. Once the output has ended readFor returns at once, and the sleep keeps
            // the loop from spinning.
            if (!readFor(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    const std::string& output() const { return seen_; }

private:
    // False once the output has ended.
    bool readFor(int milliseconds) {
        pollfd p{output_, POLLIN, 0};
        // A timeout or an interrupted poll is not the end of the output, so it returns true and
        // leaves the deadline to the caller.
        if (::poll(&p, 1, milliseconds) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Holds -1 whenever there is no child to wait for: before the start, after a failed one and
    // after waitForExit has collected the status.
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string seen_;
};

// Generous: the machine may be loaded.
constexpr int kStartMs = 60000;
// Also bounds a refused start and the answer to a line written to the input.
constexpr int kStopMs = 20000;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed check
// on its content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServicesPeerProgram : public ::testing::Test {
protected:
    ServicesPeerProgram() {
        // Both names lead to the loopback address, so these tests do not depend on the machine's
        // own name lookup.
        lookup.answer("localhost", {{127, 0, 0, 1}});
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
    }
    // The settings instance outlives the test, so the path a test put there is replaced here and
    // not carried into the next one.
    ~ServicesPeerProgram() override { settings::Settings::instance().TrustedCAFile.set(os::Path(u"")); }

    std::vector<std::string> arguments() const {
        return {"--folder", root.hostOf("peer"),    "--account", "alice:s3cret",
                "--dump",   root.hostOf("dump.txt")};
    }

    net::testing::FakeLookup lookup;
    // Declared after lookup, which it refers to, so it is destroyed before it.
    net::testing::ScopedResolver scoped{lookup};
    os::testing::TempDeviceRoot root;
};

// Writes a frame and reads the answer, every wait bounded.
std::optional<Frame> exchange(net::NetConnection& connection, const Frame& frame) {
    const std::string bytes = encodeFrame(frame);
    // One write may take only part of the frame, so the rest is offered again from where it
    // stopped; zero or an error ends the exchange.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::int32_t n =
            connection.write(bytes.data() + at, static_cast<std::uint32_t>(bytes.size() - at));
        if (n <= 0) return std::nullopt;
        at += static_cast<std::size_t>(n);
    }
    // Bytes still held back by the connection would leave both sides waiting for each other.
    connection.flush();
    // The reader ends with this call, and with it any bytes beyond the first frame, so each
    // exchange must bring exactly one frame in answer.
    FrameReader reader;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        Frame reply;
        std::string why;
        // Asked before waiting on the connection, because the bytes of the last read may already
        // complete the frame and nothing more would then arrive. A header that is refused is not
        // told apart and ends as nullopt.
        if (reader.next(reply, why) == FrameReader::Result::kFrame) return reply;
        if (!connection.waitReadable(50)) continue;
        char buffer[4096];
        const std::int32_t n = connection.read(buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        reader.feed(buffer, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

TEST_F(ServicesPeerProgram, ServesThroughTheFilesItWritesAndDumpsItsStore) {
    PeerProcess peer(arguments());
    // The files are read straight after this line without another wait, so they must be complete
    // when the program prints it.
    ASSERT_TRUE(peer.waitForLine("ready", kStartMs)) << peer.output();

    // The endpoints file is the program's own format.
    net::EndpointTable table;
    std::vector<std::string> problems;
    table.read(readFile(root.hostOf("peer/endpoints.txt")), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const net::Endpoint& endpoint = table.endpoint(net::Service::Transport);
    EXPECT_EQ(os::toUtf8String(endpoint.scheme), "tls");
    EXPECT_EQ(os::toUtf8String(endpoint.host), "localhost");
    // No port is given in the arguments, so the one the program uses can be learned only from this
    // file.
    ASSERT_NE(endpoint.port, 0);
    // rfind with a start of 0 can match only at the beginning, so this checks how the file starts.
    EXPECT_EQ(readFile(root.hostOf("peer/ca.pem")).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);

    // A client that trusts only that CA file gets through.
    settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\peer\\ca.pem"));
    net::TlsConnection connection(std::make_unique<net::TCPSocket>(endpoint.host, endpoint.port), nullptr);
    ASSERT_TRUE(connection.open(nullptr, nullptr)) << os::toUtf8String(connection.errorText());
    WireWriter info;
    info.bytes(1, std::string(32, 'c')).bytes(3, "1.0").bytes(4, "Linux").bytes(5, "e2e").bytes(7, "Linux");
    // Opens the conversation ahead of the login. Only the arrival of an answer matters here, not
    // its content.
    ASSERT_TRUE(exchange(connection, Frame{0, 0, 1, WireWriter().message(1, info).data()}));
    // The answer is the message id of the reply. The wrong password comes first, which shows that
    // a refused login leaves the connection fit for another try.
    const struct {
        const char* password;
        std::int32_t answer;
    } logins[] = {{"wrong", 2}, {"s3cret", 1}};
    // The opening frame used 1, so the logins get 2 and 3 and the settings post gets 4.
    std::int32_t transaction = 1;
    for (const auto& login : logins) {
        const auto reply =
            exchange(connection,
                     Frame{8, 0, ++transaction,
                           WireWriter().varint(1, 0).bytes(2, "alice").bytes(3, login.password).data()});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->messageId, login.answer) << login.password;
    }

    // A profile's settings reach the store, and the dump shows them.
    WireWriter settings;
    settings.message(1, WireWriter().bytes(1, "DistanceUnits").bytes(2, "1").bytes(3, "Lorry"));
    settings.message(1, WireWriter().bytes(1, "_ActualProfile").bytes(2, "Lorry"));
    // Field 2 of the first message carries the settings and field 1 of the other their commit. The
    // store is still empty, so 0 is its present commit and the post becomes commit 1, which the
    // dump is checked for.
    const std::string post = WireWriter()
                                 .message(1, WireWriter().message(2, settings))
                                 .message(3, WireWriter().varint(1, 0))
                                 .data();
    const auto pushed = exchange(connection, Frame{7, 0, ++transaction, post});
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->messageId, 1);
    // Read as soon as the reply is in, so the program has to write the dump before it answers.
    const std::string dump = readFile(root.hostOf("dump.txt"));
    EXPECT_NE(dump.find("commit settings 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("setting Lorry\tDistanceUnits\t1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("entry _ActualProfile\tLorry\n"), std::string::npos) << dump;
    // No password goes to what it writes.
    EXPECT_EQ((peer.output() + dump).find("s3cret"), std::string::npos);

    connection.close();
    peer.signal(SIGTERM);
    // Status 0 shows that the program handles SIGTERM and ends by itself; a process killed by the
    // signal would give -1 here.
    EXPECT_EQ(peer.waitForExit(kStopMs), 0);
    EXPECT_TRUE(peer.waitForLine("stopped", 0)) << peer.output();
}

// Road events to serve, a text with commas among them.
TEST_F(ServicesPeerProgram, StartsWithTheRoadEventsItServes) {
    std::vector<std::string> withEvents = arguments();
    // The rows cover negative coordinates, the highest type, 25, and a text with a comma in it,
    // which has to be taken as part of the text and not as a fifth value.
    for (const char* event : {"100,200,7", "-5000,6000,25", "0,0,1,Works, two lanes"}) {
        withEvents.push_back("--event");
        withEvents.push_back(event);
    }
    PeerProcess peer(withEvents);
    ASSERT_TRUE(peer.waitForLine("ready", kStartMs)) << peer.output();
    peer.closeInput();
    EXPECT_EQ(peer.waitForExit(kStopMs), 0);
}

TEST_F(ServicesPeerProgram, EndsOnASignalOrWhenItsInputCloses) {
    const struct {
        const char* what;
        int signal;  // 0: close the input
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"input closed", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a new process in the same folder, so the later ones also start over the
        // files of the earlier ones.
        PeerProcess peer(arguments());
        ASSERT_TRUE(peer.waitForLine("ready", kStartMs)) << peer.output();
        if (c.signal != 0) {
            peer.signal(c.signal);
        } else {
            peer.closeInput();
        }
        EXPECT_EQ(peer.waitForExit(kStopMs), 0);
        EXPECT_TRUE(peer.waitForLine("stopped", 0)) << peer.output();
    }
}

// The jams lines are taken as they come, split or together; any other line
// is named and the host serves on.  (What each spoilt answer does to a
// client the traffic end-to-end case shows.)
TEST_F(ServicesPeerProgram, TakesJamsLinesOnItsInputAndNamesOthers) {
    PeerProcess peer(arguments());
    ASSERT_TRUE(peer.waitForLine("ready", kStartMs)) << peer.output();
    // The first line arrives in two writes and the second write brings several lines at once, one
    // ending in \r\n and one empty. The program therefore has to cut its input at line breaks and
    // not at reads.
    ASSERT_TRUE(peer.say("jams br"));
    ASSERT_TRUE(peer.say("eak\njams bad\r\n\njams close\njams\n"));
    // This comes from the last line of that write, so every line before it has been dealt with.
    // That makes the search below for complaints about them meaningful.
    EXPECT_TRUE(peer.waitForLine("unknown command: jams", kStopMs)) << peer.output();
    ASSERT_TRUE(peer.say("jams later\n"));
    EXPECT_TRUE(peer.waitForLine("unknown command: jams later", kStopMs)) << peer.output();
    for (const char* taken : {"jams break", "jams bad", "jams close"})
        EXPECT_EQ(peer.output().find(std::string("unknown command: ") + taken), std::string::npos) << taken;
    peer.closeInput();
    EXPECT_EQ(peer.waitForExit(kStopMs), 0);
    EXPECT_TRUE(peer.waitForLine("stopped", 0)) << peer.output();
}

// The friends server's lines: silent and answering again, and another
// account, whose password is never printed; a malformed account line is
// named like any unknown one.  (What the silent server does to a client
// the friends end-to-end case shows.)
TEST_F(ServicesPeerProgram, TakesFriendsLinesOnItsInput) {
    PeerProcess peer(arguments());
    ASSERT_TRUE(peer.waitForLine("ready", kStartMs)) << peer.output();
    // The answers are compared as whole lines, which keeps "friends account bob" apart from the
    // complaint that ends in the same words. The account line is answered with the name alone,
    // without what follows the colon.
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"friends silent\n", "friends silent"},
        {"friends answer\n", "friends answering"},
        {"friends account bob:Hidden-pw\n", "friends account bob"},
        {"friends account bob\n", "unknown command: friends account bob"},
        {"friends\n", "unknown command: friends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(peer.say(c.line));
        EXPECT_TRUE(peer.waitForLine(c.said, kStopMs)) << peer.output();
    }
    EXPECT_EQ(peer.output().find("Hidden-pw"), std::string::npos) << peer.output();
    peer.closeInput();
    EXPECT_EQ(peer.waitForExit(kStopMs), 0);
}

TEST_F(ServicesPeerProgram, RefusesToStartWithoutAnAccountOrAFolder) {
    // The rows leave out the account, its colon, its password or the folder, and then spoil one
    // event each: no type, type 26, a word for a number, and 4294967296, which is 2^32 and one
    // more than 32 bits hold.
    const std::vector<std::vector<std::string>> cases = {
        {"--folder", root.hostOf("peer")},
        {"--folder", root.hostOf("peer"), "--account", "alice"},
        {"--folder", root.hostOf("peer"), "--account", "alice:"},
        {"--account", "alice:pw"},
        // Road events: a position and a type of 1 to 25.
        {"--folder", root.hostOf("peer"), "--account", "alice:pw", "--event", "100,200"},
        {"--folder", root.hostOf("peer"), "--account", "alice:pw", "--event", "100,200,26"},
        {"--folder", root.hostOf("peer"), "--account", "alice:pw", "--event", "100,north,7"},
        {"--folder", root.hostOf("peer"), "--account", "alice:pw", "--event", "4294967296,0,7"},
    };
    for (const auto& arguments : cases) {
        PeerProcess peer(arguments);
        EXPECT_EQ(peer.waitForExit(kStopMs), 2) << arguments.back();
        // A refused start must leave no endpoints file, since another program could take it for a
        // running host. The folder is shared by all rows, so a file left by one would fail the
        // later ones too.
        EXPECT_FALSE(root.existsOnHost("peer/endpoints.txt"));
    }
}

TEST_F(ServicesPeerProgram, RefusesAJamsFileItCannotRead) {
    // A row needs exactly three numbers, and the level must fit in a byte: this file has two, the
    // next has the level 256 and the third has four numbers. The first name in the loop is never
    // written, so it stands for a file that is not there.
    root.writeFile("short.jams", "# layer element level\n1 80\n");
    root.writeFile("high.jams", "1 80 256\n");
    root.writeFile("more.jams", "1 80 4 9\n");
    for (const char* file : {"missing.jams", "short.jams", "high.jams", "more.jams"}) {
        PeerProcess peer(
            {"--folder", root.hostOf("peer"), "--account", "alice:pw", "--jams", root.hostOf(file)});
        EXPECT_EQ(peer.waitForExit(kStopMs), 2) << file;
        EXPECT_FALSE(root.existsOnHost("peer/endpoints.txt"));
    }
}

// What a friends client hears from the host, one line per packet part.
class FriendsHeard final : public FriendsPacketListener {
public:
    // Every callback turns its packet part into one line of text, so the test can wait for a
    // single line and later compare the whole sequence, order included.
    void onLoginAccepted(std::uint32_t, const UserRecord& own, std::uint64_t, const os::String&,
                         const os::String&) override {
        add("login " + std::to_string(own.id));
    }
    void onRequestResult(std::int32_t, std::uint8_t code) override { add("result " + std::to_string(code)); }
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>&) override {
        std::string line = std::string("friends ") + (complete ? "complete" : "changes");
        for (const UserRecord& user : users) {
            line += " " + std::to_string(user.id);
            // Of all profile changes only the avatar address is put into the line, so other fields
            // the host sends do not alter the expected text.
            for (const ProfileChange& change : user.profile)
                if (change.index == static_cast<std::int32_t>(kAvatarUrlField))
                    line += " avatar " + os::toUtf8String(change.value.text);
            for (const DeviceRecord& device : user.devices)
                line += " device " + std::to_string(device.id) + " listed " + std::to_string(device.listed);
        }
        add(line);
    }
    void onPresence(const std::vector<std::uint64_t>&, const std::vector<std::uint64_t>& devicesOnline,
                    const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override {
        std::string line = "online";
        for (std::uint64_t id : devicesOnline) line += " " + std::to_string(id);
        add(line);
    }
    void onFriendPositions(const std::vector<PositionReport>& positions) override {
        // An empty report adds no line, which keeps the expected sequence free of packets that
        // carry no position.
        if (!positions.empty()) add("friend positions" + places(positions));
    }
    void onOtherPositions(const std::vector<PositionReport>& positions,
                          const std::vector<std::uint64_t>&) override {
        if (!positions.empty()) add("other positions" + places(positions));
    }
    void onUserDevices(std::int32_t, const std::vector<UserRecord>& users) override {
        std::string line = "owners";
        for (const UserRecord& user : users) line += " " + std::to_string(user.id);
        add(line);
    }
    void onGroups(bool complete, const std::vector<GroupRecord>&, const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>&) override {
        std::string line = std::string("groups ") + (complete ? "complete" : "changes");
        for (const GroupRecord& group : current)
            line += " " + std::to_string(group.groupId) + " " + os::toUtf8String(group.name);
        add(line);
    }
    void onMessagesReceived(std::int32_t, const std::vector<IncomingMessage>& messages) override {
        // A group id of -1 marks a direct message, which gets no prefix: "message from 2002 ..."
        // as against "group 40 message from 3003 ...".
        for (const IncomingMessage& m : messages)
            add((m.groupId != -1 ? "group " + std::to_string(m.groupId) + " " : std::string()) +
                "message from " + std::to_string(m.userId) + " " + os::toUtf8String(m.message.text));
    }
    void onMessageHistory(std::int32_t, const std::vector<IncomingMessage>& messages) override {
        add("history " + std::to_string(messages.size()));
    }

    // Waits, bounded, until line was heard.
    bool waitFor(const std::string& line) {
        // Looks through everything heard since the start, so a line that came before the call
        // counts at once. It says nothing about order, which the comparison of lines() settles.
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] {
            return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
        });
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    static std::string places(const std::vector<PositionReport>& positions) {
        std::string line;
        // Each position is written as device@x,y, for example " 77@1000,-2000"; the leading space
        // joins it to the words in front.
        for (const PositionReport& p : positions)
            line += " " + std::to_string(p.deviceId) + "@" + std::to_string(p.point.x) + "," +
                    std::to_string(p.point.y);
        return line;
    }
    void add(const std::string& line) {
        {
            // The guard ends before the notification, so a woken waiter does not run into a lock
            // that is still held.
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        }
        changed_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// The friends world lines: each is taken (or named when it cannot be read),
// a friends client logging in over TLS hears the world, and the avatar
// server named in the endpoints serves the friend's avatar.
TEST_F(ServicesPeerProgram, SendsTheFriendsWorldItIsToldOfAndServesItsAvatars) {
    PeerProcess peer(arguments());
    ASSERT_TRUE(peer.waitForLine("ready", kStartMs)) << peer.output();
    // The first three lines build the world the client hears after its login. The refusal of 5
    // with 31 stays in force for later, while that of 22 is taken back by the line without a code.
    // The rest are unreadable in one point each, such as a missing coordinate, the id 0 or the
    // code 256, and must come back whole in the complaint.
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"friends friend 2002 anna 77 1000 -2000\n", "friends friend 2002"},
        {"friends around 301 5 6 4001 otto\n", "friends around 301"},
        {"friends group 40 Riders of the hills\n", "friends group 40"},
        {"friends refuse 5 31\n", "friends refusing 5 with 31"},
        {"friends refuse 22 10\n", "friends refusing 22 with 10"},
        {"friends refuse 22\n", "friends answering 22"},
        {"friends friend 2003 bob 78 1000\n", "unknown command: friends friend 2003 bob 78 1000"},
        {"friends friend 0 bob 78 1 2\n", "unknown command: friends friend 0 bob 78 1 2"},
        {"friends around x 5 6 4001 otto\n", "unknown command: friends around x 5 6 4001 otto"},
        {"friends group 1 Orvalis users\n", "unknown command: friends group 1 Orvalis users"},
        {"friends refuse 5 256\n", "unknown command: friends refuse 5 256"},
        {"friends message 2002\n", "unknown command: friends message 2002"},
        {"friends group-message 40 3003\n", "unknown command: friends group-message 40 3003"},
        {"friends group-message x 3003 Hi\n", "unknown command: friends group-message x 3003 Hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(peer.say(c.line));
        EXPECT_TRUE(peer.waitForLine(c.said, kStopMs)) << peer.output();
    }

    net::EndpointTable table;
    std::vector<std::string> problems;
    table.read(readFile(root.hostOf("peer/endpoints.txt")), problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    const net::Endpoint& avatars = table.endpoint(net::Service::Avatars);
    EXPECT_EQ(os::toUtf8String(avatars.scheme), "http");
    EXPECT_EQ(os::toUtf8String(avatars.host), "127.0.0.1");
    // The port is known only from the endpoints file, so the address expected in the friend's
    // record is put together here; 2002 is the friend's id from the first line above.
    const std::string avatarUrl = "http://127.0.0.1:" + std::to_string(avatars.port) + "/avatar?u=2002";

    // A friends client on the talk service.
    settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\peer\\ca.pem"));
    const net::Endpoint& talkEndpoint = table.endpoint(net::Service::Talk);
    os::testing::FakeApplication application;
    net::TlsConnection tls(std::make_unique<net::TCPSocket>(talkEndpoint.host, talkEndpoint.port), nullptr);
    HarnessTalk talk(tls, 0);
    SilentTalkListener status;
    FriendsPacketSender sender(&talk);
    FriendsPacketDispatcher dispatcher;
    FriendsHeard heard;
    dispatcher.addListener(&heard);
    // Handler, packet source and listeners are all in place before enable(), so nothing that
    // arrives early goes unheard.
    talk.setServiceHandler(&dispatcher, FriendsPacketSender::kService);
    talk.setServiceListener(sender.asPacketSource(), FriendsPacketSender::kService);
    talk.addStatusListener(&status);
    talk.enable();
    // Declared last and so destroyed first: the talk service is stopped before the dispatcher, the
    // sender and the listeners it uses go away, also when a failed ASSERT leaves the test early.
    struct StopTalk {
        HarnessTalk& talk;
        ~StopTalk() { talk.disable(); }
    } stop{talk};

    sender.sendLogin(u"alice", 0, u"s3cret", std::array<std::uint8_t, 32>{});
    // The groups are the last part of what follows a login, so once this line is heard the friend,
    // the presence and both kinds of positions are in as well.
    ASSERT_TRUE(heard.waitFor("groups complete 40 Riders of the hills"))
        << ::testing::PrintToString(heard.lines());
    EXPECT_TRUE(peer.waitForLine("friends login alice accepted", kStopMs)) << peer.output();
    ASSERT_TRUE(peer.say("friends message 2002 See you at eight\n"));
    ASSERT_TRUE(heard.waitFor("message from 2002 See you at eight"));
    ASSERT_TRUE(peer.say("friends group-message 40 3003 Meet at the gate\n"));
    EXPECT_TRUE(peer.waitForLine("friends group message 40 from 3003", kStopMs)) << peer.output();
    ASSERT_TRUE(heard.waitFor("group 40 message from 3003 Meet at the gate"));
    // Both messages are the server's history now, each in its conversation.
    sender.sendGetHistory(1, 40, os::DateTime(), 50, 0);
    // Two messages were sent, but only the one in group 40 belongs to the conversation asked for.
    ASSERT_TRUE(heard.waitFor("history 1"));
    sender.sendFriendshipRequest(2002, u"Hello");
    // The code is the one set by the line "friends refuse 5 31" above, so the refusal reaches the
    // client and not only the program's output.
    ASSERT_TRUE(heard.waitFor("result 31"));
    sender.sendGetDeviceOwners({301});
    // The device 301 and its owner 4001 come from the "friends around" line.
    ASSERT_TRUE(heard.waitFor("owners 4001"));
    sender.sendMessage(0, 2002, u"Hi", false, os::Point{});
    sender.sendRemoveFriend(2002);
    ASSERT_TRUE(heard.waitFor("result 0"));
    // The client hears nothing of the message it sent, so its arrival is checked in the program's
    // output.
    EXPECT_TRUE(peer.waitForLine("friends sent to user 2002: Hi", kStopMs)) << peer.output();
    // The exact order can be demanded because each step that adds a line was waited for before the
    // next one was started.
    EXPECT_EQ(heard.lines(), (std::vector<std::string>{
                                 "login 1001",
                                 "friends complete 2002 avatar " + avatarUrl + " device 77 listed 1",
                                 "online 77",
                                 "friend positions 77@1000,-2000",
                                 "other positions 301@5,6",
                                 "groups complete 40 Riders of the hills",
                                 "message from 2002 See you at eight",
                                 "group 40 message from 3003 Meet at the gate",
                                 "history 1",
                                 "result 31",
                                 "owners 4001",
                                 "result 0",
                             }))
        << "the message accepted (type 23) is not heard here";

    // The avatar the friend list names, at the size the client asks.
    net::HttpConnection http(nullptr, nullptr);
    // The address already has a query, so the size and the format are added with an ampersand.
    const std::string asked = avatarUrl + "&size=40&format=png";
    net::HttpResponse* response = http.send(
        net::HttpRequest(net::URI(os::fromUtf8(asked.data(), asked.size())), net::HttpRequest::kHttp11));
    ASSERT_NE(response, nullptr) << os::toUtf8String(http.errorText());
    ASSERT_EQ(response->status(), 200);
    std::string body;
    // The body is gathered in pieces of up to 4096 bytes until a read returns 0, as one read need
    // not bring the whole picture.
    char block[4096];
    while (std::uint32_t got = response->read(block, sizeof block)) body.append(block, got);
    os::CMemoryInputStream stream(reinterpret_cast<const std::uint8_t*>(body.data()),
                                  static_cast<std::uint32_t>(body.size()));
    std::unique_ptr<graphics::Surface> picture(graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 40);

    // The client is stopped before the program is told to end. The guard disables it once more
    // when the scope closes, so disable() has to bear a second call.
    talk.disable();
    peer.closeInput();
    EXPECT_EQ(peer.waitForExit(kStopMs), 0);
}

}  // namespace
}  // namespace services::testing
