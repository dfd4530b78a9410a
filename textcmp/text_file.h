// The lines of a text file for the comparison: read as the document readers
// read them (soft and hard line ends alike, tabs expanded, GB blanks made
// ASCII), positioned after a document header when the file begins with one.
#pragma once

#include <memory>
#include <string_view>

#include "pc/dos/stream.h"
#include "textcmp/compare_engine.h"

namespace textcmp {

// The size of the document header that a QIVO document may begin with.
inline constexpr int DOCUMENT_HEADER_BYTES = 1024;

class TextFileSource : public LineSource {
 public:
  // Opens the file for binary reading; nullptr when DOS refuses.
  static std::unique_ptr<TextFileSource> open(pc::Dos& dos, std::string_view path);

  explicit TextFileSource(std::unique_ptr<pc::Stream> stream);
  bool read_line(char* buffer) override;
  void finish() override;

 private:
  // Leaves the stream after a document header, or at the start.
  void skip_document_header();

  std::unique_ptr<pc::Stream> stream_;
};

}  // namespace textcmp
