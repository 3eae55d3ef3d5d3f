#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {
namespace {

constexpr const char* kStorePath = "\\registry.dat";
constexpr const char* kHeader = "Orvalis registry 1";

struct Value {
    std::string name;  // empty: the default value
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
};

struct Key {
    std::string path;  // "HKEY_CLASSES_ROOT\.img"
    std::vector<Value> values;
};

struct Store {
    std::mutex mutex;
    bool loaded = false;
    std::string loadedFrom;
    std::vector<Key> keys;
    std::map<RegKey, std::string> handles;
    RegKey nextHandle = 1;
};

Store& store() {
    static Store* s = new Store;  // outlives static destructors that still use it
    return *s;
}

const char* rootName(RegKey root) {
    switch (root) {
    case kRegClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case kRegCurrentUser:
        return "HKEY_CURRENT_USER";
    case kRegLocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case kRegUsers:
        return "HKEY_USERS";
    default:
        return nullptr;
    }
}

bool isRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

// UTF-16 to UTF-8; lone surrogates become U+FFFD.  False for CR or LF, which
// the store's lines cannot hold.
bool toUtf8(const char16_t* text, std::string& out) {
    out.clear();
    if (!text) return true;
    for (const char16_t* p = text; *p; ++p) {
        std::uint32_t c = *p;
        if (c == '\r' || c == '\n') return false;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

bool sameName(const std::string& a, const std::string& b) { return namesEqualNoCase(a.c_str(), b.c_str()); }

Key* findKey(Store& s, const std::string& path) {
    for (Key& k : s.keys)
        if (sameName(k.path, path)) return &k;
    return nullptr;
}

Value* findValue(Key& key, const std::string& name) {
    for (Value& v : key.values)
        if (sameName(v.name, name)) return &v;
    return nullptr;
}

// --- The file -----------------------------------------------------------------------

std::string escapeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `"name"=type:hex` or `@=type:hex`; false for a damaged line.
bool parseValue(const std::string& line, Value& value) {
    std::size_t i = 0;
    value.name.clear();
    if (line[0] == '@') {
        i = 1;
    } else {
        i = 1;
        for (;; ++i) {
            if (i >= line.size()) return false;
            if (line[i] == '\\') {
                if (++i >= line.size()) return false;
                value.name += line[i];
            } else if (line[i] == '"') {
                ++i;
                break;
            } else {
                value.name += line[i];
            }
        }
    }
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    std::uint64_t type = 0;
    std::size_t digits = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
        type = type * 10 + static_cast<std::uint64_t>(line[i] - '0');
        if (type > 0xFFFFFFFFu) return false;
    }
    if (digits == 0 || i >= line.size() || line[i] != ':') return false;
    ++i;
    if ((line.size() - i) % 2 != 0) return false;
    value.type = static_cast<std::uint32_t>(type);
    value.data.clear();
    for (; i < line.size(); i += 2) {
        const int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        value.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

void load(Store& s, const std::string& host) {
    s.keys.clear();
    s.loaded = true;
    s.loadedFrom = host;
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);

    Key* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[' && line.back() == ']' && line.size() > 2) {
            const std::string path = line.substr(1, line.size() - 2);
            const std::size_t slash = path.find('\\');
            const std::string root = path.substr(0, slash);
            if (slash == std::string::npos || slash + 1 == path.size() ||
                (root != "HKEY_CLASSES_ROOT" && root != "HKEY_CURRENT_USER" && root != "HKEY_LOCAL_MACHINE" &&
                 root != "HKEY_USERS")) {
                current = nullptr;  // values below a damaged key line are dropped with it
                continue;
            }
            current = findKey(s, path);
            if (!current) {
                s.keys.push_back(Key{path, {}});
                current = &s.keys.back();
            }
        } else if (current && (line[0] == '"' || line[0] == '@')) {
            Value v;
            if (!parseValue(line, v)) continue;
            if (Value* old = findValue(*current, v.name))
                *old = std::move(v);
            else
                current->values.push_back(std::move(v));
        }
    }
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool save(Store& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = kHeader;
    text += '\n';
    for (const Key& k : s.keys) {
        text += '[' + k.path + "]\n";
        for (const Value& v : k.values) {
            text += v.name.empty() ? std::string("@") : '"' + escapeName(v.name) + '"';
            text += '=' + std::to_string(v.type) + ':';
            for (std::uint8_t b : v.data) {
                text += kHex[b >> 4];
                text += kHex[b & 15];
            }
            text += '\n';
        }
    }
    const std::string temp = s.loadedFrom + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), s.loadedFrom.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Under the lock: reads the store when it was not read from this root yet.
bool ensureLoaded(Store& s) {
    std::string host;
    if (!toHostPath(kStorePath, host)) return false;
    if (!s.loaded || s.loadedFrom != host) load(s, host);
    return true;
}

// The full path of parent + path, or false for a bad parent or name.
std::uint32_t resolve(Store& s, RegKey parent, const char16_t* path, std::string& full) {
    if (const char* root = rootName(parent)) {
        full = root;
    } else {
        auto it = s.handles.find(parent);
        if (it == s.handles.end()) return kRegErrorInvalidHandle;
        full = it->second;
    }
    std::string rest;
    if (!toUtf8(path, rest)) return kRegErrorInvalidParameter;
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = rest.find('\\', pos);
        if (end == std::string::npos) end = rest.size();
        if (end > pos) full += '\\' + rest.substr(pos, end - pos);
        pos = end + 1;
    }
    return 0;
}

RegKey newHandle(Store& s, const std::string& path) {
    RegKey h = s.nextHandle++;
    if (s.nextHandle >= kRegClassesRoot) s.nextHandle = 1;
    s.handles[h] = path;
    return h;
}

}  // namespace

std::uint32_t regOpenKey(RegKey parent, const char16_t* path, RegKey* key) {
    if (!key) return kRegErrorInvalidParameter;
    *key = 0;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ensureLoaded(s)) return kRegErrorBadDatabase;
    std::string full;
    if (std::uint32_t error = resolve(s, parent, path, full)) return error;
    if (!isRootPath(full)) {
        Key* k = findKey(s, full);
        if (!k) return kRegErrorNotFound;
        full = k->path;
    }
    *key = newHandle(s, full);
    return 0;
}

std::uint32_t regCreateKey(RegKey parent, const char16_t* path, RegKey* key) {
    if (!key) return kRegErrorInvalidParameter;
    *key = 0;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ensureLoaded(s)) return kRegErrorBadDatabase;
    std::string full;
    if (std::uint32_t error = resolve(s, parent, path, full)) return error;
    if (!isRootPath(full)) {
        // Every key above the new one exists as well, as on the device.
        bool added = false;
        std::string found;
        for (std::size_t pos = full.find('\\');; pos = full.find('\\', pos + 1)) {
            const std::string prefix = full.substr(0, pos);
            if (!isRootPath(prefix)) {
                Key* k = findKey(s, prefix);
                if (!k) {
                    s.keys.push_back(Key{prefix, {}});
                    k = &s.keys.back();
                    added = true;
                }
                found = k->path;
            }
            if (pos == std::string::npos) break;
        }
        full = found;
        if (added && !save(s)) {
            s.loaded = false;  // what the file holds stays the truth
            return kRegErrorBadDatabase;
        }
    }
    *key = newHandle(s, full);
    return 0;
}

std::uint32_t regCloseKey(RegKey key) {
    if (rootName(key)) return 0;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.handles.erase(key) ? 0 : kRegErrorInvalidHandle;
}

std::uint32_t regQueryValue(RegKey key, const char16_t* name, std::uint32_t* type, void* data,
                            std::uint32_t* size) {
    if (data && !size) return kRegErrorInvalidParameter;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ensureLoaded(s)) return kRegErrorBadDatabase;
    std::string path;
    if (std::uint32_t error = resolve(s, key, nullptr, path)) return error;
    std::string valueName;
    if (!toUtf8(name, valueName)) return kRegErrorNotFound;
    Key* k = isRootPath(path) ? nullptr : findKey(s, path);
    Value* v = k ? findValue(*k, valueName) : nullptr;
    if (!v) return kRegErrorNotFound;
    if (type) *type = v->type;
    const auto needed = static_cast<std::uint32_t>(v->data.size());
    if (data && *size < needed) {
        *size = needed;
        return kRegErrorMoreData;
    }
    if (data && needed) std::memcpy(data, v->data.data(), needed);
    if (size) *size = needed;
    return 0;
}

std::uint32_t regSetValue(RegKey key, const char16_t* name, std::uint32_t type, const void* data,
                          std::uint32_t size) {
    if (size && !data) return kRegErrorInvalidParameter;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ensureLoaded(s)) return kRegErrorBadDatabase;
    std::string path;
    if (std::uint32_t error = resolve(s, key, nullptr, path)) return error;
    if (isRootPath(path)) return kRegErrorInvalidParameter;  // the roots hold no values here
    std::string valueName;
    if (!toUtf8(name, valueName)) return kRegErrorInvalidParameter;
    Key* k = findKey(s, path);
    if (!k) return kRegErrorInvalidHandle;  // the key went away with another root
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Value* v = findValue(*k, valueName);
    // Writing what the store already holds changes nothing: the file is
    // not rewritten (callers such as the file associations write their
    // values again at every start).
    if (v && v->type == type && v->data.size() == size &&
        (size == 0 || std::memcmp(v->data.data(), bytes, size) == 0))
        return 0;
    if (!v) {
        k->values.push_back(Value{valueName, type, {}});
        v = &k->values.back();
    }
    v->type = type;
    v->data.assign(bytes, bytes + size);
    if (save(s)) return 0;
    s.loaded = false;  // what the file holds stays the truth
    return kRegErrorBadDatabase;
}

void regDiscardCache() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded = false;
    s.keys.clear();
}

}  // namespace platform
