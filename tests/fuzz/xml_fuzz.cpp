// Any bytes as a document: load them, walk every node with the cursor while checking that it
// stands where TinyXML's own links say, read what each node offers, print and reload.
#include "yxFuzzCheck.h"
#include "yxXml/yxcMarkup.h"

#include "general/yxfXmlParse.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {
void ReadNode(const yxcMarkup& m, const TiXmlNode* node)
{
    yxString text;
    int number = 0;
    double real = 0;
    const TiXmlElement* element = node->ToElement();
    yxfFuzzCheck(m.GetNodeName(text) == (element != nullptr));
    if (element == nullptr) {
        yxfFuzzCheck(!m.GetAttribText("a", text));
        return;
    }
    yxfFuzzCheck(text == element->ValueStr());
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        yxfFuzzCheck(m.GetAttribText(a->NameTStr(), text));
        yxfFuzzCheck(m.GetAttribInt(a->NameTStr(), number));
        yxfFuzzCheck(m.GetAttribDouble(a->NameTStr(), real));
    }
    m.GetNodeValue(text);
}

// Depth-first through the cursor alone, using TinyXML's links only to know where to go and to
// check where the cursor arrived.
void Walk(yxcMarkup& m)
{
    TiXmlDocument* doc = m.GetDoc();
    const TiXmlNode* node = doc->FirstChild();
    if (node == nullptr) {
        return;
    }
    yxfFuzzCheck(m.FindFirstNode(node->ValueStr()));
    while (node != doc) {
        ReadNode(m, node);
        if (node->FirstChild() != nullptr) {
            yxfFuzzCheck(m.FindChildNode(node->FirstChild()->ValueStr()));
            node = node->FirstChild();
            continue;
        }
        while (node != doc && node->NextSibling() == nullptr) {
            yxfFuzzCheck(m.FindParentNode());
            node = node->Parent();
        }
        if (node != doc) {
            yxfFuzzCheck(m.FindNextNode());
            node = node->NextSibling();
        }
    }
    yxfFuzzCheck(!m.FindParentNode());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The extra-reference step must always line up with the parser's own reading.
    TiXmlDocument doc;
    yxfFuzzCheck(yx::cmn::_yxfXmlParse(doc, text.data(), text.size()));

    yxcMarkup m;
    if (!m.XmlLoadMemory(text)) {
        return 0;
    }
    Walk(m);

    yxString printed;
    if (m.XmlGetString(printed)) {
        yxString trimmed;
        m.Cleanup(printed, trimmed);
        yxcMarkup again;
        yxfFuzzCheck(again.XmlLoadMemory(printed));
        Walk(again);
    }

    // Edits on whatever the cursor can reach first.
    if (m.FindFirstNode(m.GetDoc()->FirstChild() != nullptr ? m.GetDoc()->FirstChild()->ValueStr()
                                                            : yxString())) {
        m.SetAttribText("k", text.substr(0, 8));
        m.InsertChildBefore("n");
        m.SetNodeCDATA("c");
        m.RemoveCurrentNode();
        m.RemoveChild("n", "k");
        m.XmlGetString(printed);
    }
    return 0;
}
