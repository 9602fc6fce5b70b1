// Texts of the coordinate-file error codes.
//
// State:
//   unknown_text  char[kUnknownTextSize]  text of the last code without a text; written by
//                                         crd_error_text, overwritten by its next such call.
#include "coordfiles/crd_errors.h"

#include <cstdio>

namespace {

// The longest fallback sentence still fits: 39 characters up to and including "#", at most 11 for
// an int such as -2147483648, the full stop and the NUL make 52 of the 64 bytes.
constexpr int kUnknownTextSize = 64;
// Two unknown codes share this one address, so a message that shows both must copy the first text
// before it asks for the second.
char unknown_text[kUnknownTextSize];

// The text points to a string literal, which lives as long as the program and is not to be freed.
struct ErrorText {
    int code;
    const char* text;
};

// Entries are matched by their code, not by their position, so the numbering may have gaps: 16 to
// 19, 36, 38, 39 and 42 to 49 have no entry and get the fallback sentence. If a code were entered
// twice, the earlier entry would win. A line break inside a text is part of the message as shown.
const ErrorText error_texts[] = {
    {0, "No error."},
    {1, "Point name is too long."},
    {2, "Point name must not be blank."},
    {3, "Point name is numerically too low."},
    {4, "Point name is numerically too high."},
    {5, "Point name contains an invalid character."},
    {6, "LDD/LDT requires point names to contain only letters, digits, or the '_'.\nNo spaces are allowed.  "
        "If the name begins with a digit, the entire name\nmust be a number of 7 digits or less, otherwise, "
        "255 characters is the\nmaximum."},
    {7, "Unspecified error in point name."},
    {8, "Description contains too many characters."},
    {9, "Point Code contains too many characters."},
    {10, "The specified point was not found."},
    {11, "The point could not be added to the Land Desktop coordinate file for some unknown reason."},
    {12, "The point could not be added to the Simplicity \"Sight\" Survey file for some unknown reason."},
    {13, "Simplicity \"Sight\" Survey requires point names to be 7 digits or less."},
    {14, "Civil 3D requires point names to contain only letters, digits, or the '_'.\nNo spaces are allowed.  "
         "If the name begins with a digit, the entire name\nmust be a number of 7 digits or less."},
    {15, "The point could not be added to the Civil 3D drawing for some unknown reason."},
    {20, "The coordinate file could not be created."},
    {21, "The coordinate file could not be opened. Perhaps it is read-only or\nis being used by another "
         "program or does not exist."},
    {22, "A coordinate file must be opened before this operation can be performed."},
    {23, "Unspecified error reading or writing file."},
    {24, "Too many coordinate files open (No more than 7 C&G coordinate files may be open at the same time)."},
    {25, "Deleting a coordinate file failed."},
    {26, "Renaming a coordinate file failed."},
    {27, "Land Desktop points.mdb files can only be accessed in an AutoCAD environment."},
    {28, "Land Desktop support file, moltdb.dll, could not be loaded."},
    {29, "Land Desktop support is not available due to missing MFC DAO support.\nPerhaps there was an "
         "installation problem or perhaps Microsoft Access is needed."},
    {30, "The file is not a valid Land Desktop coordinate file."},
    {31, "Land Desktop coordinate files are named points.mdb."},
    {32, "Simplicity \"Sight\" Survey files must have a .zak file extension."},
    {33, "Simplicity \"Sight\" Survey support file, moltdb.dll, could not be loaded."},
    {34, "Simplicity \"Sight\" Survey support is not available due to missing MFC DAO support.\nPerhaps there "
         "was an installation problem or perhaps Microsoft Access is needed."},
    {35, "The file is not a valid Simplicity \"Sight\" Survey file."},
    {37, "Civil 3D support file, c3dutil.dll, could not be loaded."},
    {40, "Unspecified error reading or writing the points of the Civil 3D drawing."},
    {41, "Civil 3D points are read from drawings with a .dwg file extension."},
    {50, "Unspecified internal error (unknown function return value, etc.)"},
    {51, "Memory allocation has failed."},
    {52, "Point name contains an invalid character for numeric format crd files.\nConsider switching crd file "
         "format to alphanumeric."},
};

}  // namespace

// The result is not null for any code, so it can go straight into a printf-style call. A text from
// the table stays valid for good, while the fallback text lasts until the next unknown code.
const char* crd_error_text(int code)
{
    // Code 0 has an entry too, so asking after a successful operation yields "No error." and not
    // the fallback.
    for (const ErrorText& e : error_texts)
        if (e.code == code) return e.text;
    // Code 36, for example, matches no entry and comes out as "No description is available for
    // error #36."
    snprintf(unknown_text, sizeof unknown_text, "No description is available for error #%d.", code);
    return unknown_text;
}
