/*
 * Handles '/'-separated paths as plain text: adding or dropping a trailing separator, joining,
 * splitting into folder, name and extension, replacing the extension and taking a relative tail.
 * No function here touches the file system.
 */
#include "general/yxcPathUtilImpl.h"

#include "yxCore/yxcStringUtil.h"

namespace yx {
namespace cmn {

namespace {
constexpr char kSeparator = '/';
} // namespace

yxString yxcPathUtilImpl::AppendSeparator(const yxString& path)
{
    // Only spaces are trimmed, from both ends, before the separator is checked; a path of spaces
    // alone gives an empty string.
    yxString trimmed = yxcStringUtil::Trim(path, " ");
    if (trimmed.empty()) {
        return trimmed;
    }
    if (trimmed.back() != kSeparator) {
        trimmed.push_back(kSeparator);
    }
    return trimmed;
}

yxString yxcPathUtilImpl::RemoveSeparator(const yxString& path)
{
    yxString trimmed = yxcStringUtil::Trim(path, " ");
    if (trimmed.empty()) {
        return trimmed;
    }
    // Only one trailing separator goes: "a//" becomes "a/".
    if (trimmed.back() == kSeparator) {
        trimmed.pop_back();
    }
    return trimmed;
}

yxString yxcPathUtilImpl::AppendPath(const yxString& directory, const yxString& name)
{
    // An empty folder gives an empty result rather than the bare name.
    if (directory.empty()) {
        return yxString();
    }
    yxString joined = directory;
    if (joined.back() != kSeparator) {
        joined.push_back(kSeparator);
    }
    joined += name;
    return joined;
}

yxString yxcPathUtilImpl::GetDirectoryName(const yxString& path)
{
    const yxString::size_type last = path.rfind(kSeparator);
    if (last == yxString::npos) {
        return yxString();
    }
    // The folder part keeps its trailing separator: "/a/b.txt" gives "/a/"; a path with no
    // separator gives an empty string.
    return path.substr(0, last + 1);
}

yxString yxcPathUtilImpl::GetFileName(const yxString& path, bool keepExtension)
{
    const yxString::size_type last = path.rfind(kSeparator);
    yxString name = last == yxString::npos ? path : path.substr(last + 1);
    if (!keepExtension && !name.empty()) {
        // The last dot ends the name: "x.tar.gz" without extension is "x.tar", and a name that
        // starts with its only dot, such as ".cfg", becomes empty.
        const yxString::size_type dot = name.rfind('.');
        if (dot != yxString::npos) {
            name.erase(dot);
        }
    }
    return name;
}

yxString yxcPathUtilImpl::GetExtension(const yxString& path)
{
    const yxString name = GetFileName(path, true);
    const yxString::size_type dot = name.rfind('.');
    // The extension includes its dot: "/a/b.txt" gives ".txt"; a dot in a folder name is not seen
    // because only the file name is searched.
    return dot == yxString::npos ? yxString() : name.substr(dot);
}

yxString yxcPathUtilImpl::ChangeExtension(const yxString& path, const yxString& extension)
{
    if (path.empty()) {
        return yxString();
    }
    // The dot is searched over the whole path, folders included, as callers have always had it.
    yxString changed = path.substr(0, path.rfind('.'));
    // Without any dot, rfind gives npos and substr keeps the whole path, so the extension is
    // simply appended; it is appended as given, so "a.txt" with ".md" gives "a.md" but with "md"
    // gives "amd".
    changed += extension;
    return changed;
}

yxString yxcPathUtilImpl::GetPathRoot(const yxString& path)
{
    // Gives "/" for any non-empty path, relative ones included; the path's contents are not
    // inspected.
    return path.empty() ? yxString() : yxString(1, kSeparator);
}

yxString yxcPathUtilImpl::ExtractRelativePath(const yxString& base, const yxString& path)
{
    // base must be a strict prefix of path; equal strings or a base that does not match give an
    // empty string.
    if (base.size() >= path.size() || path.compare(0, base.size(), base) != 0) {
        return yxString();
    }
    // Slashes and backslashes are trimmed from both ends of the tail: base "/a" with path "/a/b/"
    // gives "b".
    return yxcStringUtil::Trim(path.substr(base.size()), "\\/");
}

} // namespace cmn
} // namespace yx
