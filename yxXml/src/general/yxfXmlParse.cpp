#include "general/yxfXmlParse.h"

#include "general/yxfXmlReference.h"

#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace yx {
namespace cmn {

namespace {

// On a multi-byte lead byte at the very end the parser steps up to three bytes past the
// terminating zero before it looks again; zero bytes there stop it inside our buffer.
constexpr size_t kPadding = 4;

// Parses text[0, length), which is followed by kPadding zero bytes. Nothing reads a node's row
// and column, so the parser does not track them (a tab size below 1 turns that off).
void ParsePadded(TiXmlDocument& doc, const yxString& padded)
{
    doc.SetTabSize(0);
    doc.Parse(padded.c_str());
}

// The parser drops a text node that is only white space; a decoded "&nbsp;" can make one so.
bool IsBlank(const yxString& text)
{
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// One change to the plainly parsed tree, applied only once the whole tree has lined up: a new
// attribute value, a new text, a text to drop, or a declaration's three values.
struct Edit {
    TiXmlNode* node = nullptr;
    TiXmlAttribute* attribute = nullptr;
    bool remove = false;
    yxString value;
};

struct Edits {
    std::vector<Edit> values;
    std::vector<std::pair<TiXmlDeclaration*, TiXmlDeclaration>> declarations;
};

bool Decode(const yxString& plain, const yxString& marked, yxString& out)
{
    if (plain == marked) {
        out = plain;
        return true;
    }
    return _yxfDecodeXmlReferences(plain, marked, out);
}

bool CollectNodeEdits(TiXmlNode* plain, TiXmlNode* marked, Edits& edits)
{
    switch (plain->Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
        if (plain->ValueStr() != marked->ValueStr()) {
            return false;
        }
        TiXmlAttribute* a = plain->ToElement()->FirstAttribute();
        TiXmlAttribute* b = marked->ToElement()->FirstAttribute();
        for (; a != nullptr && b != nullptr; a = a->Next(), b = b->Next()) {
            if (a->NameTStr() != b->NameTStr()) {
                return false;
            }
            if (a->ValueStr() != b->ValueStr()) {
                Edit edit;
                edit.attribute = a;
                if (!_yxfDecodeXmlReferences(a->ValueStr(), b->ValueStr(), edit.value)) {
                    return false;
                }
                edits.values.push_back(std::move(edit));
            }
        }
        return a == nullptr && b == nullptr;
    }
    case TiXmlNode::TINYXML_TEXT: {
        TiXmlText* text = plain->ToText();
        if (text->CDATA() != marked->ToText()->CDATA()) {
            return false;
        }
        if (text->CDATA() || plain->ValueStr() == marked->ValueStr()) {
            return true;
        }
        Edit edit;
        edit.node = plain;
        if (!_yxfDecodeXmlReferences(plain->ValueStr(), marked->ValueStr(), edit.value)) {
            return false;
        }
        edit.remove = IsBlank(edit.value);
        edits.values.push_back(std::move(edit));
        return true;
    }
    case TiXmlNode::TINYXML_DECLARATION: {
        TiXmlDeclaration* a = plain->ToDeclaration();
        const TiXmlDeclaration* b = marked->ToDeclaration();
        yxString version;
        yxString encoding;
        yxString standalone;
        if (!Decode(a->Version(), b->Version(), version) || !Decode(a->Encoding(), b->Encoding(), encoding) ||
            !Decode(a->Standalone(), b->Standalone(), standalone)) {
            return false;
        }
        if (version != a->Version() || encoding != a->Encoding() || standalone != a->Standalone()) {
            edits.declarations.emplace_back(a, TiXmlDeclaration(version, encoding, standalone));
        }
        return true;
    }
    default:
        // Comments, unknown tags and the document keep their text as written: the parser
        // decodes nothing there, and the plain tree already holds it.
        return true;
    }
}

// Walks both trees side by side without recursion, so that depth costs no stack of ours.
bool CollectEdits(TiXmlDocument& plain, TiXmlDocument& marked, Edits& edits)
{
    std::vector<std::pair<TiXmlNode*, TiXmlNode*>> pending;
    pending.emplace_back(&plain, &marked);
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->Type() != b->Type() || !CollectNodeEdits(a, b, edits)) {
            return false;
        }
        TiXmlNode* x = a->FirstChild();
        TiXmlNode* y = b->FirstChild();
        for (; x != nullptr && y != nullptr; x = x->NextSibling(), y = y->NextSibling()) {
            pending.emplace_back(x, y);
        }
        if (x != nullptr || y != nullptr) {
            return false;
        }
    }
    return true;
}

void ApplyEdits(Edits& edits)
{
    for (Edit& edit : edits.values) {
        if (edit.attribute != nullptr) {
            edit.attribute->SetValue(edit.value);
        } else if (edit.remove) {
            edit.node->Parent()->RemoveChild(edit.node);
        } else {
            edit.node->SetValue(edit.value);
        }
    }
    for (auto& [declaration, decoded] : edits.declarations) {
        *declaration = decoded;
    }
}

} // namespace

bool _yxfXmlParse(TiXmlDocument& doc, const char* text, size_t length)
{
    const void* zero = std::memchr(text, '\0', length);
    if (zero != nullptr) {
        length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    }
    yxString copy;
    copy.reserve(length + kPadding);
    copy.assign(text, length);
    return _yxfXmlParse(doc, std::move(copy));
}

bool _yxfXmlParse(TiXmlDocument& doc, yxString&& text)
{
    const size_t length = std::strlen(text.c_str());
    text.resize(length);
    text.append(kPadding, '\0');
    ParsePadded(doc, text);

    // TinyXML knows five named references and drops the "&" of any other. Parsing a copy in
    // which the extra references carry a mark instead of "&" shows where the parser decoded
    // references; the two trees then give the decoded values. Only documents that contain an
    // extra reference pay for the second parse.
    yxString marked;
    const bool extra = _yxfMarkXmlReferences(text.data(), length, marked);
    yxString().swap(text);
    if (!extra) {
        return true;
    }
    marked.append(kPadding, '\0');
    TiXmlDocument markedDoc;
    ParsePadded(markedDoc, marked);
    Edits edits;
    if (!CollectEdits(doc, markedDoc, edits)) {
        return false;
    }
    ApplyEdits(edits);
    return true;
}

} // namespace cmn
} // namespace yx
