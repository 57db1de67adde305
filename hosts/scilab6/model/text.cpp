/*
 * Converts between wide strings, one code point per element, and UTF-8 bytes. Encoding passes over
 * the zero-terminated text twice: utf8_size adds up the bytes, then write_utf8 fills a buffer of
 * that size, and both ask encoded_size so that they agree. Decoding takes one pass and does not
 * fail: what it cannot decode becomes a character of the same value.
 */
#include "model/text.h"

#include <cstdint>

namespace mvt_scilab6 {

namespace {

// wchar_t holds a code point of UTF-32 on the systems Scilab 6 runs on.
unsigned long code_point(wchar_t c) { return static_cast<std::uint32_t>(c); }

std::size_t encoded_size(unsigned long code) {
  if (code < 0x80) {
    return 1;
  }
  if (code < 0x800) {
    return 2;
  }
  if (code < 0x10000) {
    return 3;
  }
  return 4;
}

// Value of a continuation byte, or -1 when byte is not one.
int continuation(unsigned char byte) { return (byte & 0xC0) == 0x80 ? (byte & 0x3F) : -1; }

// Length of the sequence that lead starts, 0 when lead cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    return 4;
  }
  return 0;
}

}  // namespace

std::size_t utf8_size(const wchar_t *text) {
  std::size_t size = 0;
  for (; *text != L'\0'; ++text) {
    size += encoded_size(code_point(*text));
  }
  return size;
}

void write_utf8(const wchar_t *text, char *to) {
  auto *out = reinterpret_cast<unsigned char *>(to);
  for (; *text != L'\0'; ++text) {
    const auto code = code_point(*text);
    const std::size_t size = encoded_size(code);
    if (size == 1) {
      *out++ = static_cast<unsigned char>(code);
      continue;
    }
    // Indexed by size, from 2 up. U+20AC takes three bytes: 0xE0 | 0x2 gives 0xE2, then the loop
    // writes 0x82 and 0xAC.
    static const unsigned char lead_marks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    *out++ = static_cast<unsigned char>(lead_marks[size] | (code >> (6 * (size - 1))));
    for (std::size_t i = size - 1; i > 0; --i) {
      *out++ = static_cast<unsigned char>(0x80 | ((code >> (6 * (i - 1))) & 0x3F));
    }
  }
  *out = 0;
}

std::string to_utf8(const std::wstring &text) {
  // The extra byte takes the zero that write_utf8 ends with, and pop_back drops it again.
  std::string bytes(utf8_size(text.c_str()) + 1, '\0');
  write_utf8(text.c_str(), bytes.data());
  bytes.pop_back();
  return bytes;
}

std::wstring from_utf8(const char *bytes, std::size_t size) {
  const auto *in = reinterpret_cast<const unsigned char *>(bytes);
  std::wstring text;
  text.reserve(size);
  std::size_t i = 0;
  while (i < size) {
    const std::size_t length = sequence_length(in[i]);
    // The mask keeps the lead's payload bits: for length 3 it is 0xFF >> 4 = 0x0F, so 0xE2 leaves
    // 2.
    unsigned long code = length <= 1 ? in[i] : in[i] & (0xFF >> (length + 1));
    // Tested before the continuation bytes are read, so a sequence cut off at the end reads
    // nothing past size.
    bool valid = length > 0 && i + length <= size;
    for (std::size_t j = 1; valid && j < length; ++j) {
      const int bits = continuation(in[i + j]);
      valid = bits >= 0;
      code = (code << 6) | static_cast<unsigned long>(bits);
    }
    if (!valid) {
      // Only this byte is consumed; the next one is tried as a lead of its own.
      text.push_back(static_cast<wchar_t>(in[i]));
      ++i;
      continue;
    }
    text.push_back(static_cast<wchar_t>(code));
    i += length;
  }
  return text;
}

}  // namespace mvt_scilab6
