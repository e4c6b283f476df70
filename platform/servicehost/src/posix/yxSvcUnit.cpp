/*
 * Reports a systemd unit's state by asking systemd over the system bus for the unit's LoadState,
 * then its ActiveState and SubState. It returns "not loaded (load)" or "active (sub)". Every
 * failure to ask returns false and, when why is given, puts a sentence there saying what went
 * wrong.
 */
#include "plat/yxSvcUnit.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace yx {
namespace plat {

namespace {

constexpr char kSystemd[] = "org.freedesktop.systemd1";
constexpr char kUnitInterface[] = "org.freedesktop.systemd1.Unit";

// Flushes pending messages before closing and dropping the bus, so the unique_ptr releases it on
// every return path.
struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

// A failure to ask: why (may be null) gets the sentence.
bool Unanswered(const std::string& sentence, std::string* why)
{
    if (why != nullptr) {
        *why = sentence;
    }
    return false;
}

// why (may be null) gets systemd's words when it does not answer.
bool Property(sd_bus* bus, const char* object, const char* name, std::string& out, std::string* why)
{
    sd_bus_error error{}; // SD_BUS_ERROR_NULL is a C compound literal
    char* value = nullptr;
    const int r = sd_bus_get_property_string(bus, kSystemd, object, kUnitInterface, name, &error, &value);
    if (r < 0) {
        const std::string sentence = std::string("systemd does not answer: ") +
                                     (error.message != nullptr ? error.message : std::strerror(-r));
        sd_bus_error_free(&error);
        return Unanswered(sentence, why);
    }
    // A null string on success becomes an empty one; free accepts null.
    out = value != nullptr ? value : "";
    std::free(value);
    return true;
}

} // namespace

bool yxfSvcUnitState(const std::string& unit, std::string& state, std::string* why)
{
    if (sd_booted() <= 0) {
        return Unanswered("the system was not booted with systemd", why);
    }
    sd_bus* raw = nullptr;
    const int r = sd_bus_open_system(&raw);
    if (r < 0) {
        return Unanswered(std::string("the system bus cannot be reached: ") + std::strerror(-r), why);
    }
    const std::unique_ptr<sd_bus, BusUnref> bus(raw);
    char* object = nullptr;
    // Unit names hold characters such as '.' and '-' that object paths may not, so the name is
    // escaped into a path under systemd's unit prefix.
    if (sd_bus_path_encode("/org/freedesktop/systemd1/unit", unit.c_str(), &object) < 0) {
        return Unanswered("the unit name cannot be encoded", why);
    }
    const std::unique_ptr<char, decltype(&std::free)> path(object, &std::free);
    std::string load;
    std::string active;
    std::string sub;
    if (!Property(bus.get(), path.get(), "LoadState", load, why)) {
        return false;
    }
    // A unit that is not loaded is reported by its load state alone, e.g. "not loaded
    // (not-found)".
    if (load != "loaded") {
        state = "not loaded (" + load + ")";
        return true;
    }
    if (!Property(bus.get(), path.get(), "ActiveState", active, why) ||
        !Property(bus.get(), path.get(), "SubState", sub, why)) {
        return false;
    }
    // For example "active (running)".
    state = active + " (" + sub + ")";
    return true;
}

} // namespace plat
} // namespace yx
