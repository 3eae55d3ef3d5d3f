#include "base/system/RequestListener.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "platform/RequestBlock.h"

namespace os {
namespace {

// What the handlers were offered, in order: "handler:originator:text", with
// "!" marking a non-empty name.
class Deliveries {
public:
    void add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
        changed_.notify_all();
    }
    // Waits until n entries arrived (the listener delivers in order).
    std::vector<std::string> waitFor(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entries_.size() >= n; });
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

class Recorder : public RequestHandler {
public:
    // Takes the requests whose text begins with prefix (all when empty).
    Recorder(const char* tag, const char* prefix, Deliveries& log) : tag_(tag), prefix_(prefix), log_(log) {}
    bool handle(const String& originator, const String& name, const String& text) override {
        const std::string t = testing::toUtf8(text);
        if (t.rfind(prefix_, 0) != 0) return false;
        log_.add(tag_ + ":" + testing::toUtf8(originator) + ":" + t + (name.isEmpty() ? "" : "!"));
        return true;
    }

private:
    std::string tag_, prefix_;
    Deliveries& log_;
};

void putText(unsigned char* field, const std::u16string& text, std::size_t maxUnits) {
    std::memset(field, 0, maxUnits * 2);
    std::memcpy(field, text.data(), std::min(text.size(), maxUnits) * 2);
}

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        name_ = "orvalis-requests-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        platform::RequestBlock::unlink(name_);
    }
    void TearDown() override {
        RequestListener::stop();
        RequestListener::release();
        writer_.close();
        platform::RequestBlock::unlink(name_);
    }

    // Starts the listener on a block of capacity records and opens the
    // writer's side of it.
    void start(std::uint32_t capacity) {
        ASSERT_TRUE(RequestListener::initialize(name_.c_str(), capacity));
        ASSERT_TRUE(RequestListener::isInitialized());
        ASSERT_TRUE(writer_.open(name_, 1, RequestListener::RecordSize));
        ASSERT_EQ(writer_.capacity(), capacity);
    }

    // Leaves requests (originator, text) and a count, then signals.
    void write(const std::vector<std::pair<std::u16string, std::u16string>>& requests, std::uint32_t count) {
        ASSERT_TRUE(writer_.lock(-1));
        unsigned char* view = writer_.view();
        for (std::size_t i = 0; i < requests.size(); ++i) {
            unsigned char* record = view + 4 + i * RequestListener::RecordSize;
            putText(record, requests[i].first, RequestListener::OriginatorBytes / 2);
            putText(record + RequestListener::OriginatorBytes, requests[i].second,
                    RequestListener::TextBytes / 2);
        }
        std::memcpy(view, &count, 4);
        writer_.unlock();
        writer_.signal();
    }

    std::uint32_t pendingCount() {
        std::uint32_t count;
        EXPECT_TRUE(writer_.lock(-1));
        std::memcpy(&count, writer_.view(), 4);
        writer_.unlock();
        return count;
    }

    std::string name_;
    platform::RequestBlock writer_;
    Deliveries log_;
};

TEST(RequestHandlers, AddRemoveAndRelease) {
    Deliveries log;
    Recorder a("a", "", log), b("b", "", log);
    Vector<RequestHandler*>* list = RequestListener::handlers();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 0u);
    EXPECT_TRUE(RequestListener::addHandler(&a));
    EXPECT_TRUE(RequestListener::addHandler(&b));
    EXPECT_TRUE(RequestListener::addHandler(&a));
    EXPECT_TRUE(RequestListener::removeHandler(&a));  // the first occurrence
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], &b);
    EXPECT_EQ((*list)[1], &a);
    EXPECT_TRUE(RequestListener::removeHandler(&a));
    EXPECT_FALSE(RequestListener::removeHandler(&a));
    RequestListener::release();
    EXPECT_FALSE(RequestListener::removeHandler(&b));
    ASSERT_NE(RequestListener::handlers(), nullptr);
    EXPECT_EQ(RequestListener::handlers()->size(), 0u);
    RequestListener::release();
}

TEST(RequestListenerStop, WithoutInitialisationTouchesNothing) {
    Deliveries log;
    Recorder a("a", "", log);
    RequestListener::addHandler(&a);
    EXPECT_FALSE(RequestListener::isInitialized());
    EXPECT_TRUE(RequestListener::stop());
    EXPECT_TRUE(RequestListener::stop());
    EXPECT_EQ(RequestListener::handlers()->size(), 1u);
    RequestListener::release();
}

TEST_F(ListenerTest, RequestsGoInBlockOrderToTheFirstHandlerThatTakesThem) {
    Recorder takesA("A", "a", log_), takesAll("B", "", log_), never("C", "", log_);
    RequestListener::addHandler(&takesA);
    RequestListener::addHandler(&takesAll);
    RequestListener::addHandler(&never);
    start(4);

    // A signal with nothing pending delivers nothing; the next request is
    // then the first delivery.
    write({}, 0);
    write({{u"+4912345", u"first"}, {u"+4967890", u"a second"}, {u"", u"third"}}, 3);
    EXPECT_EQ(log_.waitFor(3),
              (std::vector<std::string>{"B:+4912345:first", "A:+4967890:a second", "B::third"}));
    EXPECT_EQ(pendingCount(), 0u);

    // The block is emptied: the records taken are zeroed.
    ASSERT_TRUE(writer_.lock(-1));
    const unsigned char* records = writer_.view() + 4;
    bool zero = true;
    for (std::size_t i = 0; i < 3 * RequestListener::RecordSize; ++i) zero = zero && records[i] == 0;
    writer_.unlock();
    EXPECT_TRUE(zero);

    write({{u"x", u"later"}}, 1);
    EXPECT_EQ(log_.waitFor(4).back(), "B:x:later");
}

TEST_F(ListenerTest, CountIsClampedToWhatTheBlockHolds) {
    Recorder all("B", "", log_);
    RequestListener::addHandler(&all);
    start(2);
    write({{u"o1", u"one"}, {u"o2", u"two"}}, 0xFFFFFFFFu);
    EXPECT_EQ(log_.waitFor(2), (std::vector<std::string>{"B:o1:one", "B:o2:two"}));
    EXPECT_EQ(pendingCount(), 0u);
    // Nothing beyond the two records was delivered: the next request is the
    // third delivery.
    write({{u"o3", u"end"}}, 1);
    const std::vector<std::string> got = log_.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], "B:o3:end");
}

TEST_F(ListenerTest, TextsWithoutTerminatorEndWithTheirField) {
    Recorder all("B", "", log_);
    RequestListener::addHandler(&all);
    start(1);
    const std::u16string originator(300, u'o'), text(600, u't');
    write({{originator, text}}, 1);
    const std::vector<std::string> got = log_.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "B:" + std::string(256, 'o') + ":" + std::string(512, 't'));
}

TEST_F(ListenerTest, ObjectsAreTheOwnersOnly) {
    start(1);
    for (const std::string& object : {name_, "sem." + name_ + ".signal", "sem." + name_ + ".lock"}) {
        struct stat st;
        ASSERT_EQ(stat(("/dev/shm/" + object).c_str(), &st), 0) << object;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << object;
        EXPECT_EQ(st.st_uid, geteuid());
    }
}

TEST_F(ListenerTest, BlockOthersMayOpenIsRefused) {
    const int fd = shm_open(("/" + name_).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4 + RequestListener::RecordSize), 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    close(fd);
    EXPECT_FALSE(RequestListener::initialize(name_.c_str(), 1));
    EXPECT_FALSE(RequestListener::isInitialized());
    EXPECT_FALSE(RequestListener::initialize("../escape", 1));
    EXPECT_FALSE(RequestListener::initialize(nullptr, 1));
}

}  // namespace
}  // namespace os
