// Requirement texts: parsed into a small tree, then evaluated against what a verified
// signature establishes. The grammar is written in plat/yxcCodeSign.h.
#pragma once

#include <string>
#include <vector>

namespace yx {
namespace plat {

// What a verified signature establishes, certificate by certificate along the verified chain.
struct yxsCertFacts {
    std::vector<std::string> extensionOids; // dotted decimal
    std::vector<std::string> subjectOUs;    // UTF-8, in subject order
};

struct yxsSigningFacts {
    std::string identifier;
    bool anchored = false;           // the chain ends in the build's trust anchor
    std::vector<yxsCertFacts> chain; // [0] = leaf, back() = root
};

class yxcRequirement {
public:
    // False (and an empty requirement) for any text outside the grammar.
    bool Parse(const std::string& text);
    // An empty (unparsed) requirement holds for nothing.
    bool Evaluate(const yxsSigningFacts& facts) const;

    enum class Kind { Or, And, Identifier, Anchor, CertField, CertOU };
    struct Node {
        Kind kind;
        std::vector<size_t> children; // Or, And
        int slot = 0;                 // Cert*: index from the leaf, or -1 for the root
        std::string text;             // identifier, OID or OU value
    };

private:
    bool EvaluateNode(size_t index, const yxsSigningFacts& facts) const;
    std::vector<Node> m_nodes; // m_nodes[0] is the root of the tree
};

} // namespace plat
} // namespace yx
