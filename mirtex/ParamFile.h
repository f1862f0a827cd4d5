#pragma once

// Parameter files (".zqe") as the conversion library reads and writes them: the default image
// of every knot version, and the source and target of a file conversion. The reader takes both
// header layouts; the writer always writes the newer layout with seven header texts.

#include "mirtex/Files.h"

#include <array>
#include <cstdint>
#include <string>

namespace mirtex {

// Twelve 8-bit texts; the data block may hold any byte.
struct ParamFileRecord {
    std::string Head;              // the first 6 characters of the header (the export passcode)
    std::string FileType;          // the panel type code as decimal text
    std::string CustomerFileName;  // header text 1
    std::string Telephone;         // header text 2
    std::string VersionText;       // header text 3
    std::string Comment;           // header text 4
    std::string DialDelay;         // header text 5
    std::string DataBlock;         // the parameter image
    std::string NamesBlock;        // header text 6
    std::string CellularFlag;      // header text 7
    std::string EventLog;          // header text 8
    std::string LogTime;           // header text 9
};

// Size of the data block of a panel type, given the bytes left behind the header and type.
int64_t DataBlockSize(int32_t panelType, int64_t bytesLeft);

// Reads the file from its start. A file that fails the format test is logged as
// "Wrong File Format" and leaves the record as it was.
bool ReadParamFile(const FileHandle& file, ParamFileRecord& record, const std::string& nameForLog);
// Writes the record in place of the file's contents; false when any write fails.
bool WriteParamFile(const FileHandle& file, const ParamFileRecord& record);

}  // namespace mirtex
