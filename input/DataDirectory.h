// Where the program finds the data installed with it.
#pragma once

#include <filesystem>
#include <string>

namespace korvaten {

// The data directory of a program installed as `executable`:
// <its directory>/../share/korvaten, as a plain path. Empty when the name is
// not an absolute path, since nothing is then known about where it lies.
std::string DataDirectoryBeside(const std::string& executable);

// The data directory of the running program, found through /proc/self/exe so
// that it holds wherever the program was installed; empty when the link
// cannot be read.
std::string InstalledDataDirectory();

// The opcode table a run reads: `local`, the one in the job's directory,
// whenever anything of that name is there (even a file that cannot be read:
// a broken table is reported, never passed over); otherwise the one in
// `dataDirectory` if it exists. When neither is there it is `local` again,
// so that the run fails on the same name as always.
std::filesystem::path ChooseOpcodeTable(const std::filesystem::path& local,
                                        const std::filesystem::path& dataDirectory);

}  // namespace korvaten
