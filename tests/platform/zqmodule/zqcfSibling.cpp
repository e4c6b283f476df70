// A library that a module variant needs and finds beside itself, as vendors ship helper
// libraries next to their module.
extern "C" __attribute__((visibility("default"))) int zqcf_sibling_ready()
{
    return 1;
}
