// The configuration text's first-line and item reader.
#include "config/item_reader.h"

#include "common/error.h"
#include "common/line_reader.h"

namespace tierlog {

std::string ItemReader::ReadFirstLine() {
  if (AtEnd()) Raise(ErrorCode::kInputPastEndOfFile);
  const FirstLine first = SplitFirstLine(Remaining());
  // The length includes the line's ending: "A\r\nB" moves the cursor by 3, though the line is only
  // "A".
  position_ += first.length;
  return std::string(first.line);
}

std::string ItemReader::ReadItem() {
  while (!AtEnd() && text_[position_] == ' ') ++position_;
  // Set before the end check, so that ItemLine also gives the right line when only blanks were
  // left.
  item_start_ = position_;
  if (AtEnd()) Raise(ErrorCode::kInputPastEndOfFile);

  if (text_[position_] == '"') {
    ++position_;
    size_t close = text_.find('"', position_);
    if (close == std::string_view::npos) close = text_.size();
    std::string item(text_.substr(position_, close - position_));
    position_ = close < text_.size() ? close + 1 : close;
    while (!AtEnd() && text_[position_] == ' ') ++position_;
    if (!AtEnd() && text_[position_] == ',') {
      ++position_;
    } else {
      // If neither a comma nor a CR follows, nothing is consumed and the next item begins right
      // here: "x"y,z gives x, y and z.
      SkipLineEnd();
    }
    return item;
  }

  std::string gathered;
  bool after_dropped_lf = false;
  while (!AtEnd()) {
    char c = text_[position_];
    if (c == ',') {
      ++position_;
      break;
    }
    if (c == '\r' && !after_dropped_lf) {
      SkipLineEnd();
      break;
    }
    ++position_;
    // Only the CR directly after an LF is dropped. In "ab\n\r\rc" the first CR clears the flag and
    // the second ends the item.
    after_dropped_lf = c == '\n';
    if (c != '\n' && c != '\r') gathered.push_back(c);
  }

  std::string_view item = gathered;
  size_t start = item.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  item.remove_prefix(start);
  // A quote can still lead here after a tab or a dropped LF. Commas have already split the text by
  // now, so \t"ab,c" gives ab and then c".
  if (item.front() == '"') {
    item.remove_prefix(1);
    return std::string(item.substr(0, item.find('"')));
  }
  return std::string(item.substr(0, item.find_last_not_of(' ') + 1));
}

int64_t ItemReader::ItemLine() const {
  int64_t line = 1;
  bool after_lf = false;  // an LF that is not the end of a CR LF
  for (size_t i = 0; i < item_start_; ++i) {
    if (text_[i] == '\r' && !after_lf) {
      ++line;
      // Steps over the LF of a CR LF, so that it does not set after_lf and hide a CR that follows.
      if (i + 1 < item_start_ && text_[i + 1] == '\n') ++i;
      continue;
    }
    after_lf = text_[i] == '\n';
  }
  return line;
}

void ItemReader::SkipLineEnd() {
  if (AtEnd() || text_[position_] != '\r') return;
  ++position_;
  if (!AtEnd() && text_[position_] == '\n') ++position_;
}

}  // namespace tierlog
