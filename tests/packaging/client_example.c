/* A product's client of a few lines, as a vendor builds it with pkg-config. */
#include <keluninst/keluninst_client.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    kel_uninst_result r = kel_uninst_request_at(argc > 1 ? argv[1] : NULL, KEL_UNINST_TIMEOUT_DEFAULT);
    printf("%s\n", kel_uninst_result_text(r));
    return (int)r;
}
