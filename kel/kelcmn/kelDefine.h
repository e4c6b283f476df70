// The product's compiled-in names, paths and key material.
#pragma once

#include "kelBuildSettings.h"

#include <cstdint>

namespace kel {
namespace cmn {

// Bundle identifier of the privileged helper, which is also its service name.
inline constexpr const char kelUNINST_HELPER[] = KEL_SETTING_VENDOR_DOMAIN ".keluninsthelper";
// The vendor's closed crypto module.
inline constexpr const char kelZQ_CRYPTO_LIB_PATH[] = KEL_SETTING_PRODUCT_DIR KEL_SETTING_MODULE_FILE;
// The uninstaller, relative to the product folder, and where the installed product has it.
inline constexpr const char kelUNINST_SUBPATH[] = KEL_SETTING_UNINST_SUBPATH;
inline constexpr const char kelUNINST_PATH[] = KEL_SETTING_PRODUCT_DIR KEL_SETTING_UNINST_SUBPATH;
// The uninstaller's program name as the installation-information file records it.
inline constexpr const char kelUNINST[] = "keluninst";
// The variable that tells the uninstaller's root run the uid of the client that asked.
inline constexpr const char kelREQUEST_UID_VARIABLE[] = "KEL_REQUEST_UID";
// The uninstaller's search path, however the helper was started: with who asked, its whole
// environment (under systemd, besides the manager's own).
inline constexpr const char kelUNINST_ENV_PATH[] =
    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
// The uninstaller's transient unit under systemd: named after the program it runs, so that a
// drop-in for it names the product.
inline constexpr const char kelUNINST_UNIT[] = KEL_SETTING_VENDOR_DOMAIN ".keluninst.service";
inline constexpr const char kelUNINST_UNIT_DESCRIPTION[] = KEL_SETTING_PRODUCT_NAME " uninstaller";
// Default location of the installation-information file.
inline constexpr const char kelINFO_PATH[] = KEL_SETTING_PRODUCT_DIR KEL_SETTING_INFO_FILE;

// Bounds of the information file wherever it is read: its size in bytes and the depth of its
// element nesting (checked before the parser, which recurses per level, ever sees it).
inline constexpr uint32_t kelINFO_FILE_MAX = KEL_SETTING_INFO_FILE_MAX;
inline constexpr uint32_t kelINFO_NESTING_MAX = KEL_SETTING_INFO_NESTING_MAX;

// Element and attribute names of the installation-information document.
inline constexpr const char kelNODE_NAME_POLICY[] = "policy";
inline constexpr const char kelNODE_NAME_VERSION[] = "version";
inline constexpr const char kelNODE_NAME_FILES_INFO[] = "files_info";
inline constexpr const char kelNODE_NAME_DIR_INFO[] = "directory_info";
inline constexpr const char kelNODE_NAME_FILE_INFO[] = "file_info";
inline constexpr const char kelATTR_NAME_NAME[] = "name";
inline constexpr const char kelATTR_NAME_PATH[] = "path";
inline constexpr const char kelATTR_NAME_HASH[] = "hash";
inline constexpr const char kelATTR_NAME_SUB_HASH[] = "sub_hash";
inline constexpr const char kelATTR_NAME_VERSION[] = "version";

// Key material comes from the build's settings and is defined in one source file only, so
// the bytes are not copied into every object that includes this header.
inline constexpr uint32_t kelARIA_KEY_LENGTH = 32;
extern const uint8_t ariaMK[kelARIA_KEY_LENGTH];                // product master key
extern const uint8_t yxWBLT_ARIA_MASTERKEY[kelARIA_KEY_LENGTH]; // key of the hex-text encryption

// The field of a four-field version that FileVersionUp raises; any other value raises none.
enum keleVersionType : uint32_t {
    kelVERSION_TYPE_MAJOR = 0,
    kelVERSION_TYPE_MINOR = 1,
    kelVERSION_TYPE_BUILD = 2,
    kelVERSION_TYPE_REVISION = 3,
};

} // namespace cmn
} // namespace kel
