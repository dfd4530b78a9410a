// PCX images for QIVOPCL. The PCX header and line coding are shared with the
// toolbox (formats/pcx); until they are there this source declines.
#include "pclprint/image_source.h"

namespace qivopcl {

std::unique_ptr<ImageSource> open_pcx_source(pc::Stream&, const ImageParams&) {
  return nullptr;
}

}  // namespace qivopcl
