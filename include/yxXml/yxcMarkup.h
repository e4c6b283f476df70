// An XML document held in memory with a cursor on one of its nodes.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

class TiXmlDocument;

namespace yx {
namespace cmn {

class yxcMarkupImpl;

// Wraps the TinyXML parser. The object owns the whole tree; the cursor only points into it and
// is reset to none whenever a load or XmlSetFile discards the tree.
// TinyXML parses and deletes nested elements recursively: with the usual 8 MiB stack it survives
// about 35,000 levels of nesting but not 40,000. Nothing here adds recursion of its own.
class yxcMarkup {
public:
    yxcMarkup();
    explicit yxcMarkup(bool utf8);
    virtual ~yxcMarkup();

    yxcMarkup(const yxcMarkup&) = delete;
    yxcMarkup& operator=(const yxcMarkup&) = delete;

    void SetUtf8(bool utf8);
    // The parser's own document; ownership stays here. Destroying nodes through it while the
    // cursor stands on them is the caller's fault.
    TiXmlDocument* GetDoc();

    bool IsXmlLoad() const;
    bool IsXmlNode() const;
    bool IsXmlModified() const;

    // Loading: the whole previous tree is discarded first.
    bool XmlLoadFile(const yxString& path);
    bool XmlLoadMemory(const yxString& text);
    // The same without a copy of a text the caller gives up: it is released as soon as the tree
    // holds it. A few bytes of spare capacity let the parser's padding go in place.
    bool XmlLoadMemory(yxString&& text);
    bool XmlSetFile(const yxString& path);

    // Writing.
    bool XmlSaveFile() const;
    bool XmlGetString(yxString& out);
    bool XmlSaveString(const yxString& path, const yxString& text);
    bool Cleanup(const yxString& text, yxString& out);

    // Cursor moves. `name` finds the first matching child; with a non-empty `attrName` that
    // child and every later sibling, whatever its name, are candidates for the attribute test.
    bool FindFirstNode(const yxString& name, const yxString& attrName = yxString(),
                       const yxString& attrValue = yxString());
    bool FindChildNode(const yxString& name, const yxString& attrName = yxString(),
                       const yxString& attrValue = yxString());
    bool FindCurrentNode(const yxString& name, const yxString& attrName = yxString(),
                         const yxString& attrValue = yxString());
    bool FindParentNode();
    bool FindNextNode();
    bool FindPrevNode();

    // The element under the cursor.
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

    // Structure. The three inserts add a child of the current element and move the cursor to
    // it: InsertChildEnd and InsertChildAfter as its last child, InsertChildBefore as its first.
    bool InsertChildEnd(const yxString& name);
    bool InsertChildAfter(const yxString& name);
    bool InsertChildBefore(const yxString& name);
    bool RemoveCurrentNode();
    bool RemoveChild(const yxString& name, const yxString& attrName = yxString(),
                     const yxString& attrValue = yxString());
    bool RemoveAttribute(const yxString& attrName);

private:
    yxcMarkupImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
