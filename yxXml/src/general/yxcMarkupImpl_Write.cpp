/*
 * Turns the document into output: its own file, a printed string, or a given text parsed and saved
 * to a given path; it also trims text after its last '>'.
 */
#include "general/yxcMarkupImpl.h"

#include "general/yxfXmlParse.h"

namespace yx {
namespace cmn {

bool yxcMarkupImpl::XmlSaveFile() const
{
    // Nothing is saved while no cursor is set.
    if (m_pCursor == nullptr) {
        return false;
    }
    return m_doc.SaveFile();
}

bool yxcMarkupImpl::XmlGetString(yxString& out)
{
    TiXmlPrinter printer;
    m_doc.Accept(&printer);
    out = printer.Str();
    return !out.empty();
}

bool yxcMarkupImpl::XmlSaveString(const yxString& path, const yxString& text)
{
    if (path.empty()) {
        return false;
    }
    TiXmlDocument doc(path);
    // A separate document is parsed and saved; the loaded document stays untouched.
    _yxfXmlParse(doc, text.data(), text.size());
    if (doc.Error()) {
        return false;
    }
    return doc.SaveFile();
}

bool yxcMarkupImpl::Cleanup(const yxString& text, yxString& out)
{
    if (text.empty()) {
        return false;
    }
    const size_t last = text.rfind('>');
    if (last == yxString::npos) {
        out.clear();
        return false;
    }
    // For example, "<a/>xy" becomes "<a/>".
    out = text.substr(0, last + 1);
    return true;
}

} // namespace cmn
} // namespace yx
