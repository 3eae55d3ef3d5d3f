// A friends service for screen tests that never connects: its talk
// connection goes nowhere and is never enabled, nobody answers a login, and
// its timers do not run.  The service is turned off, so its state is 2 until
// a test turns it on (state 0); screens are given the state events they
// should see by calling their listeners.  Settings must be fresh around it.
// Given a factory, the service has those managers, which the test feeds as
// the talk thread would.
#pragma once

#include <cstdint>

#include "app/host/TimerService.h"
#include "base/text/String.h"
#include "net/tls/NetConnection.h"
#include "services/account/AccountSession.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace screens::testing {

class QuietFriendsService {
public:
    // managers (may be null: none) outlives the service.
    explicit QuietFriendsService(services::FriendsManagerFactory* managers = nullptr)
        : service_(partsWith(managers)) {}

    services::FriendsService& service() { return service_; }

private:
    services::FriendsServiceParts partsWith(services::FriendsManagerFactory* managers) {
        services::FriendsServiceParts parts(talk_, account_, settings::Settings::instance(), timers_, ui_);
        parts.managers = managers;
        return parts;
    }

    class NoConnection final : public net::NetConnection {
    public:
        std::int32_t read(void*, std::uint32_t) override { return -1; }
        std::int32_t write(const void*, std::uint32_t) override { return -1; }
        std::int32_t flush() override { return -1; }
        bool open(os::Event*, std::int32_t*) override { return false; }
        bool checkPermission(std::int32_t*) override { return false; }
        void close() override {}
        bool waitReadable(std::uint32_t) override { return false; }
        net::TCPSocket* endpoint() override { return nullptr; }
        os::String errorText() override { return os::String(); }
    };
    class NoTalk final : public services::TalkConnection {
    public:
        using services::TalkConnection::TalkConnection;
        void writeClientIdentity(os::OutputStream&) override {}
        void writeClientVersion(os::DataWriter&) override {}
        void writeClientKind(os::DataWriter&) override {}
    };
    class NoAccount final : public services::AccountSession {
    public:
        void requestCredentials(services::AccountSessionClient*, std::int32_t) override {}
        void rejectCredentials(const services::AccountCredentials&) override {}
        void removeClient(services::AccountSessionClient*) override {}
        bool hasRememberedCredentials() override { return false; }
        bool hasRememberedPassword() override { return false; }
        void storeSecret(const os::String&, std::int32_t) override {}
        void forget() override {}
    };
    class NoTimers final : public app::TimerService {
    public:
        std::int32_t startTimer(std::uint32_t, os::Functor*) override { return -1; }
        void killTimer(std::int32_t) override {}
    };
    class NoUi final : public services::FriendsServiceUi {
    public:
        void showError(const os::String&) override {}
        bool showFriendsError(const os::String&, bool) override { return false; }
        bool askRetry(const os::String&) override { return false; }
    };

    NoConnection connection_;
    NoTalk talk_{connection_, 0};
    NoAccount account_;
    NoTimers timers_;
    NoUi ui_;
    services::FriendsService service_;
};

}  // namespace screens::testing
