/*
 * Parses requirement texts into a flat vector of nodes and evaluates them against signing facts.
 * The Lexer turns the text into tokens. The recursive-descent Parser appends nodes straight into
 * the requirement's vector, children before the node that joins them, and records each node's span
 * in the text. Evaluation and FailedClauseOf start at index 0 and follow children by index.
 * FailedClause cuts spans out of the text kept by a successful Parse, so it gives an empty string
 * until a parse has succeeded.
 */
#include "yxRequirement.h"

#include "plat/yxcCodeSign.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace yx {
namespace plat {

namespace {

// Nesting limit for parentheses: Expr starts at depth 0 and each "(" adds one, so 16 nested levels
// parse and a 17th fails, which also bounds the recursion.
constexpr int kMaxDepth = 16;
constexpr size_t kMaxOidLength = 128;
constexpr int kMaxSlot = 31;

enum class Tok { End, Word, String, LParen, RParen, LBracket, RBracket, Equals, Arrow, Bad };

bool IsWordChar(char c)
{
    // Dots and hyphens count as word characters, so a key such as subject.OU or field.1.2.840
    // lexes as one Word and is split later by Certificate, not by the lexer.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

class Lexer {
public:
    explicit Lexer(const std::string& text) : m_s(text) {}

    // Where the last token began, and where reading stands now.
    size_t Start() const { return m_start; }
    size_t Pos() const { return m_i; }

    Tok Next(std::string& value)
    {
        value.clear();
        // Set before the blanks so that an unterminated comment reports the position right after
        // the previous token; it is reset below to the new token's first character.
        m_start = m_i;
        if (!SkipBlanks()) {
            return Tok::Bad;
        }
        m_start = m_i;
        if (m_i >= m_s.size()) {
            return Tok::End;
        }
        const char c = m_s[m_i];
        switch (c) {
        case '(':
            ++m_i;
            return Tok::LParen;
        case ')':
            ++m_i;
            return Tok::RParen;
        case '[':
            ++m_i;
            return Tok::LBracket;
        case ']':
            ++m_i;
            return Tok::RBracket;
        case '"':
            return QuotedString(value);
        case '=':
            ++m_i;
            if (m_i < m_s.size() && m_s[m_i] == '>') {
                ++m_i;
                return Tok::Arrow;
            }
            return Tok::Equals;
        default:
            break;
        }
        if (!IsWordChar(c)) {
            return Tok::Bad;
        }
        while (m_i < m_s.size() && IsWordChar(m_s[m_i])) {
            value.push_back(m_s[m_i++]);
        }
        return Tok::Word;
    }

private:
    // Blanks and /* comments */; an unterminated comment is an error.
    bool SkipBlanks()
    {
        for (;;) {
            while (m_i < m_s.size() &&
                   (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r')) {
                ++m_i;
            }
            if (m_s.compare(m_i, 2, "/*") != 0) {
                return true;
            }
            const size_t end = m_s.find("*/", m_i + 2);
            if (end == std::string::npos) {
                return false;
            }
            m_i = end + 2;
        }
    }

    // "..." with \" and \\ as the only escapes; no control characters.
    Tok QuotedString(std::string& value)
    {
        ++m_i;
        while (m_i < m_s.size()) {
            const char c = m_s[m_i++];
            if (c == '"') {
                return Tok::String;
            }
            // A raw tab or newline inside quotes is Bad, while bytes from 0x80 up pass through
            // unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                return Tok::Bad;
            }
            if (c == '\\') {
                if (m_i >= m_s.size() || (m_s[m_i] != '"' && m_s[m_i] != '\\')) {
                    return Tok::Bad;
                }
                value.push_back(m_s[m_i++]);
                continue;
            }
            value.push_back(c);
        }
        return Tok::Bad;
    }

    const std::string& m_s;
    size_t m_i = 0;
    size_t m_start = 0;
};

// Dotted decimal with at least two arcs, no empty arc, no leading zero, first arc 0..2.
bool IsOid(const std::string& s)
{
    if (s.empty() || s.size() > kMaxOidLength) {
        return false;
    }
    size_t arcs = 0;
    size_t i = 0;
    // The loop runs on to i == s.size() so that a trailing dot shows as an empty last arc: for
    // "1.2." the last search starts at 4, end is 4, and the text is refused.
    while (i <= s.size()) {
        const size_t dot = s.find('.', i);
        const size_t end = dot == std::string::npos ? s.size() : dot;
        if (end == i || (s[i] == '0' && end - i > 1)) {
            return false;
        }
        for (size_t k = i; k < end; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(s[k]))) {
                return false;
            }
        }
        // The first arc must be one digit from 0 to 2, so "3.1" and "10.1" fail while "2.5.4"
        // passes.
        if (arcs == 0 && (end - i != 1 || s[i] > '2')) {
            return false;
        }
        ++arcs;
        if (dot == std::string::npos) {
            break;
        }
        i = dot + 1;
    }
    return arcs >= 2;
}

// Recursive descent over an optional designated =>, then or-lists of and-lists of tests, with
// parentheses for grouping. Each method leaves the next unread token in m_tok and m_value and
// returns a node index through out.
class Parser {
public:
    Parser(const std::string& text, std::vector<yxcRequirement::Node>& nodes) : m_lex(text), m_nodes(nodes) {}

    // Where the token that stopped the parse begins.
    size_t ErrorAt() const { return m_curStart; }

    bool Run()
    {
        Advance();
        if (m_tok == Tok::Word && m_value == "designated") {
            Advance();
            if (m_tok != Tok::Arrow) {
                return false;
            }
            Advance();
        }
        // Because children are appended first, the root's index is known only at the end. Slot 0
        // is held now and is then overwritten with a copy of the root.
        m_nodes.push_back({yxcRequirement::Kind::Or, {}, 0, {}}); // placeholder for the root
        size_t root = 0;
        if (!Expr(0, root) || m_tok != Tok::End) {
            return false;
        }
        m_nodes[0] = m_nodes[root];
        return true;
    }

private:
    void Advance()
    {
        // Pos is still just past the token being consumed, before any blanks, so a span ends at
        // that token's last character.
        m_prevEnd = m_lex.Pos();
        m_tok = m_lex.Next(m_value);
        m_curStart = m_lex.Start();
    }
    // Records the text span of the node just made: from begin to the last token consumed.
    bool Spanned(size_t node, size_t begin)
    {
        m_nodes[node].begin = begin;
        m_nodes[node].end = m_prevEnd;
        return true;
    }
    bool IsWord(const char* w) const { return m_tok == Tok::Word && m_value == w; }

    size_t Add(yxcRequirement::Node node)
    {
        m_nodes.push_back(std::move(node));
        return m_nodes.size() - 1;
    }

    // Joins operands of one operator into one node; a single operand stands alone.
    bool List(int depth, size_t& out, yxcRequirement::Kind kind, const char* op)
    {
        // The span starts at the first operand's first token; for "(a or b) and c" the And node's
        // span begins at the "(".
        const size_t begin = m_curStart;
        yxcRequirement::Node node{kind, {}, 0, {}};
        size_t first = 0;
        if (!Operand(depth, first, kind)) {
            return false;
        }
        node.children.push_back(first);
        while (IsWord(op)) {
            Advance();
            size_t next = 0;
            if (!Operand(depth, next, kind)) {
                return false;
            }
            node.children.push_back(next);
        }
        // With one operand no node of this kind is made and the operand's index passes up, so
        // every Or or And node has at least two children.
        if (node.children.size() == 1) {
            out = first;
            return true;
        }
        out = Add(std::move(node));
        return Spanned(out, begin);
    }

    bool Operand(int depth, size_t& out, yxcRequirement::Kind kind)
    {
        // Or-lists take and-lists as operands and and-lists take factors, so "a or b and c" groups
        // as a or (b and c).
        return kind == yxcRequirement::Kind::Or ? List(depth, out, yxcRequirement::Kind::And, "and")
                                                : Factor(depth, out);
    }

    bool Expr(int depth, size_t& out)
    {
        if (depth > kMaxDepth) {
            return false;
        }
        return List(depth, out, yxcRequirement::Kind::Or, "or");
    }

    bool Factor(int depth, size_t& out)
    {
        const size_t begin = m_curStart;
        // A test made here still has end 0 and gets its span from begin. A parenthesised
        // expression comes back already spanned, so its span leaves the parentheses out.
        return Test(depth, out) && (m_nodes[out].end != 0 || Spanned(out, begin));
    }

    // One test, or a parenthesised expression (whose node has its span already).
    bool Test(int depth, size_t& out)
    {
        if (m_tok == Tok::LParen) {
            Advance();
            if (!Expr(depth + 1, out) || m_tok != Tok::RParen) {
                return false;
            }
            Advance();
            return true;
        }
        if (IsWord("identifier")) {
            Advance();
            if (m_tok != Tok::String || m_value.empty()) {
                return false;
            }
            out = Add({yxcRequirement::Kind::Identifier, {}, 0, m_value});
            Advance();
            return true;
        }
        if (IsWord("anchor")) {
            Advance();
            if (!IsWord("apple")) {
                return false;
            }
            Advance();
            if (!IsWord("generic")) {
                return false;
            }
            Advance();
            out = Add({yxcRequirement::Kind::Anchor, {}, 0, {}});
            return true;
        }
        if (IsWord("certificate")) {
            return Certificate(out);
        }
        return false;
    }

    bool Slot(int& slot)
    {
        // leaf is slot 0 and root is -1. A number is one or two digits with no leading zero, at
        // most kMaxSlot, so 7 and 31 pass while 07, 32 and 100 fail.
        if (m_tok != Tok::Word) {
            return false;
        }
        if (m_value == "leaf") {
            slot = 0;
        } else if (m_value == "root") {
            slot = -1;
        } else {
            if (m_value.empty() || m_value.size() > 2 || (m_value[0] == '0' && m_value.size() > 1)) {
                return false;
            }
            for (char c : m_value) {
                if (!std::isdigit(static_cast<unsigned char>(c))) {
                    return false;
                }
            }
            slot = std::stoi(m_value);
            if (slot > kMaxSlot) {
                return false;
            }
        }
        Advance();
        return true;
    }

    bool Certificate(size_t& out)
    {
        Advance();
        int slot = 0;
        if (!Slot(slot) || m_tok != Tok::LBracket) {
            return false;
        }
        Advance();
        if (m_tok != Tok::Word) {
            return false;
        }
        const std::string key = m_value;
        Advance();
        if (m_tok != Tok::RBracket) {
            return false;
        }
        Advance();
        static const std::string kField = "field.";
        // A field.<oid> key takes no "= value". An "=" after it stays the current token, and the
        // parse then fails where a ")", "and", "or" or the end is expected.
        if (key.compare(0, kField.size(), kField) == 0) {
            const std::string oid = key.substr(kField.size());
            if (!IsOid(oid)) {
                return false;
            }
            out = Add({yxcRequirement::Kind::CertField, {}, slot, oid});
            return true;
        }
        if (key != "subject.OU" || m_tok != Tok::Equals) {
            return false;
        }
        Advance();
        if ((m_tok != Tok::Word && m_tok != Tok::String) || m_value.empty()) {
            return false;
        }
        out = Add({yxcRequirement::Kind::CertOU, {}, slot, m_value});
        Advance();
        return true;
    }

    Lexer m_lex;
    std::vector<yxcRequirement::Node>& m_nodes;
    Tok m_tok = Tok::End;
    std::string m_value;
    size_t m_curStart = 0;
    size_t m_prevEnd = 0;
};

// -1 gives the last certificate and 0 the leaf. With a chain of three, slot 2 and -1 both give
// chain[2], and slot 3 gives null, which makes the test false.
const yxsCertFacts* CertAt(const yxsSigningFacts& facts, int slot)
{
    if (facts.chain.empty()) {
        return nullptr;
    }
    if (slot < 0) {
        return &facts.chain.back();
    }
    if (static_cast<size_t>(slot) >= facts.chain.size()) {
        return nullptr;
    }
    return &facts.chain[static_cast<size_t>(slot)];
}

} // namespace

bool yxcRequirement::Parse(const std::string& text, size_t* errorAt)
{
    m_nodes.clear();
    m_text.clear();
    if (text.size() > yxREQUIREMENT_MAX) {
        if (errorAt) {
            *errorAt = yxREQUIREMENT_MAX;
        }
        return false;
    }
    Parser parser(text, m_nodes);
    if (!parser.Run()) {
        m_nodes.clear();
        if (errorAt) {
            *errorAt = parser.ErrorAt();
        }
        return false;
    }
    // The text is kept only on success, because node spans are offsets into it.
    m_text = text;
    return true;
}

std::string yxfRequirementSyntaxError(const std::string& text, size_t errorAt)
{
    const size_t at = std::min(errorAt, text.size());
    // At most 20 characters are shown from the error position, and an offset past the text is
    // clamped to its end. For example, errorAt 10 on a 10-character text reads "at character 11
    // (at its end)".
    const size_t shown = std::min<size_t>(20, text.size() - at);
    return "the requirement text is not valid at character " + std::to_string(at + 1) +
           (shown > 0 ? " (at \"" + text.substr(at, shown) + "\")" : " (at its end)");
}

std::string yxcRequirement::FailedClause(const yxsSigningFacts& facts) const
{
    return m_nodes.empty() ? std::string() : FailedClauseOf(0, facts);
}

std::string yxcRequirement::FailedClauseOf(size_t index, const yxsSigningFacts& facts) const
{
    const Node& n = m_nodes[index];
    // Only an And is descended, into its first child that evaluates false. An Or, a single test,
    // or an And whose children all hold is reported as its own span.
    if (n.kind == Kind::And) {
        for (size_t c : n.children) {
            if (!EvaluateNode(c, facts)) {
                return FailedClauseOf(c, facts);
            }
        }
    }
    return n.end > n.begin && n.end <= m_text.size() ? m_text.substr(n.begin, n.end - n.begin) : m_text;
}

bool yxcRequirement::Evaluate(const yxsSigningFacts& facts) const
{
    return !m_nodes.empty() && EvaluateNode(0, facts);
}

bool yxcRequirement::EvaluateNode(size_t index, const yxsSigningFacts& facts) const
{
    const Node& n = m_nodes[index];
    switch (n.kind) {
    case Kind::Or:
        for (size_t c : n.children) {
            if (EvaluateNode(c, facts)) {
                return true;
            }
        }
        return false;
    case Kind::And:
        for (size_t c : n.children) {
            if (!EvaluateNode(c, facts)) {
                return false;
            }
        }
        return true;
    case Kind::Identifier:
        return facts.identifier == n.text;
    case Kind::Anchor:
        return facts.anchored;
    case Kind::CertField: {
        const yxsCertFacts* cert = CertAt(facts, n.slot);
        if (!cert) {
            return false;
        }
        // Only the presence of the extension's OID is tested, not the extension's value.
        for (const std::string& oid : cert->extensionOids) {
            if (oid == n.text) {
                return true;
            }
        }
        return false;
    }
    case Kind::CertOU: {
        const yxsCertFacts* cert = CertAt(facts, n.slot);
        // Only the first OU in subject order is compared, exactly. A subject listing "A" then "B"
        // fails a test for "B", and one with no OU fails every OU test.
        return cert && !cert->subjectOUs.empty() && cert->subjectOUs[0] == n.text;
    }
    }
    return false;
}

} // namespace plat
} // namespace yx
