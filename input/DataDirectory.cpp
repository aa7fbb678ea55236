/*
 * Derives the installed data directory from the running executable's path and chooses between a
 * job's own opcode table and the installed one. An empty path stands for no data directory.
 */
#include "input/DataDirectory.h"

#include <system_error>

namespace korvaten {

std::string DataDirectoryBeside(const std::string& executable)
{
    const std::filesystem::path program(executable);
    if (!program.is_absolute() || !program.has_filename())
        return {};
    return (program.parent_path() / ".." / "share" / "korvaten").lexically_normal().string();
}

std::string InstalledDataDirectory()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return DataDirectoryBeside(executable.string());
}

std::filesystem::path ChooseOpcodeTable(const std::filesystem::path& local,
                                        const std::filesystem::path& dataDirectory)
{
    std::error_code error;
    // symlink_status does not follow a link, so even a dangling one counts as present and keeps
    // the installed table from being used.
    if (std::filesystem::exists(std::filesystem::symlink_status(local, error)) || dataDirectory.empty())
        return local;
    std::filesystem::path installed = dataDirectory / local.filename();
    if (std::filesystem::exists(installed, error))
        return installed;
    return local;
}

}  // namespace korvaten
