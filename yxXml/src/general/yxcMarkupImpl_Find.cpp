/*
 * Moves the cursor through the tree. Each call returns false and keeps the cursor where it was
 * when there is no cursor or no target. Only FindFirstNode works without a cursor, because it
 * searches from the document.
 */
#include "general/yxcMarkupImpl.h"

#include "general/yxfXmlSearch.h"

namespace yx {
namespace cmn {

namespace {

// Moves `cursor` to `target` when there is one.
bool MoveTo(TiXmlNode*& cursor, TiXmlNode* target)
{
    if (target == nullptr) {
        return false;
    }
    cursor = target;
    return true;
}

} // namespace

bool yxcMarkupImpl::FindFirstNode(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    return MoveTo(m_pCursor, _yxfXmlSearch(&m_doc, name, attrName, attrValue));
}

bool yxcMarkupImpl::FindChildNode(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    if (m_pCursor == nullptr) {
        return false;
    }
    return MoveTo(m_pCursor, _yxfXmlSearch(m_pCursor, name, attrName, attrValue));
}

bool yxcMarkupImpl::FindCurrentNode(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    if (m_pCursor == nullptr || m_pCursor->Parent() == nullptr) {
        return false;
    }
    // The search starts from the cursor's parent rather than from the cursor itself.
    return MoveTo(m_pCursor, _yxfXmlSearch(m_pCursor->Parent(), name, attrName, attrValue));
}

bool yxcMarkupImpl::FindParentNode()
{
    // Moving up from a top element reaches the document node, on which the element-based calls
    // then fail.
    return m_pCursor != nullptr && MoveTo(m_pCursor, m_pCursor->Parent());
}

bool yxcMarkupImpl::FindNextNode()
{
    return m_pCursor != nullptr && MoveTo(m_pCursor, m_pCursor->NextSibling());
}

bool yxcMarkupImpl::FindPrevNode()
{
    return m_pCursor != nullptr && MoveTo(m_pCursor, m_pCursor->PreviousSibling());
}

} // namespace cmn
} // namespace yx
