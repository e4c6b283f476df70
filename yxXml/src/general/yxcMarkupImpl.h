// The markup document behind yxcMarkup: the parser's tree, a cursor into it and three flags.
#pragma once

#include "yxCore/yxfCore.h"

#include <tinyxml.h>

#include <cstdint>

namespace yx {
namespace cmn {

class yxcMarkup;

class yxcMarkupImpl {
public:
    yxcMarkupImpl(yxcMarkup* owner, bool utf8);
    ~yxcMarkupImpl();

    yxcMarkupImpl(const yxcMarkupImpl&) = delete;
    yxcMarkupImpl& operator=(const yxcMarkupImpl&) = delete;

    void SetUtf8(bool utf8);
    bool IsUtf8() const;
    TiXmlDocument* GetDoc();

    bool IsXmlLoad() const;
    bool IsXmlNode() const;
    bool IsXmlModified() const;

    bool XmlLoadFile(const yxString& path);
    bool XmlLoadMemory(const yxString& text);
    bool XmlLoadMemory(yxString&& text);
    bool XmlSetFile(const yxString& path);

    bool XmlSaveFile() const;
    bool XmlGetString(yxString& out);
    bool XmlSaveString(const yxString& path, const yxString& text);
    bool Cleanup(const yxString& text, yxString& out);

    bool FindFirstNode(const yxString& name, const yxString& attrName, const yxString& attrValue);
    bool FindChildNode(const yxString& name, const yxString& attrName, const yxString& attrValue);
    bool FindCurrentNode(const yxString& name, const yxString& attrName, const yxString& attrValue);
    bool FindParentNode();
    bool FindNextNode();
    bool FindPrevNode();

    bool GetAttribText(const yxString& attrName, yxString& out) const;
    bool GetAttribInt(const yxString& attrName, int& out) const;
    bool GetAttribDouble(const yxString& attrName, double& out) const;
    bool GetNodeValue(yxString& out) const;
    bool GetNodeName(yxString& out) const;
    bool SetAttribText(const yxString& attrName, const yxString& value);
    bool SetAttribInt(const yxString& attrName, int value);
    bool SetAttribDouble(const yxString& attrName, double value);
    bool SetNodeValue(const yxString& value) const;
    bool SetNodeCDATA(const yxString& value) const;

    bool InsertChildEnd(const yxString& name);
    bool InsertChildAfter(const yxString& name);
    bool InsertChildBefore(const yxString& name);
    bool RemoveCurrentNode();
    bool RemoveChild(const yxString& name, const yxString& attrName, const yxString& attrValue);
    bool RemoveAttribute(const yxString& attrName);

private:
    friend class yxcMarkupImplTest;

    // True for bytes that hold at least one well-formed multi-byte UTF-8 sequence and nothing
    // malformed, or that start with the UTF-8 byte-order mark. A length of 0 means `bytes` is
    // zero-terminated.
    static bool IsUTF8(const unsigned char* bytes, int32_t length);

    // Discards every node and parser state, keeping `name` as the document's file name. The
    // cursor goes with the tree it pointed into.
    void ResetDocument(const yxString& name);
    // The cursor's node when it is an element, else none.
    TiXmlElement* CurrentElement() const;
    bool SetNodeText(const yxString& value, bool cdata) const;
    bool InsertChild(const yxString& name, bool first);

    yxcMarkup* m_pOwner;
    TiXmlDocument m_doc;
    TiXmlNode* m_pCursor;
    bool m_bModified;
    bool m_bLoaded;
    bool m_bUtf8;
};

} // namespace cmn
} // namespace yx
