/*
 * Forwards every public call to a yxcMarkupImpl that the object owns through m_pImpl, so callers
 * see only this thin front. Each constructor creates the implementation with a pointer back to
 * this object and the UTF-8 flag, and the destructor frees it. No other state lives here, so
 * loading, searching, reading, editing and saving all act on the one document the implementation
 * holds.
 */
#include "yxXml/yxcMarkup.h"

#include "general/yxcMarkupImpl.h"

#include <utility>

namespace yx {
namespace cmn {

// Starts with the UTF-8 flag off; loading a file whose bytes pass the UTF-8 test can turn it on.
yxcMarkup::yxcMarkup() : m_pImpl(new yxcMarkupImpl(this, false)) {}

yxcMarkup::yxcMarkup(bool utf8) : m_pImpl(new yxcMarkupImpl(this, utf8)) {}

yxcMarkup::~yxcMarkup()
{
    yxfSafeDelete(m_pImpl);
}

void yxcMarkup::SetUtf8(bool utf8)
{
    m_pImpl->SetUtf8(utf8);
}
TiXmlDocument* yxcMarkup::GetDoc()
{
    return m_pImpl->GetDoc();
}
bool yxcMarkup::IsXmlLoad() const
{
    return m_pImpl->IsXmlLoad();
}
bool yxcMarkup::IsXmlNode() const
{
    return m_pImpl->IsXmlNode();
}
bool yxcMarkup::IsXmlModified() const
{
    return m_pImpl->IsXmlModified();
}

// False for an empty path, an unreadable or empty file, or a parser error. The file is read once,
// cut at any zero byte, and its line ends are made '\n' before parsing.
bool yxcMarkup::XmlLoadFile(const yxString& path)
{
    return m_pImpl->XmlLoadFile(path);
}
bool yxcMarkup::XmlLoadMemory(const yxString& text)
{
    // The text is copied with room to spare and then parsed like the overload below. The result is
    // true for any non-empty text, even when parsing stopped on an error.
    return m_pImpl->XmlLoadMemory(text);
}
bool yxcMarkup::XmlLoadMemory(yxString&& text)
{
    // The text is moved so the parser can pad it in place and release it once the tree holds it.
    return m_pImpl->XmlLoadMemory(std::move(text));
}
bool yxcMarkup::XmlSetFile(const yxString& path)
{
    // Resets the document under the new path without reading it; false only for an empty path.
    return m_pImpl->XmlSetFile(path);
}
bool yxcMarkup::XmlSaveFile() const
{
    // False while no cursor is set.
    return m_pImpl->XmlSaveFile();
}
bool yxcMarkup::XmlGetString(yxString& out)
{
    // False when the printed document is empty.
    return m_pImpl->XmlGetString(out);
}

bool yxcMarkup::XmlSaveString(const yxString& path, const yxString& text)
{
    // Parses text into a separate document and saves it to path; the loaded document is not
    // changed.
    return m_pImpl->XmlSaveString(path, text);
}

bool yxcMarkup::Cleanup(const yxString& text, yxString& out)
{
    return m_pImpl->Cleanup(text, out);
}

bool yxcMarkup::FindFirstNode(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    return m_pImpl->FindFirstNode(name, attrName, attrValue);
}

bool yxcMarkup::FindChildNode(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    return m_pImpl->FindChildNode(name, attrName, attrValue);
}

bool yxcMarkup::FindCurrentNode(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    return m_pImpl->FindCurrentNode(name, attrName, attrValue);
}

bool yxcMarkup::FindParentNode()
{
    return m_pImpl->FindParentNode();
}
bool yxcMarkup::FindNextNode()
{
    return m_pImpl->FindNextNode();
}
bool yxcMarkup::FindPrevNode()
{
    return m_pImpl->FindPrevNode();
}

bool yxcMarkup::GetAttribText(const yxString& attrName, yxString& out) const
{
    return m_pImpl->GetAttribText(attrName, out);
}

bool yxcMarkup::GetAttribInt(const yxString& attrName, int& out) const
{
    return m_pImpl->GetAttribInt(attrName, out);
}

bool yxcMarkup::GetAttribDouble(const yxString& attrName, double& out) const
{
    return m_pImpl->GetAttribDouble(attrName, out);
}

bool yxcMarkup::GetNodeValue(yxString& out) const
{
    return m_pImpl->GetNodeValue(out);
}
bool yxcMarkup::GetNodeName(yxString& out) const
{
    return m_pImpl->GetNodeName(out);
}

bool yxcMarkup::SetAttribText(const yxString& attrName, const yxString& value)
{
    return m_pImpl->SetAttribText(attrName, value);
}

bool yxcMarkup::SetAttribInt(const yxString& attrName, int value)
{
    return m_pImpl->SetAttribInt(attrName, value);
}

bool yxcMarkup::SetAttribDouble(const yxString& attrName, double value)
{
    return m_pImpl->SetAttribDouble(attrName, value);
}

bool yxcMarkup::SetNodeValue(const yxString& value) const
{
    return m_pImpl->SetNodeValue(value);
}
bool yxcMarkup::SetNodeCDATA(const yxString& value) const
{
    return m_pImpl->SetNodeCDATA(value);
}

bool yxcMarkup::InsertChildEnd(const yxString& name)
{
    return m_pImpl->InsertChildEnd(name);
}
bool yxcMarkup::InsertChildAfter(const yxString& name)
{
    return m_pImpl->InsertChildAfter(name);
}
bool yxcMarkup::InsertChildBefore(const yxString& name)
{
    return m_pImpl->InsertChildBefore(name);
}
bool yxcMarkup::RemoveCurrentNode()
{
    return m_pImpl->RemoveCurrentNode();
}

bool yxcMarkup::RemoveChild(const yxString& name, const yxString& attrName, const yxString& attrValue)
{
    return m_pImpl->RemoveChild(name, attrName, attrValue);
}

bool yxcMarkup::RemoveAttribute(const yxString& attrName)
{
    return m_pImpl->RemoveAttribute(attrName);
}

} // namespace cmn
} // namespace yx
