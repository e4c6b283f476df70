// kelcodesign: signs files, removes, shows and verifies their signatures. All signing and
// checking is the code-signature layer's; this file only speaks to people.
#include "kelToolCli.h"
#include "kelToolJson.h"
#include "kelToolText.h"
#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace yx::plat;
using namespace kel::tool;

namespace {

// Exit statuses, as codesign's: a script tells apart what went wrong.
constexpr int kFailed = 1;     // not signed, bad signature, changed file, untrusted chain; signing failed
constexpr int kUnreadable = 2; // usage error (kelEXIT_USAGE), or input that cannot be read
constexpr int kUnmet = 3;      // a valid signature that does not meet the requirement

// The tool's name, usage synopsis and help text, handed to Parse, Error and UsageError so that
// every message and the help output carry them.
const kelsTOOL kTool = {
    "kelcodesign",
    "kelcodesign sign --key KEY --chain CHAIN.pem --identifier ID [--requirement TEXT]\n"
    "                   [--passin SRC] [--timestamp URL] [--force] [--output OUT] FILE\n"
    "       kelcodesign prepare --identifier ID [--requirement TEXT | --chain CHAIN.pem]\n"
    "                   --output FILE.cd FILE\n"
    "       kelcodesign sign-prepared --key KEY --chain CHAIN.pem [--passin SRC]\n"
    "                   [--timestamp URL] --output FILE.sig FILE.cd\n"
    "       kelcodesign attach [--force] [--output OUT] FILE FILE.sig\n"
    "       kelcodesign remove [--output OUT] FILE\n"
    "       kelcodesign show [--json] FILE\n"
    "       kelcodesign verify [--requirement TEXT] [--anchor CA.pem] [--consider-expiration]\n"
    "                   [--timestamp-anchor TSA-CA.pem] [--json] FILE...",
    "\n"
    "Signs files with an appended CMS signature, removes, shows and verifies signatures.\n"
    "\n"
    "  sign           sign FILE in place, or write the signed copy to OUT and leave FILE alone\n"
    "  prepare        write FILE's code directory, the small file that sign-prepared signs\n"
    "  sign-prepared  sign a prepared code directory into a signature block\n"
    "  attach         append a signature block made for FILE to it, in place or into OUT\n"
    "  remove         strip FILE's signature, in place or into OUT\n"
    "  show           print the verification result, then the signer, identifier, team,\n"
    "                 requirement, certificates, signing time and timestamp the signature\n"
    "                 states (also when it does not verify)\n"
    "  verify         check each FILE against TEXT, or else against its own designated\n"
    "                 requirement; one line per file\n"
    "\n"
    "Options:\n"
    "  --key KEY               the signer's private key: a PEM file, or a PKCS#11 URI\n"
    "                          (pkcs11:token=...;object=...?module-path=...)\n"
    "  --chain CHAIN.pem       the signer's certificate first, then its issuers\n"
    "  --passin SRC            the key's pass phrase or the token's PIN: pass:TEXT, env:VAR,\n"
    "                          file:PATH, fd:N or stdin (first line); never asked for\n"
    "  --identifier ID         sign, prepare: the signing identifier\n"
    "  --requirement TEXT      sign, prepare: the designated requirement (default: made from\n"
    "                          ID and the certificate's team); verify: the requirement to check\n"
    "  --timestamp URL         sign, sign-prepared: have an RFC 3161 authority (http://)\n"
    "                          time-stamp the signature\n"
    "  --force                 sign, attach: replace an existing signature\n"
    "  --output OUT            write the result to OUT\n"
    "  --anchor CA.pem         verify: trust chains ending in this root instead of the build's\n"
    "  --consider-expiration   verify: refuse a chain outside its validity dates now, or at\n"
    "                          the time-stamped time when a timestamp verifies (by default\n"
    "                          validity dates are never grounds for refusal)\n"
    "  --timestamp-anchor CA.pem\n"
    "                          verify: check the signature's timestamp against this root\n"
    "  --json                  show, verify: one JSON object per file on one line, with the\n"
    "                          fields the text shows (kelcodesign(1) names the keys)\n"
    "  -h, --help              this text\n"
    "      --version           the program's version\n"
    "\n"
    "Exit status:\n"
    "  0  done; show, verify: the signature is valid\n"
    "  1  not signed, a signature that is not valid (bad signature, changed file, untrusted\n"
    "     chain, bad timestamp, expired when asked), or signing failed\n"
    "  2  usage error, or input that cannot be read\n"
    "  3  show, verify: the signature is valid but does not meet the requirement\n"
    "verify with several files ends with the worst: 2 before 1 before 3.\n"
    "Text from a file or a certificate is printed with control characters, DEL, C1 controls\n"
    "and bytes that are not UTF-8 as \\xHH.\n",
};

// Each id keys Args::options, kNames and the allowed and required lists of each Command; the ids
// only need to be distinct.
enum OptionId {
    kKey = 1,
    kChain,
    kIdentifier,
    kRequirement,
    kForce,
    kOutput,
    kAnchor,
    kConsiderExpiration,
    kPassin,
    kTimestamp,
    kTimestampAnchor,
    kJson,
};

// Maps each option id back to its spelling for messages; kNames.at throws for an id with no entry,
// so each OptionId needs one here.
const std::map<int, const char*> kNames = {
    {kKey, "--key"},
    {kChain, "--chain"},
    {kIdentifier, "--identifier"},
    {kRequirement, "--requirement"},
    {kForce, "--force"},
    {kOutput, "--output"},
    {kAnchor, "--anchor"},
    {kConsiderExpiration, "--consider-expiration"},
    {kPassin, "--passin"},
    {kTimestamp, "--timestamp"},
    {kTimestampAnchor, "--timestamp-anchor"},
    {kJson, "--json"},
};

// Options keyed by id, holding the option's value, or "" for a flag (see the lambda in main);
// operands[0] is the command's name and the rest are its files.
struct Args {
    std::map<int, std::string> options;
    std::vector<std::string> operands;
    bool Has(int id) const { return options.count(id) != 0; }
    // An absent option reads as "", the same as a flag's stored value, so Has is the only test for
    // a flag such as --force.
    std::string Get(int id) const { return Has(id) ? options.at(id) : std::string(); }
};

// The reason a file cannot be read: the system's words, or what the file is when it is not a
// regular file.
std::string FileErrorText(const std::string& file, const std::string& doing)
{
    std::string why;
    // Opens the file again only to learn why it failed. When it does open as a regular file, the
    // reason given is its size; otherwise why holds the reason yxfOpenRegularFile reported.
    const yx::plat::yxcFd fd(yx::plat::yxfOpenRegularFile(file, &why));
    // Example: doing "read" and file "a.bin" gives "cannot read a.bin: " followed by that reason.
    return "cannot " + doing + " " + file + ": " + (fd.IsOpen() ? std::string("it is too large") : why);
}

void FileError(const std::string& file, const std::string& doing)
{
    Error(kTool, FileErrorText(file, doing));
}

// The exit status of a check's result.
int StatusOf(yxeSignStatus status)
{
    // Maps a check's result to an exit status: Ok to 0, NoFile to 2, RequirementFailed to 3, every
    // other result to 1.
    switch (status) {
    case yxeSignStatus::Ok:
        return 0;
    case yxeSignStatus::NoFile:
        return kUnreadable;
    case yxeSignStatus::RequirementFailed:
        return kUnmet;
    default:
        return kFailed;
    }
}

// The worse of two statuses: unreadable input, then failure, then an unmet requirement.
int Worst(int a, int b)
{
    // Ranks statuses so that 2 outranks 1, and 1 outranks 3; a and b must lie in 0..3, which every
    // return of VerifyOne does. Example: Worst(1, 3) compares rank 2 with rank 1 and keeps 1;
    // Worst(2, 1) keeps 2; on a tie a is kept.
    static const int kRank[] = {0, 2, 3, 1}; // by status 0..3
    return kRank[a] >= kRank[b] ? a : b;
}

// Why a check failed, as a sentence of its own.
std::string ReasonOf(yxeSignStatus status, const std::string& why)
{
    // The layer's own explanation wins; only when it gave none does the status's stock message
    // stand in.
    return why.empty() ? yxfSignStatusMessage(status) : why;
}

// The failure on standard error: "<file>: <reason>", or why the file cannot be read.
int Failed(const std::string& file, yxeSignStatus status, const std::string& why = std::string())
{
    // An unreadable file is reported in the same words as the read checks use, rather than with
    // the status's message.
    if (status == yxeSignStatus::NoFile) {
        FileError(file, "read");
    } else {
        Error(kTool, file + ": " + ReasonOf(status, why));
    }
    return StatusOf(status);
}

// The fields every --json object of show and verify has: the file, the verification's result
// ("valid" or "FAILED"), its reason ("" when valid) and the exit status it stands for.
nlohmann::json Outcome(const std::string& file, yxeSignStatus status, const std::string& why)
{
    // Builds the fields shared by show and verify, so both report a failure in the same way.
    nlohmann::json object;
    object["file"] = JsonText(file);
    object["verification"] = status == yxeSignStatus::Ok ? "valid" : "FAILED";
    // For NoFile the reason is computed again through FileErrorText, which reopens the file, so
    // the JSON reason matches the line written to standard error.
    object["reason"] = status == yxeSignStatus::Ok       ? nlohmann::json("")
                       : status == yxeSignStatus::NoFile ? JsonText(FileErrorText(file, "read"))
                                                         : JsonText(ReasonOf(status, why));
    object["status"] = StatusOf(status);
    return object;
}

// The folder of a path that is to be written must let us create the file beside it.
bool CheckWritable(const std::string& path)
{
    // Only the folder is checked, since an in-place rewrite or a new output file is created beside
    // the path. Examples: "out.bin" gives ".", "/out.bin" gives "/", and "a/b/c" gives "a/b".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // access checks with the real user and group ids; errno from a refusal is passed on so the
    // message carries the system's reason.
    if (access(folder.c_str(), W_OK) != 0) {
        SystemError(kTool, "cannot write " + path, errno);
        return false;
    }
    return true;
}

// Opens the path as a regular file only to find out whether it can be read, reporting the reason
// when it cannot.
bool CheckReadable(const std::string& path)
{
    std::string why;
    const yx::plat::yxcFd fd(yx::plat::yxfOpenRegularFile(path, &why));
    if (!fd.IsOpen()) {
        Error(kTool, "cannot read " + path + ": " + why);
    }
    return fd.IsOpen();
}

// The first line read from fd, bounded; false when nothing could be read.
bool FirstLine(int fd, std::string& line)
{
    // A line may hold at most 4096 bytes: the check comes before each push, so a 4097th byte
    // before the newline makes the read fail.
    constexpr size_t kMax = 4096;
    line.clear();
    char c;
    for (;;) {
        // One byte at a time: what follows the line is not this reader's.
        size_t got = 0;
        // Reading one byte per call stops right after the newline, so bytes after the line stay
        // unread for whoever reads the descriptor next.
        if (!yx::plat::yxfReadAtMost(fd, &c, 1, got)) {
            return false;
        }
        // The newline itself is not kept in the secret.
        if (got == 0 || c == '\n') {
            return true;
        }
        if (line.size() >= kMax) {
            return false;
        }
        line.push_back(c);
    }
}

// --passin in OpenSSL's forms. False, with the error reported, when the source cannot be read.
bool ReadPassin(const std::string& source, std::string& secret)
{
    // kind is the text before the first colon, or the whole source when there is none. Example:
    // "file:/tmp/p:w" gives kind "file" and rest "/tmp/p:w".
    const size_t colon = source.find(':');
    const std::string kind = source.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : source.substr(colon + 1);
    // Each form checks whether a colon was present, so "pass" alone or "stdin:x" falls through to
    // the refusal at the end.
    if (kind == "pass" && colon != std::string::npos) {
        secret = rest;
        return true;
    }
    if (kind == "env" && colon != std::string::npos) {
        // An environment variable that is set but empty is accepted as an empty secret; only an
        // unset one is refused.
        const char* value = std::getenv(rest.c_str());
        if (!value) {
            Error(kTool, "--passin: the environment has no variable " + rest);
            return false;
        }
        secret = value;
        return true;
    }
    if (kind == "stdin" && colon == std::string::npos) {
        if (!FirstLine(STDIN_FILENO, secret)) {
            Error(kTool, "--passin: nothing could be read from standard input");
            return false;
        }
        return true;
    }
    if (kind == "file" && colon != std::string::npos) {
        // O_NOCTTY keeps a terminal path from becoming the controlling terminal, and O_NONBLOCK
        // keeps open from waiting, as on a FIFO with no writer.
        const yx::plat::yxcFd fd(open(rest.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd.IsOpen()) {
            SystemError(kTool, "--passin: cannot read " + rest, errno);
            return false;
        }
        const bool ok = FirstLine(fd.Get(), secret);
        if (!ok) {
            Error(kTool, "--passin: cannot read " + rest);
        }
        return ok;
    }
    if (kind == "fd" && colon != std::string::npos) {
        char* end = nullptr;
        // The descriptor must be all digits in 0..65535. Example: "fd:3" reads the first line of
        // descriptor 3, while "fd:", "fd:3x" and "fd:-1" are refused.
        const long fd = std::strtol(rest.c_str(), &end, 10);
        if (rest.empty() || *end != '\0' || fd < 0 || fd > 65535 ||
            !FirstLine(static_cast<int>(fd), secret)) {
            Error(kTool, "--passin: cannot read descriptor " + rest);
            return false;
        }
        return true;
    }
    // Any other kind, or a known kind with or without a colon where it does not belong, is refused
    // with the full source quoted.
    Error(kTool, "--passin: '" + source + "' is none of pass:TEXT, env:VAR, file:PATH, fd:N and stdin");
    return false;
}

// The signer's key as the options give it; false, reported, when an input cannot be read.
bool SignerKey(const Args& args, yxsSignerKey& key)
{
    key.key = args.Get(kKey);
    key.chainPem = args.Get(kChain);
    key.timestampUrl = args.Get(kTimestamp);
    // A PKCS#11 URI names an object on a token, not a file, so only a file path is checked for
    // reading; the chain is always a file.
    if ((!yxfIsPkcs11Uri(key.key) && !CheckReadable(key.key)) || !CheckReadable(key.chainPem)) {
        return false;
    }
    if (args.Has(kPassin)) {
        // hasPassphrase is set before the read; when the read fails the false return makes the
        // caller stop before the key is used.
        key.hasPassphrase = true;
        return ReadPassin(args.Get(kPassin), key.passphrase);
    }
    return true;
}

int SignerFailed(const std::string& file, yxeSignerStatus status, const std::string& why, const char* doing)
{
    // Every signer failure exits 1; BadFile is worded as a file error, e.g. "cannot sign FILE:
    // ..." from FileError.
    if (status == yxeSignerStatus::BadFile) {
        FileError(file, doing);
        return kFailed;
    }
    // Example: "FILE: <status message>: <detail>", with ": <detail>" left out when the layer gave
    // no detail.
    Error(kTool, file + ": " + yxfSignerStatusMessage(status) + (why.empty() ? "" : ": " + why));
    return kFailed;
}

int Sign(const Args& args)
{
    // The order matters for the exit status: unreadable inputs give 2, an unwritable destination
    // gives 1, and only then is the file signed.
    yxsSignRequest request;
    yxsSignerKey key;
    request.file = args.operands[1];
    request.identifier = args.Get(kIdentifier);
    request.requirement = args.Get(kRequirement);
    request.output = args.Get(kOutput);
    request.replace = args.Has(kForce);
    if (!SignerKey(args, key) || !CheckReadable(request.file)) {
        return kUnreadable;
    }
    // With no --output the file is rewritten in place, so its own folder must be writable.
    if (!CheckWritable(request.output.empty() ? request.file : request.output)) {
        return kFailed;
    }
    // The signing request takes the key material resolved by SignerKey, including a passphrase
    // read from --passin.
    request.keyPem = key.key;
    request.chainPem = key.chainPem;
    request.hasPassphrase = key.hasPassphrase;
    request.passphrase = key.passphrase;
    request.timestampUrl = key.timestampUrl;
    std::string why;
    const yxeSignerStatus status = yxfSignFile(request, &why);
    return status == yxeSignerStatus::Ok ? 0 : SignerFailed(request.file, status, why, "sign");
}

int Prepare(const Args& args)
{
    const std::string& file = args.operands[1];
    const std::string output = args.Get(kOutput);
    // Exactly one of the two must be given: equal answers mean both or neither. Example:
    // --requirement with --chain is refused, and so is prepare with neither.
    if (args.Has(kRequirement) == args.Has(kChain)) {
        return UsageError(kTool,
                          "prepare needs either --requirement or --chain (whose leaf names the team of "
                          "the default requirement)");
    }
    if (!CheckReadable(file) || (args.Has(kChain) && !CheckReadable(args.Get(kChain)))) {
        return kUnreadable;
    }
    if (!CheckWritable(output)) {
        return kFailed;
    }
    const yxeSignerStatus status =
        yxfPrepareFile(file, args.Get(kIdentifier), args.Get(kRequirement), args.Get(kChain), output);
    return status == yxeSignerStatus::Ok ? 0 : SignerFailed(file, status, "", "prepare");
}

int SignPrepared(const Args& args)
{
    // The operand is a code directory written by prepare, not the file it describes.
    const std::string& directory = args.operands[1];
    const std::string output = args.Get(kOutput);
    yxsSignerKey key;
    if (!SignerKey(args, key) || !CheckReadable(directory)) {
        return kUnreadable;
    }
    if (!CheckWritable(output)) {
        return kFailed;
    }
    std::string why;
    const yxeSignerStatus status = yxfSignPrepared(directory, key, output, &why);
    return status == yxeSignerStatus::Ok ? 0 : SignerFailed(directory, status, why, "sign");
}

int Attach(const Args& args)
{
    const std::string& file = args.operands[1];
    const std::string& block = args.operands[2];
    const std::string output = args.Get(kOutput);
    if (!CheckReadable(file) || !CheckReadable(block)) {
        return kUnreadable;
    }
    // Without --output, FILE itself is rewritten, so its folder is the one checked.
    if (!CheckWritable(output.empty() ? file : output)) {
        return kFailed;
    }
    const yxeSignerStatus status = yxfAttachSignature(file, block, output, args.Has(kForce));
    // A bad signature block is blamed on the block's file rather than on FILE.
    if (status == yxeSignerStatus::BadBlock) {
        Error(kTool, block + ": " + yxfSignerStatusMessage(status));
        return kFailed;
    }
    // "attach to" makes a BadFile message read "cannot attach to FILE: ...".
    return status == yxeSignerStatus::Ok ? 0 : SignerFailed(file, status, "", "attach to");
}

int Remove(const Args& args)
{
    const std::string& file = args.operands[1];
    const std::string output = args.Get(kOutput);
    if (!CheckReadable(file)) {
        return kUnreadable;
    }
    if (!CheckWritable(output.empty() ? file : output)) {
        return kFailed;
    }
    // Removal rewrites the file, in place or into OUT, so a bad file is reported as "cannot
    // rewrite".
    const yxeSignerStatus status = yxfRemoveSignature(file, output);
    return status == yxeSignerStatus::Ok ? 0 : SignerFailed(file, status, "", "rewrite");
}

// Everything the block states about its certificates and time. Validity dates are shown, not
// judged: they are no grounds for refusal unless verify is asked to consider them.
void PrintDescription(const yxsSignatureDescription& d)
{
    // The temporary from Printable lives until the end of the printf call, so its c_str stays
    // valid there.
    std::printf("signing time: %s\n", d.signingTime.empty()
                                          ? "(not stated)"
                                          : (Printable(d.signingTime) + " (the signer's claim)").c_str());
    if (d.timestampTime.empty()) {
        std::printf("timestamp: none\n");
    } else {
        // The timestamp is printed as the block states it; nothing here checks it.
        std::printf(
            "timestamp: %s by %s (verify --timestamp-anchor checks it)\n", Printable(d.timestampTime).c_str(),
            d.timestampAuthority.empty() ? "an unnamed authority" : Printable(d.timestampAuthority).c_str());
    }
    // Certificates are numbered from 0, and only number 0 is marked as the signer. Example:
    // "certificate 0 (signer):", then "certificate 1:".
    for (size_t i = 0; i < d.certificates.size(); ++i) {
        const yxsCertificateDescription& c = d.certificates[i];
        std::printf("certificate %zu%s:\n  subject: %s\n  issuer: %s\n  serial: %s\n  sha256: %s\n"
                    "  not before: %s\n  not after: %s\n",
                    i, i == 0 ? " (signer)" : "", Printable(c.subject).c_str(), Printable(c.issuer).c_str(),
                    Printable(c.serial).c_str(), Printable(c.sha256).c_str(), Printable(c.notBefore).c_str(),
                    Printable(c.notAfter).c_str());
    }
}

// The same as JSON fields of object; a missing claim is null.
void DescribeJson(const yxsSignatureDescription& d, nlohmann::json& object)
{
    // An unstated signing time is null rather than "", so JSON readers can tell the two apart.
    object["signing_time"] = d.signingTime.empty() ? nlohmann::json() : JsonText(d.signingTime);
    // timestamp stays null unless a time is stated; an unnamed authority is null inside the
    // object.
    object["timestamp"] = nlohmann::json();
    if (!d.timestampTime.empty()) {
        object["timestamp"] = {
            {"time", JsonText(d.timestampTime)},
            {"authority", d.timestampAuthority.empty() ? nlohmann::json() : JsonText(d.timestampAuthority)}};
    }
    // The list is set to an empty array first, so a block with no certificates gives [] and not a
    // missing key.
    object["certificates"] = nlohmann::json::array();
    for (size_t i = 0; i < d.certificates.size(); ++i) {
        const yxsCertificateDescription& c = d.certificates[i];
        object["certificates"].push_back({{"signer", i == 0},
                                          {"subject", JsonText(c.subject)},
                                          {"issuer", JsonText(c.issuer)},
                                          {"serial", JsonText(c.serial)},
                                          {"sha256", JsonText(c.sha256)},
                                          {"not_before", JsonText(c.notBefore)},
                                          {"not_after", JsonText(c.notAfter)}});
    }
}

int Show(const Args& args)
{
    const std::string& file = args.operands[1];
    const bool json = args.Has(kJson);
    std::unique_ptr<yxcStaticCode> code;
    // A file that cannot be opened as signed code still gets its JSON object, and then the failure
    // line on standard error as well.
    const yxeSignStatus opened = yxcStaticCode::CreateWithPath(file, code);
    if (opened != yxeSignStatus::Ok) {
        if (json) {
            PrintJson(Outcome(file, opened, ""));
        }
        return Failed(file, opened);
    }
    yxSigningInformation info;
    // The claimed information is read before any check, and its own designated requirement is what
    // the file is checked against.
    code->CopyClaimedInformation(info);
    std::string why;
    // Default check options: no anchor given on the command line, and no expiration check.
    const yxeSignStatus status =
        code->CheckValidityWithOptions(info[yxSIGN_INFO_REQUIREMENTS], yxsCheckOptions(), &why);
    yxsSignatureDescription description;
    // The description is copied whatever the result, so a failed verification still shows what the
    // block claims.
    code->CopyClaimedDescription(description);
    if (json) {
        nlohmann::json object = Outcome(file, status, why);
        object["signer"] = JsonText(info[yxSIGN_INFO_SIGNER]);
        object["identifier"] = JsonText(info[yxSIGN_INFO_IDENTIFIER]);
        object["teamid"] = JsonText(info[yxSIGN_INFO_TEAMID]);
        object["requirements"] = JsonText(info[yxSIGN_INFO_REQUIREMENTS]);
        DescribeJson(description, object);
        // When the JSON cannot be written the exit status is 2, whatever the verification found.
        return PrintJson(object) ? StatusOf(status) : kUnreadable;
    }
    if (status == yxeSignStatus::Ok) {
        std::printf(
            "verification: valid (signature, certificate chain, file contents and designated requirement)\n");
    } else {
        std::printf("verification: FAILED: %s\n"
                    "(what follows is what the signature states; none of it is vouched for)\n",
                    Printable(ReasonOf(status, why)).c_str());
    }
    // Every claimed value goes through Printable, since it comes from the file.
    std::printf("signer: %s\nidentifier: %s\nteamid: %s\nrequirements: %s\n",
                Printable(info[yxSIGN_INFO_SIGNER]).c_str(), Printable(info[yxSIGN_INFO_IDENTIFIER]).c_str(),
                Printable(info[yxSIGN_INFO_TEAMID]).c_str(),
                Printable(info[yxSIGN_INFO_REQUIREMENTS]).c_str());
    PrintDescription(description);
    return StatusOf(status);
}

// A root certificate given on the command line, as PEM text; false, reported, otherwise.
bool ReadAnchor(const std::string& path, std::string& pem)
{
    // A certificate chain's PEM text is a few kilobytes; what reaches this bound is none.
    constexpr size_t kAnchorMax = 1 << 20;
    std::string why;
    const yx::plat::yxcFd fd(yx::plat::yxfOpenRegularFile(path, &why));
    // The buffer holds 1 MiB plus one byte, and a single read of at most that many bytes fills it;
    // it is then cut down to the bytes read.
    pem.assign(kAnchorMax + 1, '\0');
    size_t got = 0;
    if (!fd.IsOpen() || !yx::plat::yxfReadAtMost(fd.Get(), &pem[0], pem.size(), got)) {
        // After a failed read the system's reason comes from errno; a failed open uses the reason
        // from yxfOpenRegularFile.
        Error(kTool, "cannot read " + path + ": " + (fd.IsOpen() ? std::string(std::strerror(errno)) : why));
        return false;
    }
    pem.resize(got);
    // Text that is not a PEM certificate is refused here, before any file is checked.
    if (!yxfIsCertificatePem(pem)) {
        Error(kTool, path + " holds no PEM certificate");
        return false;
    }
    return true;
}

// One file's line: "<file>: valid" on standard output or the failure on standard error; with
// --json its object on standard output, the failure on standard error as well.
int Verdict(const std::string& file, const Args& args, yxeSignStatus status, const std::string& why)
{
    // The JSON object comes first; if it cannot be written the result is 2 and no failure line
    // follows.
    if (args.Has(kJson) && !PrintJson(Outcome(file, status, why))) {
        return kUnreadable;
    }
    if (status != yxeSignStatus::Ok) {
        return Failed(file, status, why);
    }
    if (!args.Has(kJson)) {
        // In text mode only a valid file is printed on standard output; failures appear only on
        // standard error.
        std::printf("%s: valid\n", Printable(file).c_str());
    }
    return 0;
}

int VerifyOne(const std::string& file, const Args& args, const yxsCheckOptions& options)
{
    std::unique_ptr<yxcStaticCode> code;
    // A file that cannot be opened as signed code gets its verdict at once, with no check made.
    yxeSignStatus status = yxcStaticCode::CreateWithPath(file, code);
    if (status != yxeSignStatus::Ok) {
        return Verdict(file, args, status, "");
    }
    // --requirement, when given, replaces each file's own designated requirement.
    std::string requirement = args.Get(kRequirement);
    if (!args.Has(kRequirement)) {
        // The file's own designated requirement; the check below establishes it.
        yxSigningInformation claimed;
        code->CopyClaimedInformation(claimed);
        requirement = claimed[yxSIGN_INFO_REQUIREMENTS];
    }
    std::string why;
    // The same options, with the anchors and expiration flag, apply to every file.
    status = code->CheckValidityWithOptions(requirement, options, &why);
    return Verdict(file, args, status, why);
}

int Verify(const Args& args)
{
    yxsCheckOptions options;
    // Both anchors are read before any file is opened, so a bad anchor exits 2 with nothing
    // checked.
    if ((args.Has(kAnchor) && !ReadAnchor(args.Get(kAnchor), options.anchorPem)) ||
        (args.Has(kTimestampAnchor) && !ReadAnchor(args.Get(kTimestampAnchor), options.timestampAnchorPem))) {
        return kUnreadable;
    }
    if (args.Has(kConsiderExpiration)) {
        options.flags |= yxSIGN_CHECK_CONSIDER_EXPIRATION;
    }
    // One requirement for every file: a text that does not parse is a usage error, said once.
    std::string why;
    if (args.Has(kRequirement) && !yxfCheckRequirementText(args.Get(kRequirement), &why)) {
        return UsageError(kTool, why);
    }
    // Starts at 0 and keeps the worst result. Example: results 3, 1, 0 give Worst(0,3)=3, then
    // Worst(3,1)=1, then Worst(1,0)=1, so the exit status is 1.
    int worst = 0;
    for (size_t i = 1; i < args.operands.size(); ++i) {
        worst = Worst(worst, VerifyOne(args.operands[i], args, options));
        std::fflush(stdout); // lines in the order of the files, also when both streams are one
    }
    return worst;
}

// One command's entry point, the options it accepts and needs, and its operand counts;
// CheckCommand checks a command line against it before run is called.
struct Command {
    int (*run)(const Args&);
    std::vector<int> allowed;
    std::vector<int> required;
    size_t minOperands; // after the command's name
    size_t maxOperands; // 0: no limit
    // The operand names for the "needs" message, e.g. "attach needs FILE and FILE.sig".
    const char* operands;
};

std::string CheckCommand(const Args& args, const Command*& out)
{
    // Built once, on the first call; every command needs at least one operand, so each run
    // function may index operands[1].
    static const std::map<std::string, Command> commands = {
        {"sign",
         {Sign,
          {kKey, kChain, kIdentifier, kRequirement, kForce, kOutput, kPassin, kTimestamp},
          {kKey, kChain, kIdentifier},
          1,
          1,
          "FILE"}},
        {"prepare",
         {Prepare, {kIdentifier, kRequirement, kChain, kOutput}, {kIdentifier, kOutput}, 1, 1, "FILE"}},
        {"sign-prepared",
         {SignPrepared,
          {kKey, kChain, kPassin, kTimestamp, kOutput},
          {kKey, kChain, kOutput},
          1,
          1,
          "FILE.cd"}},
        {"attach", {Attach, {kForce, kOutput}, {}, 2, 2, "FILE and FILE.sig"}},
        {"remove", {Remove, {kOutput}, {}, 1, 1, "FILE"}},
        {"show", {Show, {kJson}, {}, 1, 1, "FILE"}},
        {"verify",
         {Verify, {kRequirement, kAnchor, kConsiderExpiration, kTimestampAnchor, kJson}, {}, 1, 0, "FILE"}},
    };
    if (args.operands.empty()) {
        return "no command given";
    }
    const std::string& name = args.operands[0];
    const auto it = commands.find(name);
    if (it == commands.end()) {
        return "unknown command '" + name + "'";
    }
    const Command& command = it->second;
    // Each given option must be one the command uses. Example: "show --force" gives "option
    // '--force' is not used by show".
    for (const auto& option : args.options) {
        if (std::find(command.allowed.begin(), command.allowed.end(), option.first) ==
            command.allowed.end()) {
            return std::string("option '") + kNames.at(option.first) + "' is not used by " + name;
        }
    }
    // Required options are checked in table order, and only the first one missing is reported.
    for (const int id : command.required) {
        if (!args.Has(id)) {
            return name + " needs " + kNames.at(id);
        }
    }
    // The count leaves out the command's name. Example: "verify a b c" gives 3, and verify's
    // maximum of 0 sets no limit.
    const size_t given = args.operands.size() - 1;
    if (given < command.minOperands) {
        return name + " needs " + command.operands;
    }
    if (command.maxOperands != 0 && given > command.maxOperands) {
        return "too many arguments";
    }
    // out points into the static table, so it stays valid for the rest of the program.
    out = &command;
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    Args args;
    const int parsed = Parse(
        kTool, argc, argv,
        {{"key", true, kKey},
         {"chain", true, kChain},
         {"identifier", true, kIdentifier},
         {"requirement", true, kRequirement},
         {"force", false, kForce},
         {"output", true, kOutput},
         {"anchor", true, kAnchor},
         {"consider-expiration", false, kConsiderExpiration},
         {"passin", true, kPassin},
         {"timestamp", true, kTimestamp},
         {"timestamp-anchor", true, kTimestampAnchor},
         {"json", false, kJson}},
        [&](int id, const char* value) {
            // A flag's value arrives as nullptr and is stored as ""; a second use of the same
            // option returns a message instead of the empty string.
            if (!args.options.emplace(id, value != nullptr ? value : "").second) {
                return std::string("option '") + kNames.at(id) + "' given twice";
            }
            return std::string();
        },
        args.operands);
    // Any result other than kelCONTINUE is returned as the exit status as it stands.
    if (parsed != kelCONTINUE) {
        return parsed;
    }
    const Command* command = nullptr;
    const std::string refused = CheckCommand(args, command);
    if (!refused.empty()) {
        return UsageError(kTool, refused);
    }
    // CheckCommand has already ensured the options and operand counts the command relies on.
    return command->run(args);
}
