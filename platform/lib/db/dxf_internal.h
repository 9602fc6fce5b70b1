// Shared by the DXF reader and writer.
#pragma once
#include "drawing.h"

#include "cadhost/dxf.h"

#include <string>

namespace cadhost::db {

// Shortest text that reads back as the same double (always with a '.' or an exponent).
std::string format_real(double v);
// Caret form of control characters ("^G" for byte 7, "^ " for '^') and back.
std::string encode_dxf_string(const std::string& s);
std::string decode_dxf_string(const std::string& s);
// Angle groups of these entity and record types are degrees in the file and radians in the
// drawing (one table, dxf_angles.cpp); real_to_file and real_from_file convert one real group's
// value and leave every other group as it is.
bool angle_in_degrees(const std::string& type, int code);
double real_to_file(const std::string& type, int code, double value);
double real_from_file(const std::string& type, int code, double value);
// The whole drawing as DXF text.
std::string dxf_text(const Drawing& d);
// Writes beside path and renames over it.
bool write_file_atomically(const std::string& path, const std::string& content, std::string* error);
// Parses DXF text into a new drawing; null with "line N: expected ..." on failure.
std::unique_ptr<Drawing> parse_dxf(const std::string& text, std::string* error);

// Reads a DXF file into a drawing of its own (null with a message on failure).
std::unique_ptr<Drawing> read_dxf_file(const std::string& path, std::string* error);
// Defines the model space of src as a block of the current drawing.
bool insert_drawing_as_block(const Drawing& src, const std::string& blockName, std::string* error);

}  // namespace cadhost::db
