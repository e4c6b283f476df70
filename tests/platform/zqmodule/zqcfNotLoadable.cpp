// A program, not a library: the dynamic loader refuses to load it into another process.
int main()
{
    return 0;
}
