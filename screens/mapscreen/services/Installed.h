// The way the map screen reaches the services of modules built after it: a
// service is an interface whose plain object does nothing, until the module
// that provides it installs its own.  Tests install recording fakes.
//
// Application thread only.
#pragma once

namespace screens {

template <class Service>
class Installed {
public:
    // The installed object, else the plain one (never null).
    static Service& current() {
        static Service plain;
        return installed_ != nullptr ? *installed_ : plain;
    }
    // Not owned; null puts the plain one back.
    static void install(Service* service) { installed_ = service; }

private:
    static inline Service* installed_ = nullptr;
};

}  // namespace screens
