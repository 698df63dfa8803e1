#include "texts.h"

#include <cstdint>
#include <string_view>

namespace rak::bench {
namespace {

// A small fixed-seed generator: the texts are the same on every run.
struct XorShift {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

constexpr std::string_view statusTail = "\r\nSTATUS=404";

}  // namespace

std::string valueRunText(std::size_t size) {
  std::string text = "URL=";
  text.reserve(size + 4);
  XorShift random;
  while (text.size() < size + 4) {
    auto word = random.next();
    for (int i = 0; i < 8 && text.size() < size + 4; ++i, word >>= 8) {
      auto byte = static_cast<unsigned char>(word);
      if (byte == 0 || byte == '\r' || byte == '\n') byte = 'x';
      text += static_cast<char>(byte);
    }
  }
  return text;
}

std::string headerLikeText(std::size_t size) {
  static constexpr std::string_view header =
      "ContentType=text/html; charset=utf-8\r\n"
      "LastModified=Sat, 19 Dec 2026 10:00:00 GMT\r\n"
      "URL=http://www.example.com/archive/2026/12/page-0123.html\r\n"
      "Referer=http://www.example.com/archive/2026/12/\r\n"
      "\r\n";
  static constexpr std::string_view words[] = {
      "<p>",   "</p>",    "STAT",  "Status=", "URL",    "=",      "the",  "record",
      "cache", "STATE=1", "S",     "href=",   "status", "<a",     "data", "value=",
      "line",  "TATUS=",  "STATU", "content", "Type",   "Modified"};
  std::string text(header);
  text.reserve(size);
  XorShift random;
  std::size_t lineLength = 0;
  while (text.size() + statusTail.size() < size) {
    text += words[random.next() % std::size(words)];
    lineLength += 8;
    if (lineLength > 70) {
      text += "\r\n";
      lineLength = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(size - statusTail.size());
  text += statusTail;
  return text;
}

std::string binaryText(std::size_t size) {
  std::string text;
  text.reserve(size);
  XorShift random;
  while (text.size() + statusTail.size() < size) {
    auto word = random.next();
    for (int i = 0; i < 8 && text.size() + statusTail.size() < size; ++i, word >>= 8)
      text += static_cast<char>(static_cast<unsigned char>(word));
  }
  text += statusTail;
  return text;
}

std::string repeatedText(std::size_t size, char byte) { return std::string(size, byte); }

}  // namespace rak::bench
