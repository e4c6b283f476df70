// The state of a systemd unit, as systemd reports it, for tools that explain the service.
#pragma once

#include <string>

namespace yx {
namespace plat {

// "<ActiveState> (<SubState>)" of unit (for example "active (listening)"), or "not loaded"
// when systemd knows no such unit. False when the system was not booted with systemd or its
// bus cannot be asked; why (may be null) then gets which, and is left alone on success. Reads
// only: it starts, loads into memory or changes nothing that systemd would not load for any
// reader of the unit's properties.
bool yxfSvcUnitState(const std::string& unit, std::string& state, std::string* why = nullptr);

} // namespace plat
} // namespace yx
