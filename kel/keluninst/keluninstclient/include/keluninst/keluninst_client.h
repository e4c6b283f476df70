/* Asking the uninstall helper to run the product's uninstaller: the client's side.
 *
 * A call connects to the helper's service socket, sends one request, {"request": "uninstall"},
 * with a reply context, and waits for the helper's reply on that connection. The helper answers
 * {"reply": true} once the uninstaller has run as root and ended (whatever the uninstaller's
 * own exit status), so the wait lasts as long as the uninstall does. The helper serves only a
 * calling program that carries the product's uninstaller signature (its identifier, the
 * vendor's team, the build's trust anchor): from any other program a request gets no answer.
 *
 * Each call opens a connection of its own and closes it before it returns; calls may come
 * from several threads at once. Nothing is printed, no signal disposition is changed
 * (SIGPIPE is never raised) and no descriptor is left behind.
 *
 * The library talks to the helper of the product it was built for. Each product installs its
 * own, with this header, under folders named by its helper's identifier ID: build with
 * `pkg-config --cflags --libs ID-keluninstclient`, which also gives the program the run path
 * to the product's library. The vendor's guide, ID-keluninst-vendor(7), describes the rest of
 * the contract.
 */
#ifndef KELUNINST_CLIENT_H
#define KELUNINST_CLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

/* How long a request waits for its reply unless told otherwise: ten minutes. */
#define KEL_UNINST_DEFAULT_TIMEOUT_MS 600000
/* Time limits for kel_uninst_request: the default above, or none at all. */
#define KEL_UNINST_TIMEOUT_DEFAULT 0
#define KEL_UNINST_TIMEOUT_NONE (-1)

/* The variable in which the uninstaller's root run finds the uid of the user who asked. */
#define KEL_UNINST_REQUEST_UID_VARIABLE "KEL_REQUEST_UID"

typedef enum kel_uninst_result {
    /* The helper answered true: the uninstaller has run as root and ended. */
    KEL_UNINST_ANSWERED = 0,
    /* The helper ended the connection without answering: it refused the caller (not the signed
     * uninstaller), or the request failed (the installed product is not genuine, or its files
     * can be changed by someone other than root). The uninstaller may not have run. */
    KEL_UNINST_NO_ANSWER = 1,
    /* No answer within the time limit. The request was delivered: the uninstaller may still be
     * running, and its end is not reported anywhere. */
    KEL_UNINST_TIMED_OUT = 2,
    /* No helper could be reached: nothing listens on the service socket (the helper's package is
     * not installed, or its socket unit is stopped), or the request could not be sent. errno
     * says why. */
    KEL_UNINST_NO_HELPER = 3,
    /* Anything else: an answer other than true, a record that does not decode, an error of the
     * connection after the request was sent, or an argument out of range. */
    KEL_UNINST_FAILED = 4
} kel_uninst_result;

/* Sends the request to the installed helper and waits for its answer. timeout_ms: milliseconds
 * to wait (from 1 to 2147483647), KEL_UNINST_TIMEOUT_DEFAULT for
 * KEL_UNINST_DEFAULT_TIMEOUT_MS, or KEL_UNINST_TIMEOUT_NONE to wait as long as it takes. */
kel_uninst_result kel_uninst_request(int timeout_ms);

/* The same, with the helper's socket in run_dir instead of the installed one (a test helper's,
 * for one). A null run_dir means the installed one. */
kel_uninst_result kel_uninst_request_at(const char* run_dir, int timeout_ms);

/* A short English text for a result ("answered", "no answer", ...); never null. */
const char* kel_uninst_result_text(kel_uninst_result result);

#ifdef __cplusplus
}
#endif

#endif /* KELUNINST_CLIENT_H */
