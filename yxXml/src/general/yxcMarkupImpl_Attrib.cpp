/*
 * Reads and writes the attributes and text of the node under the cursor. Most calls first resolve
 * the cursor through CurrentElement, so a null cursor or a node that is not an element makes them
 * return false. SetNodeText instead works from the raw cursor. The attribute setters mark the
 * document modified, and the number setters format the value as text and go through SetAttribText.
 */
#include "general/yxcMarkupImpl.h"

#include <cstdio>

namespace yx {
namespace cmn {

bool yxcMarkupImpl::GetAttribText(const yxString& attrName, yxString& out) const
{
    const TiXmlElement* element = CurrentElement();
    // TinyXML's string overload returns null for a missing attribute, and that is reported as
    // false.
    const yxString* value = element != nullptr ? element->Attribute(attrName) : nullptr;
    if (value == nullptr) {
        return false;
    }
    // A decoded "&#0;" can put a zero byte into a value; readers see the text before it.
    out.assign(value->c_str());
    return true;
}

bool yxcMarkupImpl::GetAttribInt(const yxString& attrName, int& out) const
{
    const TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    int value = 0;
    const int result = element->QueryIntAttribute(attrName, &value);
    // Only a missing attribute fails. A value that does not parse, such as "abc", still returns
    // true but leaves out unchanged, so callers should preset out to a default.
    if (result == TIXML_NO_ATTRIBUTE) {
        return false;
    }
    if (result == TIXML_SUCCESS) {
        out = value;
    }
    return true;
}

bool yxcMarkupImpl::GetAttribDouble(const yxString& attrName, double& out) const
{
    const TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    // Same outcome rules as GetAttribInt: an unparsable value returns true and leaves out as it
    // was.
    double value = 0;
    const int result = element->QueryDoubleAttribute(attrName, &value);
    if (result == TIXML_NO_ATTRIBUTE) {
        return false;
    }
    if (result == TIXML_SUCCESS) {
        out = value;
    }
    return true;
}

bool yxcMarkupImpl::GetNodeValue(yxString& out) const
{
    const TiXmlElement* element = CurrentElement();
    const TiXmlNode* child = element != nullptr ? element->FirstChild() : nullptr;
    // Only the first child is examined. <a><!--c-->x</a> fails because its first child is a
    // comment, even though text follows.
    if (child == nullptr || child->ToText() == nullptr) {
        return false;
    }
    out = child->ValueStr();
    return true;
}

bool yxcMarkupImpl::GetNodeName(yxString& out) const
{
    const TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    out = element->ValueStr();
    return true;
}

bool yxcMarkupImpl::SetAttribText(const yxString& attrName, const yxString& value)
{
    TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    // Replaces an existing value of that name, or adds the attribute if it is absent.
    element->SetAttribute(attrName, value);
    m_bModified = true;
    return true;
}

bool yxcMarkupImpl::SetAttribInt(const yxString& attrName, int value)
{
    // A 32-bit int needs at most 11 characters, such as "-2147483648", plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetAttribText(attrName, text);
}

bool yxcMarkupImpl::SetAttribDouble(const yxString& attrName, double value)
{
    // "%g" never needs more than a sign, 17 digits, a point and a four-digit exponent.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return SetAttribText(attrName, text);
}

bool yxcMarkupImpl::SetNodeValue(const yxString& value) const
{
    return SetNodeText(value, false);
}

bool yxcMarkupImpl::SetNodeCDATA(const yxString& value) const
{
    return SetNodeText(value, true);
}

bool yxcMarkupImpl::SetNodeText(const yxString& value, bool cdata) const
{
    if (m_pCursor == nullptr) {
        return false;
    }
    // An existing first child must be text, and it is rewritten in place. With cdata false, an
    // existing CDATA flag is kept, so SetNodeValue on a CDATA node still writes CDATA.
    TiXmlNode* first = m_pCursor->FirstChild();
    if (first != nullptr) {
        TiXmlText* text = first->ToText();
        if (text == nullptr) {
            return false;
        }
        text->SetValue(value);
        if (cdata) {
            text->SetCDATA(true);
        }
        return true;
    }
    // A new text child is added only under an element, never under the document or another node
    // type.
    if (m_pCursor->ToElement() == nullptr) {
        return false;
    }
    // LinkEndChild takes ownership of the heap node, so it is not deleted here.
    TiXmlText* text = new TiXmlText(value);
    text->SetCDATA(cdata);
    m_pCursor->LinkEndChild(text);
    return true;
}

} // namespace cmn
} // namespace yx
