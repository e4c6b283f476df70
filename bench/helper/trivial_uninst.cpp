// The cheapest uninstaller there is: the benchmark measures the helper, not the uninstall work.
int main()
{
    return 0;
}
