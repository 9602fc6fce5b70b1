// Error codes of the coordinate-file subsystem (the CrdIO last-error field), each with one line of
// meaning. crd_error_text gives the user's text of a code.
#pragma once

enum CrdError {
    kCrdOk = 0,                  // no error
    kCrdNameTooLong = 1,         // point name longer than the format keeps
    kCrdNameBlank = 2,           // empty point name
    kCrdNameTooLow = 3,          // numeric name below 1
    kCrdNameTooHigh = 4,         // numeric name above the format's highest
    kCrdNameBadChar = 5,         // name holds a character the format refuses
    kCrdNameLdd = 6,             // name not valid for Land Desktop points
    kCrdNameOther = 7,           // other name problem
    kCrdDescTooLong = 8,         // description longer than the format keeps
    kCrdCodeTooLong = 9,         // code longer than the format keeps
    kCrdNotFound = 10,           // no point of that name (or none in that direction)
    kCrdLddAddFailed = 11,       // Land Desktop refused the point
    kCrdZakAddFailed = 12,       // .zak file refused the point
    kCrdZakNameTooLong = 13,     // .zak names have at most 7 digits
    kCrdC3dName = 14,            // name not valid for Civil 3D points
    kCrdC3dAddFailed = 15,       // the Civil 3D drawing refused the point
    kCrdCreateFailed = 20,       // new file could not be created
    kCrdOpenFailed = 21,         // existing file could not be opened
    kCrdNotOpen = 22,            // no file open
    kCrdReadWriteFailed = 23,    // a read, write or seek failed (also: file too short or damaged)
    kCrdTooManyOpen = 24,        // C&G open-file limit
    kCrdDeleteFailed = 25,       // deleting the file failed
    kCrdRenameFailed = 26,       // renaming the file failed
    kCrdLddNeedsCad = 27,
    kCrdLddDllMissing = 28,
    kCrdLddNoDao = 29,
    kCrdLddInvalid = 30,
    kCrdLddName = 31,
    kCrdZakExtension = 32,
    kCrdZakDllMissing = 33,
    kCrdZakNoDao = 34,
    kCrdZakInvalid = 35,
    kCrdC3dDllMissing = 37,      // the Civil 3D companion could not be loaded or called
    kCrdC3dReadWriteFailed = 40, // the Civil 3D companion failed to read or write
    kCrdC3dExtension = 41,       // a Civil 3D store is not a .dwg path
    kCrdInternal = 50,           // unknown layout or other internal failure
    kCrdNoMemory = 51,           // allocation failed
    kCrdNumericNameBadChar = 52  // name is not the decimal form of a number (numeric layout)
};

// The text of an error code. Codes without a text give "No description is available for error
// #%d." formatted into one static buffer that the next such call overwrites.
const char* crd_error_text(int code);
