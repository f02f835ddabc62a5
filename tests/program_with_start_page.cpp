// The program as built, with its start page given on the command line, so
// that end-to-end tests can point it at a local server.

#include "browser_area.h"
#include "startup.h"

int main(int argc, char **argv)
{
    if (argc > 1)
        StartPageAddress = argv[1];
    return RunProgram(argc, argv);
}
