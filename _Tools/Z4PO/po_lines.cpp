#include "po_lines.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "support/text_lines.h"

namespace z4po {

namespace {

// A piece of the file: large enough that the calls cost nothing beside the
// parsing, small beside any memory budget.
constexpr std::size_t kPieceSize = 1 << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

WideEncoding wideEncodingOf(std::string_view start) {
  const auto at = [&start](std::size_t i) { return i < start.size() ? start[i] : '\0'; };
  if (start.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return WideEncoding::kUtf32Le;
  if (start.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return WideEncoding::kUtf32Be;
  if (start.substr(0, 2) == "\xFF\xFE") return WideEncoding::kUtf16Le;
  if (start.substr(0, 2) == "\xFE\xFF") return WideEncoding::kUtf16Be;
  if (start.size() < 2) return WideEncoding::kNone;
  // Without a mark: an ASCII character is one byte and one, two or three
  // zero bytes, in the order of the encoding.
  if (start.size() >= 4 && at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0) {
    return WideEncoding::kUtf32Le;
  }
  if (start.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0) {
    return WideEncoding::kUtf32Be;
  }
  if (at(0) != 0 && at(1) == 0) return WideEncoding::kUtf16Le;
  if (at(0) == 0 && at(1) != 0) return WideEncoding::kUtf16Be;
  return WideEncoding::kNone;
}

std::string wideEncodingMessage(std::string_view file, WideEncoding encoding) {
  const bool utf16 = encoding == WideEncoding::kUtf16Le || encoding == WideEncoding::kUtf16Be;
  const bool little = encoding == WideEncoding::kUtf16Le || encoding == WideEncoding::kUtf32Le;
  const std::string name = utf16 ? "UTF-16" : "UTF-32";
  return "Error: " + std::string(file) + " is " + name +
         "; save it as UTF-8 (in the PO editor, or with iconv -f " + name + (little ? "LE" : "BE") +
         " -t UTF-8). Nothing imported.\n";
}

LinesRead readPoLines(const std::string& name,
                      const std::function<bool(std::string_view, int)>& line, WideEncoding* wide) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
  if (!file) return LinesRead::kCannotOpen;
  // Room for a piece and the line it cuts, grown only for a longer line;
  // never filled before it is read into.
  std::size_t room = 2 * kPieceSize;
  std::unique_ptr<char[]> buffer(new char[room]);
  std::size_t size = 0;     // the bytes in the buffer
  std::size_t begin = 0;    // the start of the line not yet handed on
  std::size_t scanned = 0;  // where the search for its line end goes on
  int number = 0;
  bool first = true;
  bool sawLf = false;
  for (;;) {
    // The bytes not yet handed on go to the front, and a piece follows.
    const std::size_t kept = size - begin;
    if (kept + kPieceSize > room) {
      room = 2 * (kept + kPieceSize);
      std::unique_ptr<char[]> larger(new char[room]);
      std::memcpy(larger.get(), buffer.get() + begin, kept);
      buffer = std::move(larger);
    } else if (begin > 0) {
      std::memmove(buffer.get(), buffer.get() + begin, kept);
    }
    scanned -= begin;
    begin = 0;
    const std::size_t got = std::fread(buffer.get() + kept, 1, kPieceSize, file.get());
    size = kept + got;
    if (got < kPieceSize && std::ferror(file.get()) != 0) return LinesRead::kCannotOpen;
    const std::string_view data(buffer.get(), size);
    // A whole piece comes but at the end: the mark is in the first.
    if (first && wideEncodingOf(data) != WideEncoding::kNone) {
      if (wide != nullptr) *wide = wideEncodingOf(data);
      return LinesRead::kWide;
    }
    if (first) begin = scanned = data.size() - z4::withoutByteOrderMark(data).size();
    first = false;
    for (;;) {
      const void* found = std::memchr(data.data() + scanned, '\n', data.size() - scanned);
      if (found == nullptr) break;
      sawLf = true;
      const std::size_t end =
          static_cast<std::size_t>(static_cast<const char*>(found) - data.data());
      const std::string_view text = z4::withoutCrOfLineEnd(data.substr(begin, end - begin));
      begin = scanned = end + 1;
      if (!line(text, ++number)) return LinesRead::kStopped;
    }
    scanned = data.size();
    if (got == 0 || std::feof(file.get()) != 0) break;
  }
  if (begin < size) {
    const std::string_view text = std::string_view(buffer.get(), size).substr(begin);
    if (!sawLf && text.find('\r') != std::string_view::npos) return LinesRead::kCrOnly;
    if (!line(text, ++number)) return LinesRead::kStopped;
  }
  return LinesRead::kRead;
}

}  // namespace z4po
