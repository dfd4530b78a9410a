#include "glyphview/glyphview.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "glyphview/page.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace glyphview {
namespace {

namespace field = fontproto::field;

constexpr std::string_view USAGE =
    "GLYPHVW 文本文件 图片文件 [选项]  用 QIVOFONT 把文本画成 PNG 图片\n"
    "  /SIZE=n    字的宽和高(点), 1 到 560, 缺省 16\n"
    "  /W=n /H=n  分别给出宽和高: 宽乘高至多 313600 (560 x 560), 如 /W=630 /H=480\n"
    "  /FACE=n    字体号 (0 宋 1 仿宋 2 楷 3 黑 ...), 0 到 99, 缺省 0\n"
    "  /TURN=n    旋转 0, 90 (逆时针), 180, 270 (顺时针)\n"
    "  /MIRROR=n  镜像 0 无, 1 左右, 2 上下\n"
    "  /SMOOTH=n  放大点阵字时 1 = 平滑边缘, 缺省 0; 但经过缓存的字 QIVOFONT 总是平滑\n"
    "             (缺省有缓存: 要不平滑, 加 /CACHE=N)\n"
    "  /ZOOM=n    每个点画成 n x n 个像素, 1 到 16, 缺省 1\n"
    "  /FILL=n    轮廓字的填充方法 0 到 4 (缺省: 按 QIVOFONT.CFG)\n"
    "  /CURVE=n   1 = 曲线字库优先, 0 = 矢量字库优先 (缺省: 按 QIVOFONT.CFG)\n"
    "  /STRING    每行是一个部件串 (如 口U40木D60), 组成一个字\n"
    "  /CACHE=m   这次用的缓存方式 N A B X E, 并说出哪些字取自缓存, 哪些重新画出,\n"
    "             哪些不进缓存: 缓存的一个位置放不下的字不进缓存 (缺省的 3072K XMS\n"
    "             放得下 120 x 120 点以内的字, 最大的缓存 13000K 放得下 248 x 248)\n"
    "  /GB /UTF8  文本的编码 (缺省: 自动判断)\n";

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_FILE = 2;
constexpr int EXIT_SERVICE = 3;
constexpr int MAX_SIDE = 560;
// The service draws any width and height its bitmap holds, up to 560 x 560
// pixels in all; the bitmap's rows (three more than the glyph) are counted
// in 16 bits.
constexpr long MAX_AREA = long{MAX_SIDE} * MAX_SIDE;
constexpr int MAX_ONE_SIDE = 0xFFFF - 3;
constexpr int MAX_ZOOM = 16;
constexpr uint16_t FIRST_DOT_SINGLE_BYTE_TYPEFACE = 10;
constexpr uint16_t CHUNK = 32768;
// String mode composes in a square of at least 256 x 256 in the bitmap.
constexpr int COMPOSITION_MIN = 256;
constexpr std::string_view CACHE_MODES = "NABXE";

// What the command line asked for. The defaults agree with the usage text; -1 in fill and curve
// and 0 in cache_mode mean "not given", and while all three are so, QIVOFONT.CFG is not touched.
struct Options {
  std::string text_file;
  std::string png_file;
  int width = 16;
  int height = 16;
  int typeface = 0;
  int rotation = 0;
  int mirror = 0;
  int smooth = 0;
  int zoom = 1;
  int fill = -1;   // -1: as QIVOFONT.CFG says
  int curve = -1;  // -1: as QIVOFONT.CFG says, 1 curve libraries first, 0 vector first
  // Each line of the text is then one glyph, put together from its parts.
  bool strings = false;
  char cache_mode = 0;  // 0: as QIVOFONT.CFG says
  enum class Encoding { automatic, gb2312, utf8 } encoding = Encoding::automatic;
};

std::string upper(std::string_view s) {
  std::string u(s);
  // The cast is needed because toupper is undefined for negative values, which a plain char above
  // 0x7F can have.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::optional<int> number(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// One option: a slash, a word and '=' with a number, or a bare word. An
// empty answer when it holds, else what is wrong with it.
std::string apply_option(std::string_view argument, Options& o) {
  std::string word = upper(argument.substr(1));
  std::size_t equals = word.find('=');
  std::string name = word.substr(0, equals);
  std::string shown = pc::utf8(std::string(argument));
  std::string refused = "选项 " + shown + " 不对: ";
  if (equals == std::string::npos) {
    if (name == "STRING")
      o.strings = true;
    else if (name == "GB")
      o.encoding = Options::Encoding::gb2312;
    else if (name == "UTF8")
      o.encoding = Options::Encoding::utf8;
    else
      return "不认识的选项 " + shown;
    return {};
  }
  std::string_view value = std::string_view(word).substr(equals + 1);
  if (name == "CACHE") {
    if (value.size() != 1 || CACHE_MODES.find(value[0]) == std::string_view::npos)
      return refused + "缓存方式是 N A B X E 之一";
    o.cache_mode = value[0];
    return {};
  }
  struct Setting {
    const char* name;
    int* target;
    int low, high;
  };
  const Setting settings[] = {
      {"SIZE", nullptr, 1, MAX_SIDE},    {"W", &o.width, 1, MAX_ONE_SIDE},
      {"H", &o.height, 1, MAX_ONE_SIDE}, {"FACE", &o.typeface, 0, 99},
      {"TURN", &o.rotation, 0, 270},     {"MIRROR", &o.mirror, 0, 9},
      {"SMOOTH", &o.smooth, 0, 9},       {"ZOOM", &o.zoom, 1, MAX_ZOOM},
      {"FILL", &o.fill, 0, 4},           {"CURVE", &o.curve, 0, 1},
  };
  for (const Setting& s : settings) {
    if (name != s.name) continue;
    std::optional<int> v = number(value, s.low, s.high);
    if (!v)
      return refused + "应为 " + std::to_string(s.low) + " 到 " + std::to_string(s.high) + " 的数";
    if (s.target)
      *s.target = *v;
    else
      o.width = o.height = *v;
    return {};
  }
  return "不认识的选项 " + shown;
}

// The options, or what is wrong with the command line (empty for --help).
struct Parsed {
  std::optional<Options> options;
  std::string refused;
};

Parsed parse(const std::vector<std::string>& arguments) {
  Options o;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "/?") return {};
    if (a.size() > 1 && a[0] == '/') {
      std::string refused = apply_option(a, o);
      if (!refused.empty()) return {std::nullopt, refused};
    } else {
      files.push_back(a);
    }
  }
  if (long{o.width} * o.height > MAX_AREA)
    return {std::nullopt, "宽 " + std::to_string(o.width) + " 乘高 " + std::to_string(o.height) +
                              " 大于 313600 (560 x 560)"};
  if (files.size() != 2) return {};
  o.text_file = files[0];
  o.png_file = files[1];
  return {o, {}};
}

// Nothing means that the file could not be opened or read; an empty file gives an empty string.
// The handle is closed on the error path too.
std::optional<std::string> read_whole_file(pc::Dos& dos, const std::string& name) {
  pc::DosResult<uint16_t> opened = dos.open(name, pc::OpenMode::read);
  if (!opened.ok()) return std::nullopt;
  std::string text;
  std::vector<uint8_t> chunk(CHUNK);
  for (;;) {
    pc::DosResult<uint16_t> got = dos.read(opened.value, chunk);
    if (!got.ok()) {
      dos.close(opened.value);
      return std::nullopt;
    }
    if (got.value == 0) break;
    text.append(chunk.begin(), chunk.begin() + got.value);
  }
  dos.close(opened.value);
  return text;
}

bool write_whole_file(pc::Dos& dos, const std::string& name, const std::vector<uint8_t>& bytes) {
  pc::DosResult<uint16_t> created = dos.create(name);
  if (!created.ok()) return false;
  bool ok = true;
  for (std::size_t at = 0; at < bytes.size() && ok; at += CHUNK) {
    std::size_t n = std::min<std::size_t>(CHUNK, bytes.size() - at);
    pc::DosResult<uint16_t> put = dos.write(created.value, std::span(bytes).subspan(at, n));
    // A full disk shows as a short count without an error, so the count is compared too.
    ok = put.ok() && put.value == n;
  }
  // The close stands first so that the handle is released even when a write has failed.
  return dos.close(created.value) == 0 && ok;
}

// The picture is the user's file: written beside its name and renamed over
// it when whole, so a full disk or a stop keeps the old one.
bool write_picture(pc::Dos& dos, const std::string& name, const std::vector<uint8_t>& bytes) {
  qivo::OutputFile out(dos, name);
  if (!out.create()) return false;
  out.stream().write(bytes.data(), bytes.size());
  return out.commit();
}

// True only if the bytes form whole UTF-8 sequences and at least one has several bytes. Pure ASCII
// gives false, which does no harm as its bytes are the same in both encodings. The GB2312 bytes D6
// D0 fail: D6 announces two bytes, but D0 is no continuation byte.
bool looks_like_utf8(std::string_view text) {
  bool any_multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The leading bits give the length: E4 >> 4 is 14, so three bytes. A continuation byte in
    // first place gives 0 and ends the test.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
        return false;
    any_multibyte = any_multibyte || length > 1;
    i += static_cast<std::size_t>(length);
  }
  return any_multibyte;
}

// The characters of each line: GB2312 double-byte codes, or single bytes.
std::vector<std::vector<uint16_t>> lines_of(std::string_view gb) {
  std::vector<std::vector<uint16_t>> lines(1);
  for (std::size_t i = 0; i < gb.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(gb[i]);
    // Dropped so that CR LF makes one line end, not two.
    if (b == '\r') continue;
    if (b == '\n') {
      lines.emplace_back();
    } else if (b >= 0xA1 && i + 1 < gb.size() && static_cast<uint8_t>(gb[i + 1]) >= 0xA1) {
      // The increment takes the second byte along, so the loop goes on behind the pair. D6 D0
      // becomes 0xD6D0.
      lines.back().push_back(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(gb[++i])));
    } else if (b >= 0x20 && b < 0x7F) {
      // Other control characters, and a high byte without a partner, match no branch and are left
      // out.
      lines.back().push_back(b);
    } else if (b == '\t') {
      // A tab is four blanks wherever it stands; it is not aligned to a column.
      for (int k = 0; k < 4; ++k) lines.back().push_back(' ');
    }
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  // Empty lines at the end were removed, so a final newline adds no blank row to the picture. At
  // least one line is left, even for an empty text.
  return lines;
}

// The lines of QIVOFONT.CFG that say which outline libraries come first,
// how vector and curve glyphs are filled and where the cache may lie.
constexpr std::size_t CURVE_FIRST_LINE = 29;
// These positions count from 0, so 30 is the thirty-first line of the file.
constexpr std::size_t VECTOR_FILL_LINE = 30;
constexpr std::size_t CURVE_FILL_LINE = 31;
constexpr std::size_t CACHE_MODE_LINE = 32;

// The lines of the text as they stand, for component strings.
std::vector<std::string> raw_lines(std::string_view gb) {
  // Unlike lines_of this keeps tabs and all other bytes except line ends. Empty lines in the
  // middle stay and count as glyphs; those at the end go.
  std::vector<std::string> lines(1);
  for (char c : gb) {
    if (c == '\r') continue;
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// QIVOFONT.CFG with the outline choices of the options in place of its own.
std::string with_outline_choices(const std::string& config, const Options& o) {
  // The file is split, the chosen lines get new values, and everything is joined again. Lines that
  // are not chosen come out byte for byte as they were.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < config.size()) {
    std::size_t end = config.find('\n', start);
    // The newline stays with its line, and a last line without one is taken to the end of the
    // file.
    end = end == std::string::npos ? config.size() : end + 1;
    lines.push_back(config.substr(start, end - start));
    start = end;
  }
  auto replace_value = [&](std::size_t line, const std::string& value) {
    // A file too short to have the line is left as it is; no line is added.
    if (line >= lines.size()) return;
    std::string& l = lines[line];
    std::size_t blank = l.find(' ');
    // Only the part before the first blank is the value, and the rest stays: "0 fill" with the
    // value 3 becomes "3 fill". A line without a blank is replaced whole, its line end included,
    // so a new line end is put in.
    l = value + (blank == std::string::npos ? std::string(" \r\n") : l.substr(blank));
  };
  if (o.curve >= 0) replace_value(CURVE_FIRST_LINE, o.curve ? "P" : "S");
  if (o.fill >= 0) {
    // One /FILL value goes to both kinds of outline glyph.
    replace_value(VECTOR_FILL_LINE, std::to_string(o.fill));
    replace_value(CURVE_FILL_LINE, std::to_string(o.fill));
  }
  if (o.cache_mode) replace_value(CACHE_MODE_LINE, std::string(1, o.cache_mode));
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

// Keeps no state of its own; options, text and client are handed from method to method.
class GlyphView : public pc::Program {
 public:
  int run(pc::Process& process) override;

 private:
  void say(pc::Dos& dos, std::string_view utf8_text);
  int draw(pc::Process& process, const Options& o, const std::vector<std::vector<uint16_t>>& lines,
           const std::vector<std::string>& strings);
  bool init_service(pc::Process& process, const Options& o, fontclient::FontClient& client);
};

// The init request; with /FILL, /CURVE or /CACHE the service reads a QIVOFONT.CFG
// that says so, and the file is given back as it was right after: a shipped
// one by deleting the user's copy the write made.
bool GlyphView::init_service(pc::Process& process, const Options& o,
                             fontclient::FontClient& client) {
  if (o.fill < 0 && o.curve < 0 && !o.cache_mode) {
    client.call(fontproto::REQ_INIT);
    return true;
  }
  pc::Dos& dos = process.machine().dos();
  const std::string& path = process.program_path();
  std::string config_name = path.substr(0, path.find_last_of("\\:") + 1) + "QIVOFONT.CFG";
  std::optional<std::string> config = read_whole_file(dos, config_name);
  if (!config) return false;
  const bool shipped = dos.is_shipped(config_name);
  std::string chosen = with_outline_choices(*config, o);
  if (!write_whole_file(dos, config_name, std::vector<uint8_t>(chosen.begin(), chosen.end())))
    return false;
  client.call(fontproto::REQ_INIT);
  if (shipped) return dos.remove(config_name) == 0;
  return write_whole_file(dos, config_name, std::vector<uint8_t>(config->begin(), config->end()));
}

void GlyphView::say(pc::Dos& dos, std::string_view utf8_text) {
  // Handle 1 is the standard output, so the messages can be redirected. They are converted from
  // UTF-8 to GB on the way out.
  std::unique_ptr<pc::Stream> out = pc::Stream::from_handle(dos, 1, "w");
  out->puts(pc::gb(utf8_text));
  out->close();
}

int GlyphView::run(pc::Process& process) {
  pc::Dos& dos = process.machine().dos();
  Parsed parsed = parse(process.arguments());
  if (!parsed.options) {
    if (!parsed.refused.empty()) say(dos, parsed.refused + "\n");
    say(dos, USAGE);
    return EXIT_USAGE;
  }
  std::optional<Options>& options = parsed.options;
  std::optional<std::string> text = read_whole_file(dos, options->text_file);
  if (!text) {
    say(dos, "读不出文本文件 " + pc::utf8(options->text_file) + "\n");
    return EXIT_FILE;
  }
  bool utf8 = options->encoding == Options::Encoding::utf8 ||
              (options->encoding == Options::Encoding::automatic && looks_like_utf8(*text));
  std::string gb = utf8 ? pc::gb(*text) : *text;
  return draw(process, *options, lines_of(gb), raw_lines(gb));
}

int GlyphView::draw(pc::Process& process, const Options& o,
                    const std::vector<std::vector<uint16_t>>& text_lines,
                    const std::vector<std::string>& strings) {
  pc::Machine& machine = process.machine();
  pc::Dos& dos = machine.dos();
  int side_x = o.strings ? std::max(o.width, COMPOSITION_MIN) : o.width;
  int side_y = o.strings ? std::max(o.height, COMPOSITION_MIN) : o.height;
  uint16_t row_bytes = static_cast<uint16_t>((side_x + 7) / 8);
  // The service draws at most out_rows - 3 rows.
  uint16_t rows = static_cast<uint16_t>(side_y + 3);
  fontclient::FontClient client(process, row_bytes, rows);
  if (!client.start()) {
    say(dos, "字库接口程序 QIVOFONT 没有启动\n");
    return EXIT_SERVICE;
  }
  if (!init_service(process, o, client)) {
    say(dos, "QIVOFONT.CFG 读写不成, 不能选择轮廓字库, 填充方法或缓存方式\n");
    client.call(fontproto::REQ_CLOSE);
    return EXIT_FILE;
  }
  if (client.block().get(field::STATUS) != 0) {
    say(dos, "QIVOFONT 不能使用: 没有 QIVOFONT.DAT\n");
    client.call(fontproto::REQ_CLOSE);
    return EXIT_SERVICE;
  }
  // Component strings: each line one glyph, in one row.
  std::vector<std::vector<uint16_t>> lines = text_lines;
  if (o.strings) lines = {std::vector<uint16_t>(strings.size(), fontproto::STRING_MODE_CHAR)};
  pc::FarPtr text{dos.allocate(16).segment, 0};
  std::string from_cache, drawn, not_cached;
  int half = std::max(o.width / 2, 1);
  int page_width = 1;
  for (const auto& line : lines) {
    int w = 0;
    for (uint16_t c : line) w += c >= 0x100 ? o.width : half;
    page_width = std::max(page_width, w);
  }
  Page page(page_width, o.height * static_cast<int>(lines.size()));
  std::vector<uint8_t> bitmap(static_cast<std::size_t>(row_bytes) * rows);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    int x = 0;
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      uint16_t c = lines[l][i];
      fontproto::FontRequestBlock b = client.block();
      machine.memory().fill(client.bitmap(), 0, bitmap.size());
      b.set(field::ROTATION, static_cast<uint16_t>(o.rotation));
      b.set(field::MIRROR, static_cast<uint16_t>(o.mirror));
      b.set(field::SMOOTH, static_cast<uint16_t>(o.smooth));
      b.set(field::ADVANCE, 0);
      b.set(field::CACHE_REPORT, fontproto::CACHE_REPORT_ASK);
      if (o.strings) {
        machine.memory().fill(text, 0, 256);
        machine.memory().write_string(text, strings[i].substr(0, fontproto::STRING_TEXT_BYTES));
        b.set(field::STATUS, text.segment);
        b.set(field::ADVANCE, text.offset);
      }
      uint16_t face = static_cast<uint16_t>(
          c >= 0x100 ? o.typeface : o.typeface + FIRST_DOT_SINGLE_BYTE_TYPEFACE);
      client.request_glyph(c, face, static_cast<uint16_t>(o.width),
                           static_cast<uint16_t>(o.height));
      machine.memory().read(client.bitmap(), bitmap);
      int top = o.height * static_cast<int>(l);
      for (int y = 0; y < o.height; ++y)
        page.set_row(x, top + y, bitmap.data() + static_cast<std::size_t>(y * row_bytes), o.width);
      int advance = b.get(field::ADVANCE);
      if (c >= 0x100 && !o.strings) {
        std::string name{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        uint16_t report = b.get(field::CACHE_REPORT);
        (report == fontproto::CACHE_REPORT_HIT     ? from_cache
         : report == fontproto::CACHE_REPORT_DRAWN ? drawn
                                                   : not_cached) += name;
        advance = 0;
      }
      x += c >= 0x100 ? o.width : (advance != 0 ? advance : half);
    }
  }
  client.call(fontproto::REQ_CLOSE);
  if (o.cache_mode && !o.strings) {
    say(dos, "取自缓存: " + pc::utf8(from_cache) + "\n重新画出: " + pc::utf8(drawn) + "\n");
    if (!not_cached.empty())
      say(dos, "不进缓存: " + pc::utf8(not_cached) +
                   "\n  (没有缓存, 或缓存的一个位置放不下这么大的字)\n");
  }
  std::optional<std::vector<uint8_t>> png = page.png(o.zoom);
  if (!png || !write_picture(dos, o.png_file, *png)) {
    say(dos, "写不成图片文件 " + pc::utf8(o.png_file) + "\n");
    return EXIT_FILE;
  }
  return 0;
}

}  // namespace

// The usage text shown on a wrong call is also the one given to the registry.
void register_glyphview(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"GLYPHVW.EXE", "renders a text through QIVOFONT into a PNG picture",
                               [] { return std::make_unique<GlyphView>(); }, std::string(USAGE)});
}

}  // namespace glyphview
