#include "common/output_file.h"

#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"

namespace qivo {

OutputFile::OutputFile(pc::Dos& dos, std::string final_name, std::string_view work_extension)
    : dos_(dos), final_name_(std::move(final_name)) {
  work_name_ = set_extension(final_name_, work_extension, DotRule::last);
  if (work_name_ == final_name_) work_name_.back() = '1';
}

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::create(bool replace_read_only) {
  const auto attributes = dos_.get_attributes(final_name_);
  if (!replace_read_only && attributes.ok() && (attributes.value & pc::attr::READ_ONLY) != 0) {
    return false;
  }
  stream_ = pc::Stream::open(dos_, work_name_, "w+b");
  return stream_ != nullptr;
}

void OutputFile::discard() {
  if (!stream_) return;
  stream_->close();
  stream_.reset();
  dos_.remove(work_name_);
}

bool OutputFile::commit() {
  if (!stream_) return false;
  const bool whole = !stream_->error() && stream_->close() == 0;
  stream_.reset();
  // In one step: a stop between removing the old file and renaming the new
  // one would leave neither under the name.
  if (whole && dos_.rename_over(work_name_, final_name_) == 0) return true;
  dos_.remove(work_name_);
  return false;
}

}  // namespace qivo
