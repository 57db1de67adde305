// Conversions between Scilab's wide strings and the UTF-8 bytes that the
// library reads and writes, and their comparison.
#ifndef MIRVAST_SCILAB6_TEXT_H
#define MIRVAST_SCILAB6_TEXT_H

#include <cstddef>
#include <cwchar>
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

// Whether two wide strings are the same text.  By wcscmp, not by
// std::wstring's compare: that calls glibc's AVX2 wmemcmp, which reads 32
// bytes at a time past the end of short strings, within their aligned
// block, and which valgrind does not replace (every such read is reported).
inline bool same_text(const wchar_t *a, const wchar_t *b) { return std::wcscmp(a, b) == 0; }

}  // namespace mvt_scilab6

#endif
