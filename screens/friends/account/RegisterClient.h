// What the register dialog sends its registration through: the
// authentication service's registration, created when the dialog sends its
// first request and deleted with the dialog.  The program hands the friends
// screens a maker of clients on the net message transport; tests hand in
// fakes.
//
// Application thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/text/String.h"
#include "services/account/AccountSession.h"

namespace services {
class NetService;
class RegistrationResultListener;
}  // namespace services

namespace screens {

class RegistrationClient {
public:
    virtual ~RegistrationClient() = default;

    // A new account (device name, login, password, sex and e-mail) or this
    // device in an existing account (device name and the credentials).  The
    // listener, which must outlive the client, gets the result code (50
    // success) and the server's text, which may be empty; it may get them
    // before send returns.
    virtual void send(const services::AccountCredentials& credentials, const os::String& deviceName,
                      bool newAccount, bool male, const os::String& email,
                      services::RegistrationResultListener& listener) = 0;
};

// Makes a client; one that gives null leaves the dialog without a server.
using RegistrationClients = std::function<std::unique_ptr<RegistrationClient>()>;

// A client on the transport's authentication service; without a transport
// every registration ends as "registration server is unavailable".  The
// installation's identifier names the device to the server.
std::unique_ptr<RegistrationClient> transportRegistrationClient(services::NetService* transport);

}  // namespace screens
