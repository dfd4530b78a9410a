#include "drawing/display_list.h"

#include <algorithm>
#include <iterator>

namespace drawing {

void DisplayList::insert(size_t at, DisplayList&& other) {
  at = std::min(at, ops_.size());
  ops_.insert(ops_.begin() + static_cast<std::ptrdiff_t>(at),
              std::make_move_iterator(other.ops_.begin()),
              std::make_move_iterator(other.ops_.end()));
  other.ops_.clear();
}

void DisplayList::shift_x(size_t from, int dx) {
  if (dx == 0) return;
  for (size_t i = from; i < ops_.size(); ++i) {
    std::visit(
        [dx](auto& op) {
          using T = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<T, Path>) {
            for (Point& p : op.points) p.x += dx;
          } else if constexpr (!std::is_same_v<T, PageEnd>) {
            op.x += dx;
          }
        },
        ops_[i]);
  }
}

void DisplayList::replay(Canvas& to) const {
  for (const Op& op : ops_) {
    std::visit(
        [&to](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, TextRun>) {
            to.text(o);
          } else if constexpr (std::is_same_v<T, Rectangle>) {
            to.rectangle(o.x, o.y, o.w, o.h, o.fill);
          } else if constexpr (std::is_same_v<T, Path>) {
            to.path(o.points, o.width);
          } else if constexpr (std::is_same_v<T, Image>) {
            to.image(o.x, o.y, o.raster, o.dpi);
          } else {
            to.end_page();
          }
        },
        op);
  }
}

}  // namespace drawing
