// Conversions between Scilab's wide strings and the UTF-8 bytes that the
// library reads and writes.
#ifndef MIRVAST_SCILAB6_TEXT_H
#define MIRVAST_SCILAB6_TEXT_H

#include <cstddef>
#include <string>

namespace mvt_scilab6 {

// Number of UTF-8 bytes that encode text, without a terminator.
std::size_t utf8_size(const wchar_t *text);

// Writes the UTF-8 encoding of text and a zero byte at to, which holds at
// least utf8_size(text) + 1 bytes.
void write_utf8(const wchar_t *text, char *to);

// The UTF-8 encoding of text.
std::string to_utf8(const std::wstring &text);

// Decodes size bytes of UTF-8; a malformed byte stands for itself.
std::wstring from_utf8(const char *bytes, std::size_t size);

}  // namespace mvt_scilab6

#endif
