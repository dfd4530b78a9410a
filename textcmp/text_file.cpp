#include "textcmp/text_file.h"

#include <array>
#include <cstdint>

#include "common/detail/line_reader.h"
#include "common/textline.h"

namespace textcmp {
namespace {

// The line reader's view of a stream (as the library's own readers have it):
// one byte goes back through the stream's push-back, more through a seek.
class StreamBytes {
 public:
  explicit StreamBytes(pc::Stream& stream) : stream_(stream) {}

  int get() {
    const int c = stream_.getc();
    if (c == pc::Stream::END_OF_FILE) return -1;
    last_ = c;
    return c;
  }
  bool can_step_back() const { return true; }
  bool unread(int n) {
    if (n == 1) return last_ >= 0 && stream_.ungetc(last_) != pc::Stream::END_OF_FILE;
    return stream_.seek(-n, pc::SeekFrom::current) == 0;
  }
  bool failed() const { return stream_.error(); }

 private:
  pc::Stream& stream_;
  int last_ = -1;
};

// A NUL byte inside a line would end the line's text there and hide the
// rest of it from the comparison; as a control byte it is passed over like
// any other.
constexpr char NUL_STAND_IN = 0x01;

}  // namespace

std::unique_ptr<TextFileSource> TextFileSource::open(pc::Dos& dos, std::string_view path) {
  auto stream = pc::Stream::open(dos, path, "rb");
  if (!stream) return nullptr;
  return std::make_unique<TextFileSource>(std::move(stream));
}

TextFileSource::TextFileSource(std::unique_ptr<pc::Stream> stream) : stream_(std::move(stream)) {
  skip_document_header();
}

void TextFileSource::skip_document_header() {
  std::array<uint8_t, DOCUMENT_HEADER_BYTES> header{};
  const size_t got = stream_->read(header.data(), header.size());
  const bool is_header =
      got == header.size() && header[0] >= 1 && header[0] <= 4 && header[1] == 0xFF;
  if (!is_header) {
    stream_->seek(0, pc::SeekFrom::start);
    stream_->clear_error();
  }
}

bool TextFileSource::read_line(char* buffer) {
  if (!stream_) return false;
  StreamBytes bytes(*stream_);
  qivo::detail::LineInfo info;
  if (qivo::detail::read_line(buffer, bytes, qivo::detail::LineEnds::document, &info) < 0)
    return false;
  for (int i = 0; i < info.stored; ++i) {
    if (buffer[i] == '\0') buffer[i] = NUL_STAND_IN;
  }
  qivo::expand_tabs(buffer, qivo::LINE_EXPANDED_MAX);
  qivo::normalize_gb_blanks(buffer);
  return true;
}

void TextFileSource::finish() {
  if (stream_) stream_->close();
  stream_.reset();
}

}  // namespace textcmp
