// What the fuzz targets share: a scratch directory of this process, the fixed
// files of a job, and one whole run on them whose console is thrown away.
//
// Every run is also checked for what a run must never do, whatever its
// input: end with a status other than 0 or 1, end without its closing or
// error line, change one of its input files, leave a file behind other than
// the outputs it was asked to write (the source, the symbols, hints and
// report files), or write a source without its end line or with a line
// longer than 255 characters, or a report page without its closing tag. Any of these aborts the process,
// which libFuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvaten::fuzz {

struct JobFile {
    std::string Name;
    std::string Content;
};

// The names under which the targets write their files.
inline constexpr const char* ControlName = "JOB.CTL";
inline constexpr const char* TableName = "KORVATEN.OP";
inline constexpr const char* Hd6301TableName = "6301.op";
inline constexpr const char* ImageName = "IMAGE.BIN";

// Writes the files into the emptied scratch directory and runs the tool on
// the control file named first.
void RunJob(const std::vector<JobFile>& files);

// Whole runs on a record file under the given name: with a control file
// without LOAD (entry points, indirect words, labels and every option), once
// for each dialect, and once more through a WINDOW whose addresses are
// placed across 0xFFFF.
void RunRecordFileJobs(const std::string& records, const std::string& imageName);

// korvaten --new on the image under the given name: it must complete, say
// the starter's name and how to run it, and leave the starter beside the
// image and nothing else, or, for a record file it cannot read, end with
// the error and leave nothing. Then the starter's own run, as RunJob checks it,
// with the files the starter includes beside it.
void RunStarter(const std::string& image, const std::string& imageName);

// False for a control file that could name a file outside the scratch
// directory (any "/" in it): a fuzzed job must not reach the rest of the
// machine. The targets reject such inputs.
bool StaysInScratchDirectory(std::string_view controlFile);

// The opcode table that ships with the tool.
const std::string& ShippedOpcodeTable();
// The HD6301's, which CPU 6301 selects.
const std::string& Hd6301OpcodeTable();

// A small 68HC11 program of 256 bytes for 0xFF00 to 0xFFFF: a main loop,
// subroutines, a table, a message and the vectors.
const std::string& ProgramImage();

// A control file for ProgramImage that uses every command.
const std::string& FullControlFile();

inline std::string ToString(const uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace korvaten::fuzz
