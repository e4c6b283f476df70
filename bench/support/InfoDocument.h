// An installation-information document of a chosen size, and the integrity check's walk over it
// written twice: through yxcMarkup and directly on TinyXML. The benchmarks measure both walks;
// the markup tests check that they agree, so the figures compare like with like.
#pragma once

#include "yxXml/yxcMarkup.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

namespace infodoc {

const char* const kProgram = "keluninst";

inline std::string DirPath(int dir)
{
    char text[32];
    std::snprintf(text, sizeof text, "KEL/dir_%04d", dir);
    return text;
}

inline std::string FileName(int file)
{
    char text[32];
    std::snprintf(text, sizeof text, "bin/file_%06d.dylib", file);
    return text;
}

inline std::string Hash(int file)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hash(64, '0');
    unsigned value = static_cast<unsigned>(file) * 2654435761u;
    for (char& c : hash) {
        value = value * 1103515245u + 12345u;
        c = kHex[(value >> 16) & 15];
    }
    return hash;
}

// The full relative path of the last entry, the one the walk has to reach.
inline std::string LastEntry(int dirs, int filesPerDir)
{
    return DirPath(dirs - 1) + "/" + FileName(dirs * filesPerDir - 1);
}

// `dirs` directory entries of `filesPerDir` file entries each, all for kProgram. `extra` is put
// into every file's version attribute, so that a caller can add references to decode.
inline std::string Make(int dirs, int filesPerDir, const std::string& extra = std::string())
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policy>\n"
                      "    <version>0001.0005.0000.0000</version>\n    <files_info>\n";
    int file = 0;
    for (int d = 0; d < dirs; ++d) {
        doc += "        <directory_info name=\"";
        doc += kProgram;
        doc += "\" path=\"" + DirPath(d) + "\">\n";
        for (int f = 0; f < filesPerDir; ++f, ++file) {
            doc += "            <file_info name=\"" + FileName(file) + "\" hash=\"" + Hash(file) +
                   "\" version=\"0001.0002.0000.0012" + extra + "\" />\n";
        }
        doc += "        </directory_info>\n";
    }
    doc += "    </files_info>\n</policy>\n";
    return doc;
}

// The integrity check's walk through the cursor: the hash of the entry whose "path/name" is
// `target`, or "" when it is not found.
inline std::string WalkMarkup(yx::cmn::yxcMarkup& m, const std::string& text, const std::string& target)
{
    if (!m.XmlLoadMemory(text) || !m.FindFirstNode("policy") || !m.FindChildNode("files_info") ||
        !m.FindChildNode("directory_info")) {
        return "";
    }
    for (;;) {
        std::string name;
        std::string path;
        if (!m.GetAttribText("name", name)) {
            return "";
        }
        if (name == kProgram) {
            if (!m.GetAttribText("path", path) || !m.FindChildNode("file_info")) {
                return "";
            }
            std::string file;
            while (m.GetAttribText("name", file)) {
                std::string hash;
                if (path + "/" + file == target) {
                    return m.GetAttribText("hash", hash) ? hash : "";
                }
                if (!m.FindNextNode()) {
                    break;
                }
            }
            m.FindParentNode();
        }
        if (!m.FindNextNode()) {
            return "";
        }
    }
}

// The same walk written on TinyXML's own interface, after its own Parse.
inline std::string WalkTinyXml(const std::string& text, const std::string& target)
{
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    TiXmlNode* node = doc.FirstChild("policy");
    node = node != nullptr ? node->FirstChild("files_info") : nullptr;
    node = node != nullptr ? node->FirstChild("directory_info") : nullptr;
    for (; node != nullptr; node = node->NextSibling()) {
        const TiXmlElement* dir = node->ToElement();
        const std::string* name = dir != nullptr ? dir->Attribute(std::string("name")) : nullptr;
        if (name == nullptr) {
            return "";
        }
        if (*name != kProgram) {
            continue;
        }
        const std::string* path = dir->Attribute(std::string("path"));
        TiXmlNode* entry = node->FirstChild("file_info");
        if (path == nullptr || entry == nullptr) {
            return "";
        }
        for (; entry != nullptr; entry = entry->NextSibling()) {
            const TiXmlElement* fileEntry = entry->ToElement();
            const std::string* file =
                fileEntry != nullptr ? fileEntry->Attribute(std::string("name")) : nullptr;
            if (file == nullptr) {
                break;
            }
            if (*path + "/" + *file == target) {
                const std::string* hash = fileEntry->Attribute(std::string("hash"));
                return hash != nullptr ? *hash : "";
            }
        }
    }
    return "";
}

} // namespace infodoc
