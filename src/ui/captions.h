#pragma once

// The texts that jobs write to the window, as GB18030 bytes (the encoding of Text). The UTF-8
// spelling stands in each comment; tests compare against these bytes.

#include <string_view>

namespace shibei::engine {

// "正在下载中……": the download button while a job runs.
inline constexpr std::string_view BusyCaption =
    "\xd5\xfd\xd4\xda\xcf\xc2\xd4\xd8\xd6\xd0\xa1\xad\xa1\xad";
// "立即下载": the download button when idle.
inline constexpr std::string_view IdleCaption = "\xc1\xa2\xbc\xb4\xcf\xc2\xd4\xd8";
// "新下载：" and "个文件": around the count of new files in the counter label.
inline constexpr std::string_view CounterPrefix = "\xd0\xc2\xcf\xc2\xd4\xd8\xa3\xba";
inline constexpr std::string_view CounterSuffix = "\xb8\xf6\xce\xc4\xbc\xfe";

} // namespace shibei::engine
