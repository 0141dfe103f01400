#include "platform/mac_roman.h"

#include <array>
#include <cstdint>

namespace vantrel {
namespace {

// The Unicode character of each Mac Roman byte from 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kHighCharacters = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

// The first byte value that is not ASCII.
constexpr uint8_t kFirstHighByte = 0x80;
// What a character without a Mac Roman equivalent becomes.
constexpr char kReplacement = '?';

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // every character of the table lies in the basic multilingual plane
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Convert(std::string_view mac_roman, bool cr_to_line_feed) {
  std::string out;
  out.reserve(mac_roman.size());
  for (const char ch : mac_roman) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < kFirstHighByte) {
      out += (cr_to_line_feed && ch == '\r') ? '\n' : ch;
    } else {
      AppendUtf8(out, kHighCharacters[byte - kFirstHighByte]);
    }
  }
  return out;
}

// Decodes one well-formed UTF-8 sequence at the front of `in` (no overlong forms,
// no surrogates, nothing above U+10FFFF). Returns its length, 0 when malformed.
size_t DecodeUtf8(std::string_view in, char32_t& c) {
  const auto lead = static_cast<uint8_t>(in[0]);
  size_t length;
  char32_t minimum;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, c = lead & 0x07;
  } else {
    return 0;
  }
  if (in.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(in[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

char MacRomanByte(char32_t c) {
  if (c < kFirstHighByte) return static_cast<char>(c);
  for (size_t i = 0; i < kHighCharacters.size(); ++i) {
    if (kHighCharacters[i] == c) return static_cast<char>(kFirstHighByte + i);
  }
  return kReplacement;
}

}  // namespace

std::string MacRomanToUtf8(std::string_view mac_roman) {
  return Convert(mac_roman, false);
}

std::string MacRomanToOperatorText(std::string_view mac_roman) {
  return Convert(mac_roman, true);
}

std::string Utf8ToMacRoman(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(utf8, c);
    if (length == 0) {
      out += kReplacement;
      utf8.remove_prefix(1);
    } else {
      out += MacRomanByte(c);
      utf8.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace vantrel
