// Reads the configuration text piece by piece: its first line whole, then the
// comma- and line-separated items, quoted or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tierlog {

// A cursor over the configuration text. The text is taken as it stands:
// its end is the end of the file (the caller has already cut it at its
// first Ctrl-Z and dropped its NUL bytes). Every byte value is kept.
class ItemReader {
 public:
  // `text` must outlive the reader.
  explicit ItemReader(std::string_view text) : text_(text) {}

  // The first line, by the line reader's rule (SplitFirstLine): every byte
  // up to the first CR that does not directly follow an LF; that CR and an
  // LF directly after it are consumed. Blanks at both ends belong to the
  // line. Raises Error(62) when no text is left.
  std::string ReadFirstLine();

  // One item. Blanks before it are skipped; raises Error(62) when the text
  // ends while they are skipped.
  // Quoted ("..."): the bytes up to the next double quote (or the end of the
  // text), commas, blanks and line ends included; then blanks are skipped and
  // a comma, or a CR with an LF directly after it, is consumed.
  // Unquoted: the bytes up to the next comma, CR or the end of the text; the
  // comma or CR is consumed, and an LF directly after that CR. Any other LF
  // is dropped, and a CR directly after such an LF is dropped too. Leading
  // blanks and tabs are then removed, and trailing blanks; but when what
  // remains begins with a double quote, the item is what follows it up to
  // the next double quote or the end of the gathered bytes.
  std::string ReadItem();

  // The 1-based number of the line on which the item read last (or being
  // read) begins, after the blanks before it: one more than the line ends
  // before it, each a CR (with an LF directly after it) that does not
  // directly follow an LF of a line. 1 before the first item.
  int64_t ItemLine() const;

  // True when the whole text has been read.
  bool AtEnd() const { return position_ >= text_.size(); }
  // The text not yet read.
  std::string_view Remaining() const { return text_.substr(position_); }

 private:
  // Consumes a CR at the cursor, if any, and an LF directly after it.
  void SkipLineEnd();

  std::string_view text_;
  size_t position_ = 0;
  size_t item_start_ = 0;  // where the item read last begins
};

}  // namespace tierlog
