// Any text as a requirement; whatever parses is evaluated against a small chain.
#include "yxRequirement.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The facts are built once per process and shared by every run, so every input is judged
    // against the same three-entry chain.
    static const yx::plat::yxsSigningFacts facts = [] {
        yx::plat::yxsSigningFacts f;
        f.identifier = "com.example.keluninst";
        f.anchored = true;
        f.chain.push_back({{"1.2.840.113635.100.6.1.13", "2.5.29.15"}, {"EXAMPLE001"}});
        f.chain.push_back({{"1.2.840.113635.100.6.2.6"}, {}});
        f.chain.push_back({{"2.5.29.19"}, {"A", "B"}});
        return f;
    }();
    yx::plat::yxcRequirement requirement;
    // The explicit size keeps embedded zero bytes in the text; Evaluate runs only on what Parse
    // accepts, and its answer is ignored.
    if (requirement.Parse(std::string(reinterpret_cast<const char*>(data), size)))
        requirement.Evaluate(facts);
    return 0;
}
