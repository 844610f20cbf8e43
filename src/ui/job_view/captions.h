#pragma once

// The texts that the window shows for a job's events. Thread: any (constants).

#include <QString>

#include <cstdint>

namespace shibei::ui {

// The download button while a job runs, and when idle.
inline const char* const BusyCaption = "正在下载中……";
inline const char* const IdleCaption = "立即下载";

// The counter label: how many images this job wrote, and, once a job has ended with failures,
// how many failed, on a line of their own.
inline QString counterText(std::int32_t saved) {
    return QString::fromUtf8("新下载：%1个文件").arg(saved);
}
inline QString failedText(std::int32_t failed) {
    return QString::fromUtf8("失败：%1个（红色）").arg(failed);
}

} // namespace shibei::ui
