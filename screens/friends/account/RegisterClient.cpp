#include "screens/friends/account/RegisterClient.h"

#include "app/servertalk/ClientIdentity.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "services/transport/AuthClient.h"
#include "services/transport/NetService.h"

namespace screens {

namespace {

// The code of "registration server is unavailable".
constexpr std::int32_t kServerUnavailable = 59;
// What the authentication client itself answers for a request it could not
// make.
constexpr std::int32_t kNotSent = 55;

class TransportRegistrationClient final : public RegistrationClient {
public:
    explicit TransportRegistrationClient(services::NetService* transport)
        : request_(transport != nullptr ? transport->createRegistrationRequest() : nullptr) {}

    void send(const services::AccountCredentials& credentials, const os::String& deviceName, bool newAccount,
              bool male, const os::String& email, services::RegistrationResultListener& listener) override {
        if (request_ == nullptr) {
            listener.onRegistrationResult(kServerUnavailable, os::String());
            return;
        }
        services::RegistrationDetails details;
        details.credentials = credentials;
        details.deviceName = deviceName;
        // The server only needs both texts stable for the installation: its
        // identifier serves as either.
        const app::DeviceIdentifier identifier = app::deviceIdentifier();
        details.deviceId = os::toHex(identifier.data(), identifier.size());
        details.deviceCode = details.deviceId;
        details.createAccount = newAccount;
        details.isMale = male;
        details.email = email;
        try {
            request_->invoke(details, &listener);
        } catch (const os::Exception&) {
            // A request that could not be built never gets an answer: the
            // dialog would wait for it for ever.
            listener.onRegistrationResult(kNotSent, os::String());
        }
    }

private:
    std::unique_ptr<services::RegistrationRequest> request_;
};

}  // namespace

std::unique_ptr<RegistrationClient> transportRegistrationClient(services::NetService* transport) {
    return std::make_unique<TransportRegistrationClient>(transport);
}

}  // namespace screens
