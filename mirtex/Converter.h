#pragma once

// The conversion machinery behind the library's C calls: its global state, the chain of step
// files between two versions, one step with the hook library, and the new-parameters text.

#include "mirtex/ParamFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirtex {

// One copy per process, made when the library is loaded and released when it is unloaded.
struct ConverterGlobals {
    ConverterGlobals();
    ~ConverterGlobals();
    ConverterGlobals(const ConverterGlobals&) = delete;
    ConverterGlobals& operator=(const ConverterGlobals&) = delete;

    std::string InfoFolder;                    // the conversion folder; empty until first use
    std::vector<std::string> StepFileList;     // step files of the chain, in the order applied
    std::vector<std::string> DefaultFileList;  // entry i: default file of the version step i reaches
    bool Backward = false;                     // the chain runs down to a lower version
    std::string StepFileName;
    std::string DefaultFileName;
    std::string TargetDefaultBlock;  // image of the version the current step reaches
    ParamFileRecord SharedFileRecord;
    unsigned char* ResultBlock = nullptr;  // handed out by _Mirtex_BufToBuf
    char* NewParamsBlock = nullptr;        // handed out by _GetNewParams
    bool HookNoteGiven = false;            // the hook library was refused once in this call
};

ConverterGlobals& Globals();

// The conversion folder of "ConvInfo" beside the program, set when none was chosen yet.
void EnsureInfoFolder();
void SetInfoFolder(const std::string& folderName);

// Checks that a conversion can run: 0, 1, 2, 3, 4, 9 or 10 (CheckResult). targetVersion becomes
// the version that the chain reaches when one was found.
int32_t CheckConversion(const std::string& sourceVersion, std::string& targetVersion);
// Builds the chain lists and sets Backward. On success targetDigits holds the key of the knot
// that the chain reaches and source the key of the knot it starts from.
bool BuildConversionChain(std::string& source, std::string& targetDigits);

// Applies the step file StepFileName to the working block, using TargetDefaultBlock
// (ConvertResult: 0, 6 for a damaged step file or 7 for one that does not fit the images).
int32_t ApplyConversionStep(std::string& working);
// Offers the step to the hook library beside the program, when there is one it may load.
void RunExternalStep(const std::string& previous, std::string& next, const std::string& stepFile);
// Runs every step of the chain on working (ConvertResult: 0, 4, 5, 6 or 7).
int32_t RunConversionSteps(std::string& working);

// The new-parameters text between two versions; empty when there is none.
std::string BuildNewParamsText(const std::string& sourceVersion, const std::string& targetVersion);

// The key of the highest version the folder converts to, read as a number (0 when none).
int32_t MaxKnownVersion();

}  // namespace mirtex
