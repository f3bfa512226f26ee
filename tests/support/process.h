#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace support {

struct ProgramResult {
    int exitCode = -1;  // -1 when it could not start or did not exit normally
    std::string output; // standard output and standard error together
};

// Runs a program to its end, without a shell, in the given folder (this one when empty). `environment`
// entries "NAME=value" are added to (or replace those of) this process's environment.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         const std::filesystem::path& workingDirectory = {});

} // namespace support
