// Texts fixed at start-up and shown on the screen and in the report.
#pragma once

#include <string_view>

namespace tierlog {

inline constexpr std::string_view kReportTitleText =
    "PCBoard 14.5 Caller Log Security Level Distribution Report";
// Exactly 30 characters, so that the first row of the status screen is 80 wide.
inline constexpr std::string_view kCopyrightNotice = "Copyright 2026 TIERLOG authors";
inline constexpr std::string_view kConfigFileName = "TIERLOG.CFG";
inline constexpr std::string_view kErrorLogName = "TIERLOG.ERR";

static_assert(kCopyrightNotice.size() == 30);

}  // namespace tierlog
