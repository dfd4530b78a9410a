#include "common/encoding_check.h"

#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine/charset.h"

namespace qivo {
namespace {

constexpr uint16_t STANDARD_ERROR = 2;

bool is_continuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at `at`, 0 when there is none.
size_t utf8_sequence(std::string_view line, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(line[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || at + length > line.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(at + i))) return 0;
  }
  return length;
}

// Valid UTF-8 with characters beyond ASCII, and a byte that GB2312 text holds
// only inside a document code (0x80 to 0xA0): continuation bytes of Chinese
// in UTF-8 fall there nearly always, GB2312 characters never.
bool looks_like_utf8(std::string_view line) {
  int sequences = 0;
  bool low_high_byte = false;
  for (size_t i = 0; i < line.size();) {
    const auto b = static_cast<uint8_t>(line[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t n = utf8_sequence(line, i);
    if (n == 0) return false;
    for (size_t k = 1; k < n; ++k) low_high_byte |= static_cast<uint8_t>(line[i + k]) <= 0xA0;
    ++sequences;
    i += n;
  }
  return sequences >= 2 && low_high_byte;
}

// A lead byte of GB2312's own range with a trail only GBK has. Leads 0x81 to
// 0xA0 also start document codes and say nothing.
bool looks_like_gbk(std::string_view line) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const auto lead = static_cast<uint8_t>(line[i]);
    if (lead < 0x80) continue;
    const auto trail = static_cast<uint8_t>(line[i + 1]);
    if (lead >= 0xA1 && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F) {
      return true;
    }
    ++i;
  }
  return false;
}

// In GB2312, the name as the program was given it.
std::string warning(const std::string& name, uint32_t line_number, LikelyEncoding encoding) {
  const std::string from = encoding == LikelyEncoding::utf8 ? "UTF-8" : "GBK";
  return pc::gb("警告: 文件 ") + name + pc::gb(" 第 ") + std::to_string(line_number) +
         pc::gb(" 行起不是GB2312文字, 可能是") + from + pc::gb("编码; 转换: iconv -f ") + from +
         " -t GB2312 " + name + pc::gb(" > 新文件名");
}

}  // namespace

LikelyEncoding likely_encoding(std::string_view line) {
  if (looks_like_utf8(line)) return LikelyEncoding::utf8;
  if (looks_like_gbk(line)) return LikelyEncoding::gbk;
  return LikelyEncoding::gb2312;
}

uint32_t warn_if_not_gb2312(pc::Dos& dos, const std::string& dos_name) {
  const auto opened = dos.open(dos_name, pc::OpenMode::read);
  if (!opened.ok()) return 0;
  std::vector<uint8_t> block(ENCODING_CHECK_BYTES);
  uint32_t filled = 0;
  while (filled < block.size()) {
    const auto got = dos.read(opened.value, std::span<uint8_t>(block).subspan(filled));
    if (!got.ok() || got.value == 0) break;
    filled += got.value;
  }
  dos.close(opened.value);

  const std::string_view text(reinterpret_cast<const char*>(block.data()), filled);
  uint32_t line_number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line cut by the end of the look is left alone: its last
    // character may be cut in two.
    if (end == std::string_view::npos && filled == block.size()) break;
    if (end == std::string_view::npos) end = text.size();
    ++line_number;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const LikelyEncoding encoding = likely_encoding(line);
    if (encoding != LikelyEncoding::gb2312) {
      const std::string message = warning(dos_name, line_number, encoding) + "\r\n";
      dos.write(STANDARD_ERROR,
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(message.data()),
                                         message.size()));
      return line_number;
    }
    start = end + 1;
  }
  return 0;
}

}  // namespace qivo
