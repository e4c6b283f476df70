/*
 * Changes the tree around the cursor. It can insert a named child, or remove the cursor's node, a
 * matching child element or an attribute. Insertions move the cursor onto the new child, and
 * removing the cursor's node moves the cursor to the parent.
 */
#include "general/yxcMarkupImpl.h"

#include "general/yxfXmlSearch.h"
#include "yxCore/yxcStringUtil.h"

#include <locale>

namespace yx {
namespace cmn {

bool yxcMarkupImpl::InsertChild(const yxString& name, bool first)
{
    TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    // The Insert calls add a copy of this stack element and return that copy, or null on failure,
    // so the cursor is set from the return value.
    const TiXmlElement child(name);
    TiXmlNode* before = first ? element->FirstChild() : nullptr;
    TiXmlNode* inserted =
        before != nullptr ? element->InsertBeforeChild(before, child) : element->InsertEndChild(child);
    if (inserted == nullptr) {
        return false;
    }
    m_pCursor = inserted;
    m_bModified = true;
    return true;
}

bool yxcMarkupImpl::InsertChildEnd(const yxString& name)
{
    return InsertChild(name, false);
}

bool yxcMarkupImpl::InsertChildAfter(const yxString& name)
{
    // Appends at the end like InsertChildEnd, after passing the name through yxStringToMbs with
    // the classic locale.
    return InsertChild(yxcStringUtil::yxStringToMbs(name, std::locale::classic()), false);
}

bool yxcMarkupImpl::InsertChildBefore(const yxString& name)
{
    return InsertChild(name, true);
}

bool yxcMarkupImpl::RemoveCurrentNode()
{
    if (m_pCursor == nullptr || m_pCursor->Parent() == nullptr) {
        return false;
    }
    // The cursor moves to the parent before RemoveChild deletes the node, so it never points at
    // freed memory. Removing the top element leaves the cursor on the document, where
    // CurrentElement yields null.
    TiXmlNode* node = m_pCursor;
    m_pCursor = node->Parent();
    return m_pCursor->RemoveChild(node);
}

bool yxcMarkupImpl::RemoveChild(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    TiXmlNode* child = _yxfXmlSearch(element, name, attrName, attrValue);
    // A match that is not an element is left in place and reported as false.
    if (child == nullptr || child->ToElement() == nullptr || !element->RemoveChild(child)) {
        return false;
    }
    m_bModified = true;
    return true;
}

bool yxcMarkupImpl::RemoveAttribute(const yxString& attrName)
{
    TiXmlElement* element = CurrentElement();
    if (element == nullptr) {
        return false;
    }
    // The document is marked modified even when no attribute of that name existed.
    element->RemoveAttribute(attrName);
    m_bModified = true;
    return true;
}

} // namespace cmn
} // namespace yx
