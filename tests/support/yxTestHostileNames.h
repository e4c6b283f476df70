// Names that carry terminal controls, as an attacker puts them in certificates and file names,
// and the check that no such byte reaches a terminal through a tool.
#pragma once

#include "yxTestRunTool.h"

#include <fstream>
#include <string>

namespace yxtest {

// A title-setting sequence, BEL, and the one-byte CSI U+009B that clears the screen.
inline const std::string kHostileName = std::string("A\x1b]0;owned\x07") + "B\xc2\x9b" + "2JC";
// The same as the tools print it.
inline const std::string kHostileNameShown = "A\\x1B]0;owned\\x07B\\xC2\\x9B2JC";

// Whether text holds a byte that could act on a terminal, newlines aside: a C0 control, DEL,
// or a C1 control (U+0080..U+009F, C2 80..C2 9F in UTF-8).
inline bool HoldsRawControl(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 =
            c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1) {
            return true;
        }
    }
    return false;
}

// A self-signed code-signing certificate dir/leaf.pem, with its key dir/leaf.key, whose CN and
// OU (the team) are name; made with the openssl command openssl. False when it could not be.
inline bool MakeNamedSigner(const std::string& openssl, const std::string& dir, const std::string& name)
{
    const std::string config = dir + "/leaf.cnf";
    std::ofstream(config)
        << "[req]\ndistinguished_name = dn\n[dn]\n[leaf]\nbasicConstraints = CA:FALSE\n"
           "keyUsage = critical, digitalSignature\nextendedKeyUsage = critical, codeSigning\n";
    return yxfRunTool(openssl,
                      {"req",
                       "-x509",
                       "-newkey",
                       "ec",
                       "-pkeyopt",
                       "ec_paramgen_curve:P-256",
                       "-nodes",
                       "-keyout",
                       dir + "/leaf.key",
                       "-out",
                       dir + "/leaf.pem",
                       "-days",
                       "2",
                       "-utf8",
                       "-subj",
                       "/CN=" + name + "/OU=" + name,
                       "-config",
                       config,
                       "-extensions",
                       "leaf"},
                      openssl.find('/') == std::string::npos)
               .status == 0;
}

} // namespace yxtest
