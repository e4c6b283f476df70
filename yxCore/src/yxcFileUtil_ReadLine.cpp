#include "yxCore/yxcFileUtil.h"

#include "general/yxfPathGuard.h"
#include "yxCore/yxcStringList.h"
#include "yxCore/yxcStringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <vector>

namespace yx {
namespace cmn {

namespace {

// Owns the stream and getline's line buffer for one reading.
class LineReader {
public:
    explicit LineReader(FILE* stream) : m_pStream(stream) {}
    ~LineReader()
    {
        std::free(m_pLine);
        if (m_pStream != nullptr) {
            static_cast<void>(std::fclose(m_pStream));
        }
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool IsOpen() const { return m_pStream != nullptr; }
    bool AtEnd() const { return std::feof(m_pStream) != 0; }
    bool Failed() const { return std::ferror(m_pStream) != 0; }

    // The next line without its line feed; at the end of the stream, an empty line.
    yxString Next()
    {
        const ssize_t length = ::getline(&m_pLine, &m_nCapacity, m_pStream);
        if (length <= 0) {
            return yxString();
        }
        yxString line(m_pLine, static_cast<size_t>(length));
        if (line.back() == '\n') {
            line.pop_back();
        }
        return line;
    }

private:
    FILE* m_pStream;
    char* m_pLine = nullptr;
    size_t m_nCapacity = 0;
};

} // namespace

bool yxcFileUtil::ReadLine(const yxString& path, yxcStringList& list)
{
    if (!_yxfIsSystemText(path)) {
        return false;
    }
    LineReader reader(std::fopen(path.c_str(), "re"));
    if (!reader.IsOpen()) {
        return false;
    }
    // The end is tested before each read, so a final line feed yields one more, empty entry.
    std::vector<yxString> lines;
    while (!reader.AtEnd()) {
        yxString line = reader.Next();
        // A read error (a folder, a failing disk) would never reach the end: the list is
        // left as it was rather than given part of the file.
        if (reader.Failed()) {
            return false;
        }
        lines.push_back(yxcStringUtil::MbsToyxString(line, std::locale::classic()));
    }
    for (const yxString& line : lines) {
        list.Add(line);
    }
    return true;
}

} // namespace cmn
} // namespace yx
