// Requirement texts: parsed into a small tree, then evaluated against what a verified
// signature establishes. The grammar is written in plat/yxcCodeSign.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yx {
namespace plat {

// What a verified signature establishes, certificate by certificate along the verified chain.
struct yxsCertFacts {
    std::vector<std::string> extensionOids; // dotted decimal
    std::vector<std::string> subjectOUs;    // UTF-8, in subject order
    // Validity dates, seconds since the epoch: shown and, only when asked, checked.
    int64_t notBefore = 0;
    int64_t notAfter = 0;
};

struct yxsSigningFacts {
    std::string identifier;
    bool anchored = false;           // the chain ends in the build's trust anchor
    std::vector<yxsCertFacts> chain; // [0] = leaf, back() = root
};

class yxcRequirement {
public:
    // False (and an empty requirement) for any text outside the grammar; errorAt (may be null)
    // then gets the offset of the token where the text stops making sense.
    bool Parse(const std::string& text, size_t* errorAt = nullptr);
    // An empty (unparsed) requirement holds for nothing.
    bool Evaluate(const yxsSigningFacts& facts) const;
    // The text of the clause that makes facts fail: the first failing operand of an "and",
    // descending; a whole "or" (none of its operands held) or a single test otherwise.
    std::string FailedClause(const yxsSigningFacts& facts) const;

    enum class Kind { Or, And, Identifier, Anchor, CertField, CertOU };
    struct Node {
        Kind kind;
        std::vector<size_t> children; // Or, And
        int slot = 0;                 // Cert*: index from the leaf, or -1 for the root
        std::string text;             // identifier, OID or OU value
        size_t begin = 0;             // where the node's text lies in the parsed text
        size_t end = 0;
    };

private:
    bool EvaluateNode(size_t index, const yxsSigningFacts& facts) const;
    std::string FailedClauseOf(size_t index, const yxsSigningFacts& facts) const;
    std::vector<Node> m_nodes; // m_nodes[0] is the root of the tree
    std::string m_text;
};

// The sentence for a text that does not parse, errorAt as Parse gives it: the character (from 1)
// and what stands there.
std::string yxfRequirementSyntaxError(const std::string& text, size_t errorAt);

} // namespace plat
} // namespace yx
