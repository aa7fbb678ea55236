/*
 * Hands the command line and the installed data directory to a Run on standard output, and returns
 * its status to the system.
 */
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "driver/Run.h"
#include "input/DataDirectory.h"

int main(int argc, char** argv)
{
    // Has to come before any output, since its effect is not defined afterwards.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    try {
        korvaten::RunEnvironment environment;
        environment.DataDirectory = korvaten::InstalledDataDirectory();
        environment.ConsoleIsStandardOutput = true;
        korvaten::Run run(std::cout, environment);
        return run.Execute(arguments);
    } catch (const std::bad_alloc&) {
        // Memory running out while the run is set up or executed ends here with the fatal status.
        std::cout << "\n\nNot enough memory\n" << std::flush;
        return korvaten::ExitFatal;
    }
}
