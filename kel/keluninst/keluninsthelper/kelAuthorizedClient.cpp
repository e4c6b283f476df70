#include "kelAuthorizedClient.h"

#include "yxXml/yxcMarkup.h"

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

constexpr char kKey[] = "SMAuthorizedClients";

bool IsElement(const yxcMarkup& markup, const char* name)
{
    yxString current;
    return markup.GetNodeName(current) && current == name;
}

// With the cursor on the array: its only child, a non-empty string.
bool ReadOnlyString(yxcMarkup& markup, yxString& out)
{
    yxString value;
    if (!markup.FindChildNode("string") || !markup.GetNodeValue(value) || value.empty()) {
        return false;
    }
    // Nothing may follow it, and nothing may come before it.
    if (markup.FindNextNode()) {
        return false;
    }
    if (markup.FindPrevNode()) {
        return false;
    }
    out = value;
    return true;
}

} // namespace

bool kelfGetAuthorizedClient(const char* plist, std::size_t size, yxString& out)
{
    if (plist == nullptr || size == 0 || size > kelMAX_PLIST_SIZE) {
        return false;
    }
    yxcMarkup markup;
    if (!markup.XmlLoadMemory(yxString(plist, size)) || !markup.FindFirstNode("plist") ||
        !markup.FindChildNode("dict") || !markup.FindChildNode("key") || markup.FindPrevNode()) {
        return false;
    }

    // The dictionary alternates key and value from its first child on; walk it pair by pair.
    int found = 0;
    yxString requirement;
    do {
        yxString key;
        if (!IsElement(markup, "key") || !markup.GetNodeValue(key) || !markup.FindNextNode()) {
            return false;
        }
        if (key == kKey) {
            ++found;
            if (!IsElement(markup, "array") || !ReadOnlyString(markup, requirement) ||
                !markup.FindParentNode()) {
                return false;
            }
        }
    } while (markup.FindNextNode());

    if (found != 1) {
        return false;
    }
    out = requirement;
    return true;
}
