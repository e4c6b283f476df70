// The product's installation information: finding and reading the encrypted information file,
// checking an installed file against it, and keeping its per-file version records.
#pragma once

#include "kelDefine.h"
#include "kelcUtilTypes.h"
#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxfCore.h"

#include <cstdint>
#include <vector>

class kelcCrypto;
class yxcZqCryptoManager;

namespace kel {
namespace cmn {
class kelcInfoFile;
struct kelsINFO_DOCUMENT;
enum class keleEntryMatch;
} // namespace cmn
} // namespace kel

class kelcUtil {
public:
    // No cipher: every operation that reads the information file fails.
    kelcUtil();
    // Uses crypto, which the caller keeps owning.
    explicit kelcUtil(kelcCrypto* crypto);
    // Creates a cipher on manager and owns it.
    explicit kelcUtil(yxcZqCryptoManager* manager);
    ~kelcUtil();

    // From now on every folder the information-file lookup passes and every information file
    // read must be trusted by owners (not owned; none, the default, checks no owners). A
    // lookup that meets anything else fails, and so does the operation that asked for it.
    void SetTrustedOwners(const yx::plat::yxcTrustedOwners* owners);

    kelcUtil(const kelcUtil&) = delete;
    kelcUtil& operator=(const kelcUtil&) = delete;

    // The information file for an installed file: "kelinfo.yxc" in the file's folder or up to
    // four folders above it, as an absolute path; kelINFO_PATH when none of them holds one.
    static yx::cmn::yxString GetRealKelInfoPath(const yx::cmn::yxString& path);
    // The decrypted information file that belongs to path. Whoever reads it, the file must be
    // a regular file of at most kelINFO_FILE_MAX bytes whose elements nest at most
    // kelINFO_NESTING_MAX deep, or it is not read.
    bool GetKelInfoData(const yx::cmn::yxString& path, yx::cmn::yxString& out);
    // The decrypted information file at infoPath itself (no lookup), within the same bounds, and
    // with trusted owners set, only a file they trust. Every reader of an information file
    // goes through here or through GetKelInfoData.
    bool ReadKelInfoFile(const yx::cmn::yxString& infoPath, yx::cmn::yxString& out);

    // True when the file at path has an entry under a folder entry of program and its
    // SHA-256 matches the recorded hash (or sub-hash).
    bool CheckIntegrity(const yx::cmn::yxString& path, const yx::cmn::yxString& program);
    // The same check of the file at path, with the hash taken from fd, a descriptor the caller
    // opened on that file: what passes is exactly what the caller holds open, whatever
    // becomes of path meanwhile.
    // With trace, where it stopped and why (reading nothing more than the check itself).
    bool CheckOpenFileIntegrity(const yx::cmn::yxString& path, int fd, const yx::cmn::yxString& program,
                                kel::cmn::kelsINTEGRITY_TRACE* trace = nullptr);
    // Lower-case hexadecimal SHA-256 of the whole file; "" when it cannot be read or is empty.
    static yx::cmn::yxString GetFileHash(const yx::cmn::yxString& path);

    // The recorded version of the file, provided the file still matches its recorded hash.
    bool GetVersion(const yx::cmn::yxString& path, const yx::cmn::yxString& program, yx::cmn::yxString& out);
    // Records version ("a.b.c.d", normalised to four-digit fields) and the file's current hash,
    // creating the entry when there is none.
    bool SetVersion(const yx::cmn::yxString& path, const yx::cmn::yxString& program,
                    const yx::cmn::yxString& version);
    // Removes the file's entry; true also when there was none.
    bool RemoveVersion(const yx::cmn::yxString& path, const yx::cmn::yxString& program);
    // Raises one field of the recorded version by one and records the result.
    bool FileVersionUp(const yx::cmn::yxString& path, kel::cmn::keleVersionType type,
                       const yx::cmn::yxString& program);

    // Every file entry of the information file at infoPath, in document order, walked as the
    // readers walk it: a folder entry without a path or without file entries fails, a file entry
    // without a name ends its folder. path is composed from infoPath's folder.
    bool GetFileRecords(const yx::cmn::yxString& infoPath, std::vector<kel::cmn::kelsFILE_RECORD>& out);
    // Writes a new information file at infoPath (replacing the file there, if any) recording
    // version and the records: one folder entry per run of records with the same program and
    // folder path. Written beside the target and renamed over it, so a failure leaves nothing.
    // A file that would exceed kelINFO_FILE_MAX is not written (errno EFBIG): no reader takes it.
    bool CreateKelInfo(const yx::cmn::yxString& infoPath, const yx::cmn::yxString& version,
                       const std::vector<kel::cmn::kelsFILE_RECORD>& records);
    // Whether a record accepts a file whose SHA-256 is actual, as the integrity check compares.
    static bool IsHashAccepted(const kel::cmn::kelsFILE_RECORD& record, const yx::cmn::yxString& actual);
    // version ("a.b.c.d") as the version records store it; false for fewer than four fields.
    static bool NormalizeVersion(const yx::cmn::yxString& version, yx::cmn::yxString& out);

    // SHA-256 of the file without its trailing 128-byte signature block; "" when the file
    // cannot be read or is shorter than that block.
    static yx::cmn::yxString GetFileHashWithOutSign(const yx::cmn::yxString& path);
    // The file's size in bytes; 0 when it cannot be opened.
    static uint64_t GetFileSize(const yx::cmn::yxString& path);

private:
    // The information file as this object reads and writes it: its cipher, its trusted owners.
    kel::cmn::kelcInfoFile InfoFile() const;
    // Puts the cursor of doc (opened for an installed file) on what vouches for that file: the
    // information file's own version element when the file is the information file, else the
    // file's entry under program, provided the SHA-256 of hashSource (where the file's bytes are
    // read) is the recorded one. With trace, where it stopped and why, or that an entry passed.
    static bool FindVouchingNode(kel::cmn::kelsINFO_DOCUMENT& doc, const yx::cmn::yxString& program,
                                 kel::cmn::keleEntryMatch match, const yx::cmn::yxString& hashSource,
                                 kel::cmn::kelsINTEGRITY_TRACE* trace);

    kelcCrypto* m_pCrypto;
    bool m_bOwnCrypto;
    const yx::plat::yxcTrustedOwners* m_pTrust;
};
