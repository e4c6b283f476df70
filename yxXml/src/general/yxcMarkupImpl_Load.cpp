#include "general/yxcMarkupImpl.h"

#include "general/yxfXmlParse.h"
#include "yxCore/yxcFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace yx {
namespace cmn {

namespace {

// Reads the whole file at `path`. False when it cannot be opened or does not fit a byte count.
bool ReadWholeFile(const yxString& path, yxString& bytes)
{
    yxcFile file;
    if (!file.Open(path, yxFILE_OPEN_LOAD)) {
        return false;
    }
    const uint64_t size = file.GetSize();
    if (size >= std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const uint32_t got = file.Read(&bytes[done], static_cast<uint32_t>(bytes.size() - done));
        if (got == 0) {
            break;
        }
        done += got;
    }
    bytes.resize(done);
    return true;
}

// The parser's file loader reads "\r\n" and a lone "\r" as "\n", and stops at a zero byte.
yxString NormaliseLineEnds(const yxString& bytes)
{
    yxString out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] != '\r') {
            out += bytes[i];
            continue;
        }
        out += '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
    }
    return out;
}

} // namespace

bool yxcMarkupImpl::XmlLoadFile(const yxString& path)
{
    // The file is read once here, for the UTF-8 test and for parsing, rather than a second
    // time by the parser's own loader: the step that decodes the extra references needs the
    // text, and a buffer of ours can end with the padding the parser needs.
    yxString bytes;
    const bool opened = !path.empty() && ReadWholeFile(path, bytes);
    if (!bytes.empty()) {
        const auto length =
            static_cast<int32_t>(std::min<size_t>(bytes.size(), std::numeric_limits<int32_t>::max()));
        if (IsUTF8(reinterpret_cast<const unsigned char*>(bytes.data()), length)) {
            m_bUtf8 = true;
        }
    }

    m_bLoaded = false;
    ResetDocument(path.empty() ? m_doc.ValueStr() : path);
    if (path.empty()) {
        return false;
    }
    if (!opened) {
        m_doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (bytes.empty()) {
        m_doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const yxString text = NormaliseLineEnds(bytes);
    _yxfXmlParse(m_doc, text.data(), text.size());
    m_bLoaded = !m_doc.Error();
    return m_bLoaded;
}

bool yxcMarkupImpl::XmlLoadMemory(const yxString& text)
{
    // The copy leaves room for the parser's padding.
    yxString copy;
    copy.reserve(text.size() + 16);
    copy.assign(text);
    return XmlLoadMemory(std::move(copy));
}

bool yxcMarkupImpl::XmlLoadMemory(yxString&& text)
{
    m_bLoaded = false;
    ResetDocument(m_doc.ValueStr());
    if (text.empty()) {
        return false;
    }
    // A parser error is deliberately not reported: the tree keeps what was read before it.
    _yxfXmlParse(m_doc, std::move(text));
    m_bLoaded = true;
    return true;
}

bool yxcMarkupImpl::XmlSetFile(const yxString& path)
{
    if (path.empty()) {
        return false;
    }
    ResetDocument(path);
    return true;
}

} // namespace cmn
} // namespace yx
