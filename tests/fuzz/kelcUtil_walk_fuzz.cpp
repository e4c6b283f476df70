// The information-document walk over arbitrary plaintext: the first line is the program name,
// the rest the document. Both match modes, the record walk, the hash test, and the edits the
// writers make.
#include "kelcInfoWalk.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string program = newline == std::string::npos ? "" : input.substr(0, newline);
    const std::string text = newline == std::string::npos ? input : input.substr(newline + 1);

    for (kel::cmn::keleEntryMatch match :
         {kel::cmn::keleEntryMatch::Contains, kel::cmn::keleEntryMatch::Exact}) {
        kel::cmn::kelsINFO_DOCUMENT doc;
        // A file that exists and hashes to "", and an information file whose folder exists.
        doc.filePath = "/dev/null";
        doc.infoPath = "/dev/kelinfo.yxc";
        if (!doc.markup.XmlLoadMemory(text) || !doc.markup.FindFirstNode("policy")) {
            continue;
        }
        switch (kel::cmn::_kelfFindFileEntry(doc, program, match)) {
        case kel::cmn::keleEntrySearch::Found:
            (void)kel::cmn::_kelfEntryHashMatches(doc, "");
            (void)doc.markup.RemoveCurrentNode();
            break;
        case kel::cmn::keleEntrySearch::Exhausted:
            (void)doc.markup.InsertChildEnd("file_info");
            (void)doc.markup.SetAttribText("name", "x");
            break;
        case kel::cmn::keleEntrySearch::NoFolder:
        case kel::cmn::keleEntrySearch::Failed:
            break;
        }
        std::string printed;
        (void)doc.markup.XmlGetString(printed);
    }

    // Every entry under the program, as the record list reads them.
    kel::cmn::kelsINFO_DOCUMENT doc;
    doc.infoPath = "/dev/kelinfo.yxc";
    if (doc.markup.XmlLoadMemory(text) && doc.markup.FindFirstNode("policy")) {
        (void)kel::cmn::_kelfWalkEntries(doc, program, [&doc](const kel::cmn::kelsFILE_RECORD& entry) {
            kel::cmn::kelsFILE_RECORD record = entry;
            (void)kel::cmn::_kelfReadEntryHashes(doc.markup, record);
            (void)kel::cmn::_kelfHashAccepted(record, "");
            return false;
        });
    }
    return 0;
}
