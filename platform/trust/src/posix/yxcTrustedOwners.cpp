/*
 * Decides whether a path can be relied on by resolving it component by component from "/" with
 * lstat, as the kernel would, and refusing at the first component owned by anyone but root or the
 * one extra uid, or writable by group or others. A relative path gets the working folder's
 * components first. A symbolic link is owner-checked and its target spliced back into the pending
 * names. Only a sticky folder may be writable by others, and the path may not end on one.
 * CheckPath fills a yxsTrustFault, which yxfTrustFaultText turns into a message.
 */
#include "plat/yxcTrustedOwners.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace yx {
namespace plat {

namespace {

constexpr int kMaxLinks = 40;
// The uid that means "no extra trusted owner", so that only root passes IsTrustedOwner.
constexpr uid_t kNoOne = static_cast<uid_t>(-1);

// Empty pieces are dropped, so "/usr//bin/" gives "usr", "bin". With front true they go before
// what is pending, in order, so a link's target resolves before the rest of the path.
void AppendComponents(const std::string& path, std::deque<std::string>& to, bool front)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (front) {
        to.insert(to.begin(), parts.begin(), parts.end());
    } else {
        to.insert(to.end(), parts.begin(), parts.end());
    }
}

// Fails on an empty target or one that fills the whole buffer, which may be cut short since
// readlink writes no terminator. A true result therefore always has a non-empty target.
bool ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
        return false;
    }
    target.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

constexpr char kUntrustedOwner[] = "is owned by someone other than root (or the build's trusted user)";
constexpr char kWritable[] = "is writable by group or others";

bool WritableByOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

yxcTrustedOwners::yxcTrustedOwners() : m_extra(kNoOne) {}

yxcTrustedOwners::yxcTrustedOwners(uid_t extra) : m_extra(extra) {}

bool yxcTrustedOwners::IsTrustedOwner(uid_t uid) const
{
    return uid == 0 || (m_extra != kNoOne && uid == m_extra);
}

bool yxcTrustedOwners::IsTrustedPath(const std::string& path) const
{
    return CheckPath(path);
}

bool yxcTrustedOwners::CheckPath(const std::string& path, yxsTrustFault* fault) const
{
    // Records why the walk stops at component at, with what lstat said of it when it said anything.
    const auto refuse = [fault](const std::string& at, const struct stat* seen, const std::string& rule) {
        if (fault != nullptr) {
            fault->path = at;
            fault->looked = seen != nullptr;
            fault->owner = seen != nullptr ? seen->st_uid : 0;
            fault->mode = seen != nullptr ? seen->st_mode : 0;
            fault->rule = rule;
        }
        return false;
    };
    // With a zero byte, lstat would see a shorter path than the one checked.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return refuse("", nullptr, "the path is empty or holds a zero byte");
    }
    std::deque<std::string> pending;
    // A relative path resolves from the working folder, so that folder's ancestors are checked
    // too.
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            return refuse("", nullptr,
                          std::string("the working folder cannot be named: ") + std::strerror(errno));
        }
        AppendComponents(cwd, pending, false);
    }
    AppendComponents(path, pending, false);

    // The folders walked so far, from "/", each with whether others may write it (only a
    // sticky folder may, and then its next component must have a trusted owner).
    struct Folder {
        std::string path;
        bool sticky;
    };
    struct stat st {};
    // "/" has no component of its own and is checked apart; walked holds it as "" so that each
    // full path becomes "/name".
    if (lstat("/", &st) != 0) {
        return refuse("/", nullptr, std::string("cannot be looked at: ") + std::strerror(errno));
    }
    if (!IsTrustedOwner(st.st_uid)) {
        return refuse("/", &st, kUntrustedOwner);
    }
    if (WritableByOthers(st)) {
        return refuse("/", &st, kWritable);
    }
    std::vector<Folder> walked = {{"", false}};
    int links = 0;
    bool lastIsFile = false;
    std::string lastFile;

    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        // A non-folder with more names after it stops the walk, even when the next name is ".":
        // "/etc/passwd/x" is refused at "/etc/passwd".
        if (lastIsFile) {
            return refuse(lastFile, nullptr, "is not a folder, yet the path goes on below it");
        }
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            // ".." at "/" stays at "/". Because walked holds resolved folders, ".." after a link
            // leaves the link's target folder, not the folder holding the link.
            if (walked.size() > 1) {
                walked.pop_back();
            }
            continue;
        }
        const std::string full = walked.back().path + "/" + name;
        if (lstat(full.c_str(), &st) != 0) {
            return refuse(full, nullptr,
                          errno == ENOENT ? std::string("does not exist")
                                          : std::string("cannot be looked at: ") + std::strerror(errno));
        }
        if (!IsTrustedOwner(st.st_uid)) {
            return refuse(full, &st, kUntrustedOwner);
        }
        if (S_ISLNK(st.st_mode)) {
            // The link stands or falls with its folder; its target is walked from there.
            std::string target;
            // Counts every link followed in the whole walk, not per chain.
            if (++links > kMaxLinks) {
                return refuse(full, &st, "is one symbolic link too many (at most 40 are followed)");
            }
            if (!ReadLink(full, target)) {
                return refuse(full, &st, "is a symbolic link that cannot be read");
            }
            // An absolute target restarts from "/". A relative one resolves in walked.back(), the
            // link's own folder, since links are never pushed onto walked.
            if (target[0] == '/') {
                walked.resize(1);
            }
            AppendComponents(target, pending, true);
            continue;
        }
        // A writable sticky folder passes here; its writability is recorded so the path cannot end
        // on it.
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
        if (WritableByOthers(st) && !sticky) {
            return refuse(full, &st, kWritable);
        }
        if (S_ISDIR(st.st_mode)) {
            walked.push_back({full, WritableByOthers(st)});
        } else {
            lastIsFile = true;
            lastFile = full;
        }
    }
    // A folder others may add names to is no place to rely on.
    if (walked.back().sticky && !lastIsFile) {
        struct stat last {};
        const bool seen = lstat(walked.back().path.c_str(), &last) == 0;
        return refuse(walked.back().path, seen ? &last : nullptr,
                      "is a sticky folder that others may write, so anyone could add a name to it");
    }
    return true;
}

std::string yxfTrustFaultText(const yxsTrustFault& fault)
{
    if (fault.path.empty()) {
        return fault.rule;
    }
    if (!fault.looked) {
        return fault.path + ": " + fault.rule;
    }
    char mode[8];
    // Only permission bits are shown: a st_mode of 041777 prints as "1777".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(fault.mode & 07777));
    return fault.path + " (owner uid " + std::to_string(fault.owner) + ", mode " + mode + "): " + fault.rule;
}

} // namespace plat
} // namespace yx
