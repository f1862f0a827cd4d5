#pragma once

// The C interface of libMirtex.so, the library that converts a panel's parameter image between
// firmware versions along the step files of a conversion folder beside the program.
//
// All four calls use the normal C calling convention and plain types. Texts are 8-bit and
// NUL-terminated; blocks are bytes with an explicit length. The library's state is global: call
// it from one thread only, and never from inside a hook. Blocks it hands out belong to the
// library and stay valid until the next call of the same function; copy them, never free them.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Checks that a conversion from sourceVersion to targetVersion can run with the files of the
// folder infoFolderName beside the program. targetVersion is a buffer of at least 10 bytes: it
// receives the version that the chain reaches. When the result is 0 and maxKnownVersion is not
// null, the highest version the folder knows is stored there (for example 0x21400).
int32_t _Mirtex_Check(const char* sourceVersion, char* targetVersion, const char* infoFolderName,
                      int32_t* maxKnownVersion);

// Converts size bytes at data; the converted block (of the same size) and its length are
// stored where result and resultSize point.
int32_t _Mirtex_BufToBuf(const unsigned char* data, int32_t size, unsigned char** result, int32_t* resultSize,
                         const char* sourceVersion, const char* targetVersion);

// Converts the parameter file sourceFile into the parameter file targetFile.
int32_t _Mirtex_FileToFile(const char* sourceFile, const char* targetFile, const char* sourceVersion,
                           const char* targetVersion);

// The names of the parameters and the value notes that the versions between the two add.
// Stores the text where text points and returns its length plus one (0 when out of memory).
int32_t _GetNewParams(const char* sourceVersion, const char* targetVersion, char** text);

// The optional hook library "libMirtexExt.so" beside the program exports this entry. It is
// called after every step with the image before the step, its length, the image after the step
// (which it may change in place, never in length) and the step name ("21100" "21300" written
// together for the step file 21100to21300.ini). Its result is not used.
typedef int32_t (*MirtexExternalEntry)(const unsigned char* previous, int32_t length, unsigned char* next,
                                       const char* stepName);

#ifdef __cplusplus
}

namespace mirtex {

// Results of _Mirtex_Check.
enum CheckResult : int32_t {
    kCheckOk = 0,                  // chain found, every file present and valid
    kCheckStepFileMissing = 1,
    kCheckDefaultFileMissing = 2,
    kCheckDefaultFileUnopened = 3,
    kCheckDefaultFileInvalid = 4,  // a default file is not a valid parameter file
    kCheckNoChain = 9,
    kCheckNotAVersion = 10,        // the target text is no version
};

// Results of _Mirtex_BufToBuf and _Mirtex_FileToFile.
enum ConvertResult : int32_t {
    kConvertOk = 0,
    kConvertCheckFailed = 1,       // the chain check gave anything but 0
    kConvertNoSourceFile = 2,      // source file name empty, or no such file
    kConvertNoTargetName = 3,
    kConvertFileUnopened = 4,      // a default file or the source file cannot be opened
    kConvertFileInvalid = 5,       // a default file or the source file is not a parameter file
    kConvertStepDamaged = 6,       // a step file is no step file: a section without a usable offset,
                                   // Address, Size, Mask or MaskOut, or no section at all
    kConvertStepFailed = 7,        // a step reaches outside the image or the default image
    kConvertTargetNotWritten = 8,  // the target file cannot be created or written whole
    kConvertNoMemory = 11,
};

// Any call: invalid arguments, or an internal failure (the library's log tells which).
inline constexpr int32_t kCallRefused = 12;

}  // namespace mirtex
#endif
