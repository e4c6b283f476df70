// The authorized-client requirement as the helper's Info property list states it.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>

// Largest property list the helper reads; its own is far smaller.
inline constexpr std::size_t kelMAX_PLIST_SIZE = 64 * 1024;

// The one string of the SMAuthorizedClients array of an XML property list. False (out
// untouched) when the text is larger than kelMAX_PLIST_SIZE or not XML, when the top-level
// dictionary holds the key not exactly once, or when its value is not an array of exactly one
// non-empty string.
bool kelfGetAuthorizedClient(const char* plist, std::size_t size, yx::cmn::yxString& out);
