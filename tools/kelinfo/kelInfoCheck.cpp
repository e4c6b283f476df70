/*
 * Runs the helper's uninstall-request checks on a product folder, lists the helpers running for
 * it, and decides whether a freshly started helper would serve. kelfRunInfoCheck gathers the
 * checks, the running helpers and the verdict once, then either hands them to PrintJsonCheck or
 * prints text lines itself. ResultOf, VerdictText and HelperSentence supply the wording, so the
 * text and JSON forms say the same thing. The exit status is 0 when the helper would serve, 1 when
 * it would refuse, and 2 when the JSON could not be printed.
 */
#include "kelInfoCheck.h"

#include "kelDefine.h"
#include "kelToolJson.h"
#include "kelToolText.h"
#include "kelUninstCheck.h"

#include <cstdio>
#include <vector>

using kel::tool::JsonText;
using kel::tool::Printable;

namespace {

// Any verdict other than Ok or Failed reads "not checked".
const char* ResultOf(keleCheckVerdict verdict)
{
    switch (verdict) {
    case keleCheckVerdict::Ok:
        return "ok";
    case keleCheckVerdict::Failed:
        return "FAILED";
    default:
        return "not checked";
    }
}

// The same sentence is used for the text "verdict:" line and the JSON verdict's "sentence".
const char* VerdictText(bool serve)
{
    return serve ? "the helper would serve the genuine uninstaller"
                 : "the helper would refuse: it ends without a reply and runs nothing";
}

// What a running helper holds, as one sentence.
std::string Holding(const kelsRUNNING_HELPER& helper)
{
    // An empty start time reads as "at an unknown time", e.g. "pid 12, started at an unknown
    // time".
    std::string text = "pid " + std::to_string(helper.pid) + ", started " +
                       (helper.started.empty() ? std::string("at an unknown time") : helper.started);
    if (helper.executableReplaced) {
        text += ", from an executable since replaced";
    }
    if (!helper.holdsModule) {
        return text + ": it has no module loaded; it verifies and loads one at its next request";
    }
    // With holdsModule and moduleReplaced both set, this gives "...: it holds the module that it
    // verified and loaded earlier, which is no longer the file at the module's path, and serves
    // with it until it ends".
    return text + ": it holds the module that it verified and loaded earlier" +
           (helper.moduleReplaced ? std::string(", which is no longer the file at the module's path") : "") +
           ", and serves with it until it ends";
}

// The line kelinfo check prints for a running helper, and its "sentence" in JSON.
std::string HelperSentence(const kelsRUNNING_HELPER& helper)
{
    // The verdict comes from the checks, so it describes a new helper, not this one, which may
    // keep serving with a module loaded earlier.
    return Holding(helper) + "; the verdict is what a freshly started helper would decide";
}

int PrintJsonCheck(const std::vector<kelsUNINSTCHECK>& checks, const std::vector<kelsRUNNING_HELPER>& helpers,
                   bool serve)
{
    nlohmann::json listed = nlohmann::json::array();
    for (const kelsUNINSTCHECK& check : checks) {
        nlohmann::json notes = nlohmann::json::array();
        for (const std::string& note : check.notes) {
            notes.push_back(JsonText(note));
        }
        listed.push_back({{"name", JsonText(check.name)},
                          {"result", ResultOf(check.verdict)},
                          {"reason", JsonText(check.sentence)},
                          {"notes", notes}});
    }
    nlohmann::json running = nlohmann::json::array();
    for (const kelsRUNNING_HELPER& helper : helpers) {
        // An unknown start time becomes JSON null rather than an empty string.
        running.push_back({{"pid", helper.pid},
                           {"started", helper.started.empty() ? nlohmann::json() : JsonText(helper.started)},
                           {"holds_module", helper.holdsModule},
                           {"module_replaced", helper.moduleReplaced},
                           {"executable_replaced", helper.executableReplaced},
                           {"sentence", HelperSentence(helper)}});
    }
    const bool printed =
        kel::tool::PrintJson({{"checks", listed},
                              {"running_helpers", running},
                              {"verdict", {{"serve", serve}, {"sentence", VerdictText(serve)}}},
                              {"status", serve ? 0 : 1}});
    // 2 when printing fails, so a caller can tell an output failure from a refusal; otherwise this
    // matches the "status" field.
    return printed ? (serve ? 0 : 1) : 2;
}

} // namespace

int kelfRunInfoCheck(const std::string& productDir, bool quiet, bool json)
{
    // An empty productDir falls back to the compiled-in folder; the run dir is always the
    // compiled-in one.
    const std::string product = productDir.empty() ? KEL_SETTING_PRODUCT_DIR : productDir;
    const std::vector<kelsUNINSTCHECK> checks = kelfCheckUninstRequest(product, KEL_SETTING_RUN_DIR);
    const std::vector<kelsRUNNING_HELPER> helpers = kelfRunningHelpers(product);
    // The verdict depends only on the checks, not on the running helpers.
    const bool serve = kelfWouldServe(checks);
    if (json) {
        return PrintJsonCheck(checks, helpers, serve);
    }
    for (const kelsUNINSTCHECK& check : checks) {
        if (quiet && check.verdict == keleCheckVerdict::Ok) {
            continue;
        }
        if (check.verdict == keleCheckVerdict::Ok) {
            std::printf("%s: ok\n", Printable(check.name).c_str());
        } else {
            std::printf("%s: %s: %s\n", Printable(check.name).c_str(), ResultOf(check.verdict),
                        Printable(check.sentence).c_str());
        }
        if (!quiet) {
            for (const std::string& note : check.notes) {
                std::printf("    %s\n", Printable(note).c_str());
            }
        }
    }
    // In quiet mode, the helpers and the verdict appear only on a refusal, and "running helper:
    // none" never appears.
    if (!quiet || !serve) {
        if (helpers.empty() && !quiet) {
            std::printf("running helper: none\n");
        }
        for (const kelsRUNNING_HELPER& helper : helpers) {
            std::printf("running helper: %s\n", HelperSentence(helper).c_str());
        }
        std::printf("verdict: %s\n", VerdictText(serve));
    }
    return serve ? 0 : 1;
}
