#include "net/requests/EndpointTable.h"

#include <initializer_list>

#include "base/text/Encoding.h"

namespace net {

namespace {

struct ServiceEntry {
    const char* name;
    bool stream;  // a TLS stream service rather than an HTTP one
    std::uint16_t port;
};

constexpr ServiceEntry kServices[kServiceCount] = {
    {"talk", true, 7390},      {"transport", true, 7450}, {"voicelist", false, 443},
    {"speedcams", false, 443}, {"update", false, 443},    {"weather", false, 443},
    {"poiinfo", false, 443},   {"avatars", false, 443},   {"dispatch", false, 443},
};

// One host name label after another, or a dotted address: letters, digits,
// '-' and '.', not starting or ending a label with '-' or '.'.
bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t label = 0;
    char previous = '.';
    for (char c : host) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '.') {
            if (label == 0 || previous == '-') return false;
            label = 0;
        } else if (c == '-') {
            if (label == 0) return false;
            ++label;
        } else if (alnum) {
            ++label;
        } else {
            return false;
        }
        if (label > 63) return false;
        previous = c;
    }
    return previous != '-' && previous != '.';
}

bool parsePort(std::string_view text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// "line N: " and the words given, appended one by one: gcc 12 misreads
// operator+ chains that start from a temporary.
std::string lineProblem(std::size_t number, std::initializer_list<std::string_view> words) {
    std::string text("line ");
    text.append(std::to_string(number));
    text.append(": ");
    for (std::string_view word : words) text.append(word);
    return text;
}

os::String fromAscii(std::string_view text) { return os::fromUtf8(text.data(), text.size()); }

}  // namespace

EndpointTable::EndpointTable() {
    for (int i = 0; i < kServiceCount; ++i) {
        const ServiceEntry& entry = kServices[i];
        endpoints_[i].scheme = os::String(entry.stream ? u"tls" : u"https");
        std::string host(entry.name);
        host.append(".orvalis.invalid");
        endpoints_[i].host = fromAscii(host);
        endpoints_[i].port = entry.port;
    }
}

const char16_t* EndpointTable::nameOf(Service service) {
    static const char16_t* const kNames[kServiceCount] = {u"talk",      u"transport", u"voicelist",
                                                          u"speedcams", u"update",    u"weather",
                                                          u"poiinfo",   u"avatars",   u"dispatch"};
    return kNames[static_cast<int>(service)];
}

bool EndpointTable::serviceNamed(std::string_view name, Service& service) {
    for (int i = 0; i < kServiceCount; ++i) {
        if (name == kServices[i].name) {
            service = static_cast<Service>(i);
            return true;
        }
    }
    return false;
}

void EndpointTable::read(std::string_view text, std::vector<std::string>& problems) {
    if (text.size() > kMaxTextBytes) {
        std::string problem("the table is longer than ");
        problem.append(std::to_string(kMaxTextBytes));
        problem.append(" bytes");
        problems.push_back(problem);
        return;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (const std::size_t comment = line.find('#'); comment != std::string_view::npos)
            line = line.substr(0, comment);

        std::vector<std::string_view> words;
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && isBlank(line[at])) ++at;
            const std::size_t start = at;
            while (at < line.size() && !isBlank(line[at])) ++at;
            if (at > start) words.push_back(line.substr(start, at - start));
        }
        if (words.empty()) continue;
        if (words.size() != 4) {
            problems.push_back(lineProblem(number, {"expected \"name scheme host port\""}));
            continue;
        }
        Service service;
        if (!serviceNamed(words[0], service)) {
            problems.push_back(lineProblem(number, {"no service is named \"", words[0], "\""}));
            continue;
        }
        const ServiceEntry& entry = kServices[static_cast<int>(service)];
        const std::string_view scheme = words[1];
        const bool schemeFits = entry.stream ? scheme == "tls" : (scheme == "https" || scheme == "http");
        if (!schemeFits) {
            problems.push_back(lineProblem(number, {entry.name,
                                                    entry.stream ? " is reached by \"tls\""
                                                                 : " is reached by \"https\" or \"http\"",
                                                    ", not \"", scheme, "\""}));
            continue;
        }
        if (!isHostName(words[2])) {
            problems.push_back(lineProblem(number, {"\"", words[2], "\" is no host name"}));
            continue;
        }
        std::uint16_t port;
        if (!parsePort(words[3], port)) {
            problems.push_back(lineProblem(number, {"\"", words[3], "\" is no port (1 to 65535)"}));
            continue;
        }
        Endpoint& endpoint = endpoints_[static_cast<int>(service)];
        endpoint.scheme = fromAscii(scheme);
        endpoint.host = fromAscii(words[2]);
        endpoint.port = port;
    }
}

EndpointTable& EndpointTable::process() {
    static EndpointTable table;
    return table;
}

}  // namespace net
