#include "general/yxcMarkupImpl.h"

namespace yx {
namespace cmn {

yxcMarkupImpl::yxcMarkupImpl(yxcMarkup* owner, bool utf8)
    : m_pOwner(owner), m_pCursor(nullptr), m_bModified(false), m_bLoaded(false), m_bUtf8(utf8)
{
    static_cast<void>(m_pOwner);
}

yxcMarkupImpl::~yxcMarkupImpl() = default;

void yxcMarkupImpl::SetUtf8(bool utf8)
{
    m_bUtf8 = utf8;
}

bool yxcMarkupImpl::IsUtf8() const
{
    return m_bUtf8;
}

TiXmlDocument* yxcMarkupImpl::GetDoc()
{
    return &m_doc;
}

bool yxcMarkupImpl::IsXmlLoad() const
{
    return m_bLoaded;
}

bool yxcMarkupImpl::IsXmlNode() const
{
    return m_pCursor != nullptr;
}

bool yxcMarkupImpl::IsXmlModified() const
{
    return m_bModified;
}

void yxcMarkupImpl::ResetDocument(const yxString& name)
{
    // Assigning a fresh document also forgets a byte-order mark seen on an earlier input, so
    // that saving writes one only when the current input had it.
    m_pCursor = nullptr;
    m_doc = TiXmlDocument(name);
}

TiXmlElement* yxcMarkupImpl::CurrentElement() const
{
    return m_pCursor != nullptr ? m_pCursor->ToElement() : nullptr;
}

} // namespace cmn
} // namespace yx
