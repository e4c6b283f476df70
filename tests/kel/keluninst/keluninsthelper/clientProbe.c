/* A product's client in C, as a vendor writes it: one request through the client library.
 *   keluninst-probe RUN_DIR TIMEOUT_MS
 * Prints the result's text; the exit status is the result. */
#include "keluninst/keluninst_client.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: keluninst-probe RUN_DIR TIMEOUT_MS\n", stderr);
        return 64;
    }
    const kel_uninst_result result = kel_uninst_request_at(argv[1], atoi(argv[2]));
    printf("%s\n", kel_uninst_result_text(result));
    return (int)result;
}
