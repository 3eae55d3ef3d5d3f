#include "device/web/ShellUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "platform/UrlOpener.h"

namespace device {
namespace {

class RecordingOpener : public platform::UrlOpener {
public:
    explicit RecordingOpener(bool available) : available_(available) {}
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool isAvailable() const override { return available_; }

    std::vector<std::string> opened;

private:
    bool available_;
};

os::String text(const char* utf8) { return os::fromUtf8(utf8, std::string(utf8).size()); }

TEST(ShellUrl, AddressesGetTheWebSchemeAndOnlyWebMailAndPhoneLinksGo) {
    struct Case {
        const char* given;
        const char* opened;  // null: nothing is opened
    };
    const Case cases[] = {
        {"www.example.org/path?q=1", "http://www.example.org/path?q=1"},
        {"example.org", "http://example.org"},
        {"http://example.org/a", "http://example.org/a"},
        {"HTTPS://example.org/", "HTTPS://example.org/"},
        {"https://example.org/a b", "https://example.org/a b"},
        {"example.org:8080/x", "http://example.org:8080/x"},
        // A "://" further on is not a scheme of the address.
        {"example.org/go?to=ftp://x", "http://example.org/go?to=ftp://x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"MailTo:someone@example.org", "MailTo:someone@example.org"},
        {"tel:+4912345", "tel:+4912345"},
        {"ftp://example.org/file", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript://alert(1)", nullptr},
        {"httpx://example.org", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        RecordingOpener opener(true);
        ShellUrl::open(text(c.given), opener);
        if (c.opened == nullptr) {
            EXPECT_TRUE(opener.opened.empty()) << c.given;
        } else {
            EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.given;
        }
    }
}

TEST(ShellUrl, WithoutABrowserNothingIsOpened) {
    RecordingOpener opener(false);
    ShellUrl::open(text("https://example.org/"), opener);
    EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace device
