/*
 * Turns engine outcomes into the window's Chinese captions. failureCaption maps each Failure to a
 * phrase, filling in the HTTP status or content type where there is one. The two page-text forms
 * put the failed text's name first. They differ in how much of the cause they keep: "HTTP 404"
 * after the name, or only the bare number, with every other cause dropped.
 */
#include "job_view/failure_caption.h"

namespace shibei::ui {

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

QString failureCaption(const engine::Outcome& outcome) {
    using engine::Failure;
    // Saved and already-there outcomes give an empty caption, so callers may pass any outcome.
    if (outcome.kind != engine::OutcomeKind::Failed) {
        return {};
    }
    switch (outcome.failure) {
    case Failure::HttpStatus:
        return utf8("服务器回答 HTTP %1").arg(outcome.status);
    case Failure::NotAnImage:
        // Without a content type the brackets are left out: "不是图片" rather than "不是图片（）".
        return outcome.contentType.empty()
                   ? utf8("不是图片")
                   : utf8("不是图片（%1）").arg(QString::fromStdString(outcome.contentType));
    case Failure::EmptyAnswer:
        return utf8("服务器没有返回内容");
    case Failure::ConnectionRefused:
        return utf8("连接被拒绝");
    case Failure::HostNotFound:
        return utf8("找不到服务器");
    case Failure::TimedOut:
        return utf8("超时");
    case Failure::CutOff:
        return utf8("传输中断");
    case Failure::TooLarge:
        return utf8("文件过大");
    case Failure::OutOfMemory:
        return utf8("内存不足");
    case Failure::BadAddress:
        return utf8("地址无效");
    case Failure::TooManyRedirects:
        return utf8("重定向次数过多");
    case Failure::ConnectionFailed:
        return utf8("连接失败");
    case Failure::HiddenName:
        return utf8("文件名以点开头（隐藏文件）");
    case Failure::NameRefused:
        return utf8("文件名不可用");
    case Failure::FolderNotWritable:
        return utf8("保存位置不可写");
    case Failure::DiskFull:
        return utf8("磁盘已满");
    case Failure::WriteFailed:
        return utf8("写入失败");
    // None falls through to the generic "失败" below, and so does any value this switch does not
    // list.
    case Failure::None:
        break;
    }
    return utf8("失败");
}

namespace {

QString pageTextName(engine::PageText which) {
    QString text;
    switch (which) {
    case engine::PageText::ItemPage:
        text = utf8("商品页");
        break;
    case engine::PageText::Script:
        text = utf8("配置脚本");
        break;
    case engine::PageText::Description:
        text = utf8("详情页");
        break;
    case engine::PageText::Stylesheet:
        text = utf8("样式表");
        break;
    }
    return text;
}

} // namespace

QString pageTextCaption(engine::PageText which, const engine::Outcome& outcome) {
    const QString text = pageTextName(which);
    // A status needs no words around it here.
    const QString why = outcome.failure == engine::Failure::HttpStatus
                            ? QStringLiteral("HTTP %1").arg(outcome.status)
                            : failureCaption(outcome);
    return text + QLatin1Char(' ') + why;
}

QString briefPageTextCaption(engine::PageText which, const engine::Outcome& outcome) {
    // Every cause but a status is dropped: a refused stylesheet shows only "样式表", and a
    // description answered with 404 shows "详情页 404".
    return outcome.failure == engine::Failure::HttpStatus
               ? pageTextName(which) + QLatin1Char(' ') + QString::number(outcome.status)
               : pageTextName(which);
}

} // namespace shibei::ui
