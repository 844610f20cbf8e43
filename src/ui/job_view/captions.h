#pragma once

// The texts that the window shows for a job's events. Thread: any (constants).

#include <QString>

#include <cstdint>

namespace shibei::ui {

// The download button while a job runs, and when idle.
inline const char* const BusyCaption = "正在下载中……";
inline const char* const IdleCaption = "立即下载";

// The counter label: how many images this job wrote, and, once a job has ended, its three
// figures one a line: new, already there, failed. Failed page texts count there too; the first of
// them is named in brief (firstText, e.g. "详情页 404"), else the red links are pointed at.
inline QString counterText(std::int32_t saved) {
    return QString::fromUtf8("新下载：%1个文件").arg(saved);
}
inline QString alreadyThereText(std::int32_t alreadyThere) {
    return QString::fromUtf8("已存在：%1个").arg(alreadyThere);
}
inline QString failedText(std::int32_t failedImages, std::int32_t failedTexts = 0,
                          const QString& firstText = {}) {
    const QString count = QString::fromUtf8("失败：%1个").arg(failedImages + failedTexts);
    if (failedImages + failedTexts == 0) {
        return count;
    }
    if (failedTexts > 0 && !firstText.isEmpty()) {
        return count + QString::fromUtf8("（%1）").arg(firstText);
    }
    return count + QString::fromUtf8("（红色）");
}

} // namespace shibei::ui
