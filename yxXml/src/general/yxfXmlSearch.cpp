/*
 * Finds a child of a node by name and, optionally, by an attribute.
 */
#include "general/yxfXmlSearch.h"

#include <tinyxml.h>

namespace yx {
namespace cmn {

TiXmlNode* _yxfXmlSearch(TiXmlNode* parent, const yxString& name, const yxString& attrName,
                         const yxString& attrValue)
{
    TiXmlNode* start = parent->FirstChild();
    while (start != nullptr && start->ValueStr() != name) {
        start = start->NextSibling();
    }
    // Without an attribute name, the first child named `name` is the answer.
    if (start == nullptr || attrName.empty()) {
        return start;
    }
    // From that child on, siblings of any name are tried, and nodes that are not elements are
    // skipped.
    for (TiXmlNode* node = start; node != nullptr; node = node->NextSibling()) {
        const TiXmlElement* element = node->ToElement();
        if (element == nullptr) {
            continue;
        }
        const yxString* value = element->Attribute(attrName);
        // An empty attrValue accepts any value.
        if (value != nullptr && (attrValue.empty() || *value == attrValue)) {
            return node;
        }
    }
    return nullptr;
}

} // namespace cmn
} // namespace yx
