// The program's entry point. Until the engine's run function stands, the
// program only starts and exits cleanly.
int main(int /*argc*/, char** /*argv*/)
{
    return 0;
}
